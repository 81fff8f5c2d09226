// The objects behind HINTERNET handles and the process-wide table that hands the handles out. A handle is a
// number, never a pointer, so a stale or forged handle is refused instead of being followed; the table is shared by
// all threads. Closing a handle closes the handles below it first, and every closed handle tells its status callback
// with INTERNET_STATUS_HANDLE_CLOSING. A call that is still running on a closed handle sees it closed and gives up.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/inet/InternetErrors.h"
#include "platform/inet/InternetOptions.h"
#include "platform/inet/WinInetTypes.h"
#include "platform/types/ErrorCodes.h"

namespace platform::inet {

enum class HandleKind { kSession, kConnect, kRequest };

class InternetObject : public std::enable_shared_from_this<InternetObject> {
 public:
  // A child starts with its parent's status callback and settings.
  InternetObject(HandleKind kind, std::shared_ptr<InternetObject> parent, DWORD_PTR context);
  virtual ~InternetObject() = default;
  InternetObject(const InternetObject&) = delete;
  InternetObject& operator=(const InternetObject&) = delete;

  HandleKind Kind() const { return kind_; }
  HINTERNET Handle() const { return handle_; }
  const std::shared_ptr<InternetObject>& Parent() const { return parent_; }
  bool Closed() const { return closed_.load(); }

  DWORD_PTR Context() const;
  void SetContext(DWORD_PTR context);
  INTERNET_STATUS_CALLBACK Callback() const;
  // Returns the callback it replaces.
  INTERNET_STATUS_CALLBACK SetCallback(INTERNET_STATUS_CALLBACK callback);
  InternetOptions Options() const;
  void SetOptions(const InternetOptions& options);

  // Tells the status callback, with this handle and its context; nothing happens without a callback or with
  // context 0. The callback runs on the calling thread, without any lock of the layer held.
  void RaiseStatus(DWORD status, const void* information, DWORD length) const;

 private:
  friend class HandleTable;

  const HandleKind kind_;
  const std::shared_ptr<InternetObject> parent_;
  HINTERNET handle_ = nullptr;
  std::atomic<bool> closed_{false};
  // Guards context_, callback_, options_ and children_.
  mutable std::mutex lock_;
  DWORD_PTR context_;
  INTERNET_STATUS_CALLBACK callback_ = nullptr;
  InternetOptions options_;
  std::vector<std::weak_ptr<InternetObject>> children_;
};

class HandleTable {
 public:
  // The most handles open at once in the process.
  static constexpr size_t kMaxHandles = 65536;

  static HandleTable& Instance();

  // Gives the object its handle and links it below its parent. Null with ERROR_INTERNET_OUT_OF_HANDLES when the
  // table is full, or ERROR_INVALID_HANDLE when the parent was closed meanwhile.
  HINTERNET Register(const std::shared_ptr<InternetObject>& object);
  // The open object of a handle, or null.
  std::shared_ptr<InternetObject> Find(HINTERNET handle) const;
  // Closes the handle and everything below it; false for a handle that is not open.
  bool Close(HINTERNET handle);

 private:
  void CollectLocked(const std::shared_ptr<InternetObject>& object, std::vector<std::shared_ptr<InternetObject>>* out);

  // Guards handles_ and next_.
  mutable std::mutex lock_;
  std::unordered_map<uintptr_t, std::shared_ptr<InternetObject>> handles_;
  uintptr_t next_ = 0xCC0004;
};

// The open object of a handle as the kind a call needs: null with ERROR_INVALID_HANDLE for a handle that is not
// open, ERROR_INTERNET_INCORRECT_HANDLE_TYPE for one of another kind.
template <class T>
std::shared_ptr<T> FindHandle(HINTERNET handle, HandleKind kind) {
  const std::shared_ptr<InternetObject> object = HandleTable::Instance().Find(handle);
  if (object == nullptr) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->Kind() != kind) {
    Fail(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}

// Registers a new object and tells its status callback INTERNET_STATUS_HANDLE_CREATED; null on failure.
HINTERNET RegisterNewHandle(const std::shared_ptr<InternetObject>& object);

}  // namespace platform::inet
