/*
 * Maps handle numbers to shared objects under one mutex. A lookup gives out its own reference, so
 * an object outlives the closing of its handle until the last user lets go.
 */
#include "platform/kernel/Handle.h"

#include <mutex>
#include <unordered_map>

#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Handle values are multiples of 4, as on Windows, counting up from here and never handed out twice.
constexpr ULONG_PTR kFirstHandleValue = 0x100;
constexpr ULONG_PTR kHandleStep = 4;

std::mutex g_tableLock;  // guards g_objects and g_nextValue, the handle table
std::unordered_map<ULONG_PTR, std::shared_ptr<platform::KernelObject>> g_objects;
ULONG_PTR g_nextValue = kFirstHandleValue;

ULONG_PTR ValueOf(HANDLE handle) { return reinterpret_cast<ULONG_PTR>(handle); }

}  // namespace

BOOL CloseHandle(HANDLE handle) {
  // The pseudo handles have no entry in the table, so without this test they would be reported as
  // invalid.
  if (handle == GetCurrentProcess() || handle == GetCurrentThread()) return TRUE;
  const auto closable = [](const platform::KernelObject& object) { return object.ClosesWithCloseHandle(); };
  if (platform::RemoveHandle(handle, closable) != nullptr) return TRUE;
  platform::SetInvalidHandleError();
  return FALSE;
}

namespace platform {

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  const ULONG_PTR value = g_nextValue;
  g_nextValue += kHandleStep;
  g_objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  const auto it = g_objects.find(ValueOf(handle));
  return it == g_objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle, bool (*accepts)(const KernelObject& object)) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  const auto it = g_objects.find(ValueOf(handle));
  // Test and removal happen under one lock, so of two threads closing the same handle only one
  // gets the object. The test must not call back into the table, whose lock is held.
  if (it == g_objects.end() || !accepts(*it->second)) return nullptr;
  // Moved out before the erase, so that the object is not destroyed while the table is locked.
  std::shared_ptr<KernelObject> object = std::move(it->second);
  g_objects.erase(it);
  return object;
}

void SetInvalidHandleError() { SetLastError(ERROR_INVALID_HANDLE); }

}  // namespace platform
