#include "platform/ui/WindowPaint.h"

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Window.h"

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  if (window == nullptr || IsWindow(window)) return TRUE;
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return FALSE;
}
