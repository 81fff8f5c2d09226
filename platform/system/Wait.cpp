#include "platform/system/Wait.h"

#include <memory>

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const std::shared_ptr<platform::WaitableObject> object = platform::ObjectFromHandle<platform::WaitableObject>(handle);
  return object != nullptr ? object->Wait(milliseconds) : WAIT_FAILED;
}
