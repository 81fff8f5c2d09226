// The log output that keeps the most recent log text in memory (UTF-16, each line ended by CR LF), dropping the
// oldest text instead of growing, so the export can hand out the recent history at any time.
#pragma once

#include <atomic>

#include "platform/mfc/CSyncObject.h"
#include "qsa_helper/BasicLogLogOut.h"
#include "qsa_helper/RingBufferQueue.h"

class C_BasicLog_LogOut_RingBuffer : public C_BasicLog_LogOut {
 public:
  static constexpr UINT kDefaultCapacity = 0x300000;
  static constexpr DWORD kMaxDepth = 255;

  // Receives the taken-out text: characters, their number, and the context given to ReadAll.
  typedef void (*ReadCallback)(LPCWSTR text, UINT count, void* context);

  explicit C_BasicLog_LogOut_RingBuffer(UINT capacity = kDefaultCapacity);

  BOOL IsSuspended() override { return FALSE; }
  void WriteLine(int level, LPCWSTR text) override;
  DWORD GetMaxDepth() override { return kMaxDepth; }
  int GetLevel() override { return m_level.load(std::memory_order_relaxed); }
  void SetLevel(int level) override {
    m_level.store(level, std::memory_order_relaxed);
    LevelsChanged();
  }
  BOOL AnnouncesLevelChanges() override { return TRUE; }

  // Hands everything held to the callback and leaves the buffer empty; the callback runs outside the buffer's lock,
  // so it may log.
  void ReadAll(ReadCallback callback, void* context);
  // Empties the buffer and makes room for at least size bytes (CRingBufferQueue::Init under the buffer's lock).
  BOOL InitQueue(UINT size);

 private:
  std::atomic<int> m_level{LOG_DEBUG3};
  // Guards the queue against the writer, the export and re-sizing, which run on different code paths.
  CCriticalSection m_lock;
  CRingBufferQueue m_queue;
};
