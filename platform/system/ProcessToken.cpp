#include "platform/system/ProcessToken.h"

#include <unistd.h>

#include <memory>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

class ProcessTokenObject : public platform::KernelObject {
 public:
  explicit ProcessTokenObject(bool elevated) : elevated_(elevated) {}
  bool Elevated() const { return elevated_; }

 private:
  const bool elevated_;
};

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD /*desiredAccess*/, PHANDLE token) {
  if (token == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *token = platform::InsertHandle(std::make_shared<ProcessTokenObject>(geteuid() == 0));
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass, LPVOID information,
                         DWORD informationLength, PDWORD returnLength) {
  const auto object = platform::ObjectFromHandle<ProcessTokenObject>(token);
  if (object == nullptr) return FALSE;
  if (informationClass != TokenElevation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (returnLength != nullptr) *returnLength = sizeof(TOKEN_ELEVATION);
  if (information == nullptr || informationLength < sizeof(TOKEN_ELEVATION)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  static_cast<TOKEN_ELEVATION*>(information)->TokenIsElevated = object->Elevated() ? 1 : 0;
  return TRUE;
}
