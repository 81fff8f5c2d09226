// The process's table of kernel-object handles: a HANDLE names an object the table owns. Closing a handle drops
// the table's reference; the object releases what it holds once no call in progress still uses it.
#pragma once

#include <memory>

#include "platform/types/BaseTypes.h"

// FALSE with ERROR_INVALID_HANDLE for null, unknown or already closed handles and for objects with a closing
// function of their own; the pseudo handles of the current process and thread close without effect.
BOOL CloseHandle(HANDLE handle);

namespace platform {

// Base of every object a HANDLE can name: files, find searches and later processes, events and threads.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // False for objects that are closed by a function of their own (FindClose), never by CloseHandle.
  virtual bool ClosesWithCloseHandle() const { return true; }
};

// Enters an object into the table; the handle is never null or INVALID_HANDLE_VALUE and is not reused.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
// The object a handle names, or null.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
// Takes a handle out of the table when its object passes the test; returns that object, or null.
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle, bool (*accepts)(const KernelObject& object));

// The object of type T a handle names; null with ERROR_INVALID_HANDLE when it names none.
template <class T>
std::shared_ptr<T> ObjectFromHandle(HANDLE handle);

// Closes a handle that names an object of type T; FALSE with ERROR_INVALID_HANDLE otherwise.
template <class T>
BOOL CloseHandleOf(HANDLE handle);

void SetInvalidHandleError();

template <class T>
std::shared_ptr<T> ObjectFromHandle(HANDLE handle) {
  std::shared_ptr<T> object = std::dynamic_pointer_cast<T>(LookupHandle(handle));
  if (object == nullptr) SetInvalidHandleError();
  return object;
}

template <class T>
BOOL CloseHandleOf(HANDLE handle) {
  const auto isT = [](const KernelObject& object) { return dynamic_cast<const T*>(&object) != nullptr; };
  if (RemoveHandle(handle, isT) != nullptr) return TRUE;
  SetInvalidHandleError();
  return FALSE;
}

}  // namespace platform
