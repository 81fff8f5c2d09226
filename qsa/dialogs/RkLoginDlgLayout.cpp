// Where the web dialog goes on the screen and where its controls go in it, at the display's scale.
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Dpi.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPaint.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowStyles.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/dialogs/PageWindowSize.h"
#include "qsa/dialogs/RkLoginDlg.h"

namespace {

constexpr int kBaseDpi = 96;

struct Dpi {
  int x;
  int y;
};

// The display's pixels per inch, horizontal and vertical; 96 when the display gives no device context.
Dpi DisplayDpi() {
  const HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (display == nullptr) return Dpi{kBaseDpi, kBaseDpi};
  const Dpi dpi{GetDeviceCaps(display, LOGPIXELSX), GetDeviceCaps(display, LOGPIXELSY)};
  DeleteDC(display);
  return dpi;
}

int Scale(int value, int dpi) { return MulDiv(value, dpi, kBaseDpi); }

// The gap below the browser frame that holds the status line: larger once the display is scaled.
int BottomGap() {
  switch (DisplayDpi().x) {
    case 120:
    case 144:
    case 192:
      return 75;
    default:
      return 65;
  }
}

void PlaceControl(CWnd* control, int left, int top, int right, int bottom) {
  if (control != nullptr && control->GetSafeHwnd() != nullptr) {
    control->SetWindowPos(nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

void CRkLoginDlg::PlaceWindow() {
  const Dpi dpi = ReadSettingInt(u"ie", u"EnableDPIAWARE", 0) != 0 ? DisplayDpi() : Dpi{kBaseDpi, kBaseDpi};
  const bool positioned = m_rect.right > m_rect.left && m_rect.bottom > m_rect.top && m_mode != WEBDLG_MODE_PLAIN &&
                          m_mode != WEBDLG_MODE_STANDARD;
  if (positioned) {
    SetWindowPos(nullptr, m_rect.left, m_rect.top, Scale(m_rect.right - m_rect.left, dpi.x),
                 Scale(m_rect.bottom - m_rect.top, dpi.y),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS | SWP_NOOWNERZORDER);
    SetForegroundWindow();
    return;
  }
  SetWindowPos(nullptr, 0, 0, Scale(m_clientSize.cx, dpi.x), Scale(m_clientSize.cy, dpi.y),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Centred over the parent (its owner), else over the work area, and kept inside the work area.
  KeepWindowOnScreen(m_hWnd);
}

void CRkLoginDlg::LayoutControls() {
  CWnd* frame = GetDlgItem(IDC_WEBDLG_FRAME);
  if (frame == nullptr) return;
  RECT window{};
  GetWindowRect(&window);
  const int width = window.right - window.left;
  const int bottom = window.bottom - window.top - BottomGap();
  PlaceControl(frame, 2, 2, width - 20, bottom);
  if (HWND browser = m_ieController->GetBrowserHwnd(); browser != nullptr && ::IsWindow(browser)) {
    ::SetWindowPos(browser, nullptr, 2, 2, width - 22, bottom - 2, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  PlaceControl(GetDlgItem(IDC_WEBDLG_STATUS), 2, bottom + 2, width - 8, bottom + 30);
  // The indicator keeps whatever the page last made it (shown for a secure page).
  PlaceControl(GetDlgItem(IDC_WEBDLG_SECURE), 8, bottom + 6, 23, bottom + 26);
  PlaceControl(GetDlgItem(IDC_WEBDLG_MENU), 8, bottom + 1, 32, bottom + 25);
  if (CWnd* close = GetDlgItem(IDCLOSE)) {
    RECT rect{};
    close->GetWindowRect(&rect);
    const int closeWidth = rect.right - rect.left;
    PlaceControl(close, width - 20 - closeWidth, bottom + 4, width - 20, bottom + 4 + rect.bottom - rect.top);
  }
  m_webView2Controller->Fit();
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}
