#include "platform/ui/WindowMapping.h"

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

namespace {

// The screen position of the window's client origin; false when the window is gone.
bool ClientOrigin(HWND window, POINT* origin) {
  *origin = POINT{0, 0};
  if (window == nullptr) return true;
  if (!IsWindow(window)) return false;
  return ClientToScreen(window, origin) != FALSE;
}

}  // namespace

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT fromOrigin{};
  POINT toOrigin{};
  if (!ClientOrigin(from, &fromOrigin) || !ClientOrigin(to, &toOrigin)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const LONG dx = fromOrigin.x - toOrigin.x;
  const LONG dy = fromOrigin.y - toOrigin.y;
  for (UINT i = 0; points != nullptr && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}
