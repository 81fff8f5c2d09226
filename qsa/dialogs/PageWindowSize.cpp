/*
 * Turns a page's requested size into a window size and then moves the window back into view.
 * Resizing comes first because the placement reads the window's new rectangle. Horizontal and
 * vertical positions go through the same one-dimensional calculation.
 */
#include "qsa/dialogs/PageWindowSize.h"

#include "platform/ui/SystemParameters.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowState.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTree.h"

namespace {

// What the dialog adds around the page: the frame's margins, the caption and the status line.
constexpr INT64 kPageWidthMargin = 60;
constexpr INT64 kPageHeightMargin = 120;

// Where a window of the extent starts in [low, high): centred on the reference, then pulled back inside.
int PlaceInside(int referenceLow, int referenceHigh, int low, int high, int extent) {
  // With a reference of 0 to 1920 and an extent of 800 the start is 960 - 400 = 560. The low edge
  // is tested last, so it wins when the window is too large: extent 1200 in 0 to 1000 goes from
  // -100 to -200 and ends at 0.
  int start = (referenceLow + referenceHigh) / 2 - extent / 2;
  if (start + extent > high) start = high - extent;
  if (start < low) start = low;
  return start;
}

}  // namespace

BOOL ResizeWindowToPage(HWND window, INT64 width, INT64 height) {
  // Tested before the margins are added, which keeps the sums and the casts to int in range: the
  // largest height, 32647, becomes 32767.
  if (width <= 0 || height <= 0 || width > kMaxPageExtent || height > kMaxPageExtent) return FALSE;
  if (!SetWindowPos(window, nullptr, 0, 0, static_cast<int>(width + kPageWidthMargin),
                    static_cast<int>(height + kPageHeightMargin),
                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER)) {
    return FALSE;
  }
  KeepWindowOnScreen(window);
  return TRUE;
}

void KeepWindowOnScreen(HWND window) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return;
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
  RECT reference{};
  RECT bounds{};
  // A child is positioned in its parent's client coordinates, so the client rectangle serves as
  // both centre and limit.
  if ((style & WS_CHILD) != 0) {
    const HWND parent = GetParent(window);
    if (parent == nullptr || !GetClientRect(parent, &bounds)) return;
    reference = bounds;
  } else {
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &bounds, 0)) return;
    reference = bounds;
    // The owner changes only the centre; the limits stay those of the work area. A hidden or
    // minimized owner is passed over, as its rectangle says nothing useful about where the user is
    // looking.
    const HWND owner = GetWindow(window, GW_OWNER);
    if (owner != nullptr && IsWindowVisible(owner) &&
        (static_cast<DWORD>(GetWindowLongW(owner, GWL_STYLE)) & WS_MINIMIZE) == 0) {
      GetWindowRect(owner, &reference);
    }
  }
  const int x = PlaceInside(reference.left, reference.right, bounds.left, bounds.right, width);
  const int y = PlaceInside(reference.top, reference.bottom, bounds.top, bounds.bottom, height);
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
