/*
 * Hosts the WebBrowser control in windows of one registered class. AtlAxWinInit registers the
 * class, the caller makes a window of it, and AtlAxCreateControlEx creates the control there and
 * stores an AxHost in the window's user data. From then on the window procedure finds the host
 * through that pointer: it resizes the control with the window and gives the host up when the
 * window is destroyed.
 */
#include "platform/browser/AtlHost.h"

#include <mutex>
#include <string>

#include "platform/browser/WebBrowserControl.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideCrt.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowLong.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowPlacement.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowText.h"
#include "platform/ui/WindowTree.h"

namespace {

// What a host window holds: the control, whose window it keeps filling the host. The window holds the one
// reference the host keeps, until it is destroyed.
class AxHost final : public ComObject<AxHost, Answers<>, IUnknown> {
 public:
  explicit AxHost(platform::browser::WebBrowserControl* control) : m_control(control) {}

  platform::browser::WebBrowserControl* Control() const { return m_control; }

  void FillHost(HWND host) const {
    const HWND window = m_control->GetHwnd();
    // The control may be without a window, and then there is nothing to move.
    if (window == nullptr) return;
    RECT client{};
    GetClientRect(host, &client);
    MoveWindow(window, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
  }

 private:
  CComPtr<platform::browser::WebBrowserControl> m_control;
};

// Null until a control has been created and again after WM_NCDESTROY. The user data is read as an
// AxHost, so callers from outside must pass IsHostWindow first.
AxHost* HostOf(HWND window) { return reinterpret_cast<AxHost*>(GetWindowLongPtrW(window, GWLP_USERDATA)); }

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // Size messages that arrive before the control is stored find no host and do nothing.
      if (AxHost* host = HostOf(window)) host->FillHost(window);
      return 0;
    case WM_NCDESTROY:
      if (AxHost* host = HostOf(window)) {
        // Cleared before the release, so a message sent while the control goes away finds no host
        // instead of a freed one.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        host->Release();
      }
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

bool IsHostWindow(HWND window) {
  WCHAR className[64] = {};
  return IsWindow(window) && GetClassNameW(window, className, 64) > 0 && _wcsicmp(className, kAtlAxWinClass) == 0;
}

std::u16string WindowText(HWND window) {
  // One more than the length, for the terminating null that GetWindowTextW writes; resize then
  // cuts the string to the characters copied.
  std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The sink's event interface, or E_NOINTERFACE.
HRESULT EventSink(REFIID iidSink, IUnknown* sink, CComPtr<DWebBrowserEvents2>& events) {
  // No sink is no error: events stays empty and the control is created without one.
  if (sink == nullptr) return S_OK;
  if (iidSink != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  return sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&events));
}

}  // namespace

BOOL AtlAxWinInit() {
  static std::once_flag once;
  static bool registered = false;
  // Registering the same class twice fails, so it is done once and later calls return the stored
  // result.
  std::call_once(once, [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.lpszClassName = kAtlAxWinClass;
    registered = RegisterClassW(&windowClass) != 0;
  });
  return registered ? TRUE : FALSE;
}

HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND hWnd, IStream*, IUnknown** container, IUnknown** control,
                             REFIID iidSink, IUnknown* sink) {
  // Cleared before the first check, so the caller finds null after a failure.
  if (container != nullptr) *container = nullptr;
  if (control != nullptr) *control = nullptr;
  if (!IsHostWindow(hWnd) || HostOf(hWnd) != nullptr) return E_INVALIDARG;
  if (name == nullptr || _wcsicmp(name, kWebBrowserProgId) != 0) return CO_E_CLASSSTRING;
  CComPtr<DWebBrowserEvents2> events;
  // The sink is asked before the control is made, so a refusal leaves no window behind.
  if (const HRESULT hr = EventSink(iidSink, sink, events); FAILED(hr)) return hr;
  RECT client{};
  GetClientRect(hWnd, &client);
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE));
  CComPtr<platform::browser::WebBrowserControl> created;
  const HRESULT hr = platform::browser::WebBrowserControl::Create(
      hWnd, &client, WindowText(hWnd).c_str(), style, static_cast<UINT>(GetDlgCtrlID(hWnd)), events, &created);
  if (FAILED(hr)) return hr;
  auto* host = new AxHost(created);
  // The window owns the host from here on, which is why there is no Release in this function;
  // WM_NCDESTROY does it.
  SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(host));
  if (container != nullptr) host->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(container));
  if (control != nullptr) created->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(control));
  return S_OK;
}

HRESULT AtlAxGetControl(HWND h, IUnknown** control) {
  if (control == nullptr) return E_POINTER;
  *control = nullptr;
  AxHost* host = IsHostWindow(h) ? HostOf(h) : nullptr;
  if (host == nullptr) return E_FAIL;
  return host->Control()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(control));
}
