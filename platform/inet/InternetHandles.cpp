#include "platform/inet/InternetHandles.h"

#include "platform/inet/InternetProcess.h"
#include "platform/inet/WinInet.h"
#include "platform/types/LastError.h"

namespace platform::inet {

InternetObject::InternetObject(HandleKind kind, std::shared_ptr<InternetObject> parent, DWORD_PTR context)
    : kind_(kind), parent_(std::move(parent)), context_(context) {
  if (parent_ != nullptr) {
    callback_ = parent_->Callback();
    options_ = parent_->Options();
  } else {
    options_ = ProcessOptions();
  }
}

DWORD_PTR InternetObject::Context() const {
  std::lock_guard<std::mutex> guard(lock_);
  return context_;
}

void InternetObject::SetContext(DWORD_PTR context) {
  std::lock_guard<std::mutex> guard(lock_);
  context_ = context;
}

INTERNET_STATUS_CALLBACK InternetObject::Callback() const {
  std::lock_guard<std::mutex> guard(lock_);
  return callback_;
}

INTERNET_STATUS_CALLBACK InternetObject::SetCallback(INTERNET_STATUS_CALLBACK callback) {
  std::lock_guard<std::mutex> guard(lock_);
  const INTERNET_STATUS_CALLBACK previous = callback_;
  callback_ = callback;
  return previous;
}

InternetOptions InternetObject::Options() const {
  std::lock_guard<std::mutex> guard(lock_);
  return options_;
}

void InternetObject::SetOptions(const InternetOptions& options) {
  std::lock_guard<std::mutex> guard(lock_);
  options_ = options;
}

void InternetObject::RaiseStatus(DWORD status, const void* information, DWORD length) const {
  INTERNET_STATUS_CALLBACK callback;
  DWORD_PTR context;
  {
    std::lock_guard<std::mutex> guard(lock_);
    callback = callback_;
    context = context_;
  }
  if (callback == nullptr || context == 0) return;
  // The callback may set the thread's last error; the call it reports from keeps its own.
  const DWORD lastError = GetLastError();
  callback(handle_, context, status, const_cast<void*>(information), length);
  SetLastError(lastError);
}

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

HINTERNET HandleTable::Register(const std::shared_ptr<InternetObject>& object) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::shared_ptr<InternetObject>& parent = object->Parent();
  if (parent != nullptr && parent->Closed()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (handles_.size() >= kMaxHandles) {
    SetLastError(ERROR_INTERNET_OUT_OF_HANDLES);
    return nullptr;
  }
  const uintptr_t value = next_;
  next_ += 4;
  object->handle_ = reinterpret_cast<HINTERNET>(value);
  handles_.emplace(value, object);
  if (parent != nullptr) {
    std::lock_guard<std::mutex> parentGuard(parent->lock_);
    std::erase_if(parent->children_, [](const std::weak_ptr<InternetObject>& child) { return child.expired(); });
    parent->children_.push_back(object);
  }
  return object->handle_;
}

std::shared_ptr<InternetObject> HandleTable::Find(HINTERNET handle) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = handles_.find(reinterpret_cast<uintptr_t>(handle));
  return found == handles_.end() ? nullptr : found->second;
}

void HandleTable::CollectLocked(const std::shared_ptr<InternetObject>& object,
                                std::vector<std::shared_ptr<InternetObject>>* out) {
  std::vector<std::shared_ptr<InternetObject>> children;
  {
    std::lock_guard<std::mutex> guard(object->lock_);
    for (const std::weak_ptr<InternetObject>& weak : object->children_) {
      if (std::shared_ptr<InternetObject> child = weak.lock()) children.push_back(std::move(child));
    }
  }
  for (const std::shared_ptr<InternetObject>& child : children) {
    if (handles_.count(reinterpret_cast<uintptr_t>(child->handle_)) != 0) CollectLocked(child, out);
  }
  handles_.erase(reinterpret_cast<uintptr_t>(object->handle_));
  out->push_back(object);
}

bool HandleTable::Close(HINTERNET handle) {
  std::vector<std::shared_ptr<InternetObject>> closing;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = handles_.find(reinterpret_cast<uintptr_t>(handle));
    if (found == handles_.end()) return false;
    const std::shared_ptr<InternetObject> object = found->second;
    CollectLocked(object, &closing);
  }
  for (const std::shared_ptr<InternetObject>& object : closing) {
    object->closed_ = true;
    HINTERNET closed = object->handle_;
    object->RaiseStatus(INTERNET_STATUS_HANDLE_CLOSING, &closed, sizeof closed);
  }
  return true;
}

HINTERNET RegisterNewHandle(const std::shared_ptr<InternetObject>& object) {
  HINTERNET handle = HandleTable::Instance().Register(object);
  if (handle == nullptr) return nullptr;
  const INTERNET_ASYNC_RESULT created{reinterpret_cast<DWORD_PTR>(handle), 0};
  object->RaiseStatus(INTERNET_STATUS_HANDLE_CREATED, &created, sizeof created);
  return handle;
}

}  // namespace platform::inet

BOOL InternetCloseHandle(HINTERNET handle) {
  if (!platform::inet::HandleTable::Instance().Close(handle)) return platform::inet::Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallbackW(HINTERNET handle, INTERNET_STATUS_CALLBACK callback) {
  const std::shared_ptr<platform::inet::InternetObject> object = platform::inet::HandleTable::Instance().Find(handle);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INTERNET_INVALID_STATUS_CALLBACK;
  }
  return object->SetCallback(callback);
}
