// The host log output: a log output that hands each line to the host's log callback. It is built without code, so
// the central object's one instance is usable from the library's load on.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogLogOut.h"

class C_BasicLog_LogOutByCallback : public C_BasicLog_LogOut {
 public:
  // The host's callback: the context it gave, the line's level and the line.
  using Callback = void (*)(void* context, int level, LPCWSTR line);

  // Lines nested this deep are not handed over.
  static constexpr DWORD kMaxDepth = 32;

  constexpr C_BasicLog_LogOutByCallback() = default;

  // Null stops the forwarding; once this returns, the previous callback is not called any more.
  void SetCallback(Callback callback, void* context);

  // TRUE while no callback is set.
  BOOL IsSuspended() override;
  void WriteLine(int level, LPCWSTR text) override;
  DWORD GetMaxDepth() override { return kMaxDepth; }
  int GetLevel() override { return m_level.load(); }
  void SetLevel(int level) override { m_level.store(level); }

 private:
  // Guards the callback and its context, which change together, against a line being handed over meanwhile.
  std::mutex m_callbackLock;
  Callback m_callback = nullptr;
  void* m_context = nullptr;
  std::atomic<int> m_level{LOG_ERR};
};
