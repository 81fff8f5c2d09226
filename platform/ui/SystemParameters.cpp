#include "platform/ui/SystemParameters.h"

#include <mutex>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Guards g_workArea.
std::mutex g_workAreaLock;
RECT g_workArea = platform::kDefaultWorkArea;

}  // namespace

BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
  if (action != SPI_GETWORKAREA || param == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(g_workAreaLock);
  *static_cast<RECT*>(param) = g_workArea;
  return TRUE;
}

namespace platform {

void SetWorkArea(const RECT& area) {
  std::lock_guard<std::mutex> hold(g_workAreaLock);
  g_workArea = area;
}

}  // namespace platform
