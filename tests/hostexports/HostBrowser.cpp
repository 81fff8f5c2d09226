/*
 * Turns each browser and status callback into one text line appended to calls, so a case can check
 * afterwards what the component reported and in which order. CallsOf and Saw search those lines by
 * their beginning, which makes the wording of each line part of what the cases rely on. The
 * control arrives with the create callback and is held by a counted reference until the destroy
 * callback. PumpUntil runs the message loop between a request and the check of its callbacks, and
 * ParentWindow supplies the window that the browser is placed in.
 */
#include "HostBrowser.h"

#include <string_view>

#include "orvekqsa/OrvekQsaExports.h"
#include "orvekqsa/Variant.h"
#include "platform/types/WideString.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowClass.h"
#include "platform/ui/WindowProcedure.h"
#include "platform/ui/WindowStyles.h"

namespace hostexports {

namespace {

constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001u);
// A bound on the waits of a case; only a failure reaches it.
constexpr DWORD kWaitBound = 20000;

// A null variant or one of another type gives an empty text, so its call line ends after the
// space.
std::string Text(const VARIANT* value) { return value != nullptr && value->vt == VT_BSTR ? Utf8(value->bstrVal) : ""; }

}  // namespace

std::string Utf8(const WCHAR* text) { return text == nullptr ? "" : Utf16ToUtf8(std::u16string_view(text)); }

// The prefix is compared as plain text, not as a whole word: "Data" also finds "DataChunk 2047".
// The lines found keep the order of the calls.
std::vector<std::string> BrowserHost::CallsOf(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

// An empty part is found in every line, so Saw("Destroy", "") asks only whether such a call came.
bool BrowserHost::Saw(const std::string& prefix, const std::string& part) const {
  for (const std::string& call : CallsOf(prefix)) {
    if (call.find(part) != std::string::npos) return true;
  }
  return false;
}

HRESULT STDMETHODCALLTYPE BrowserHost::QueryInterface(REFIID iid, void** object) {
  *object = nullptr;
  // One pointer answers for all these ids, which needs the MIME interface to extend the others in
  // a single chain. It is also the pointer Unknown() gives, so the object keeps one identity. The
  // status interface is a separate base and needs its own cast.
  if (iid == IID_IUnknown || iid == IID_IRkQsaCB_WebBrowserWindow || iid == IID_IRkQsaCB_WebBrowserEvents ||
      (offersMime && iid == IID_IRkQsaCB_WebBrowserMimeEvents)) {
    *object = static_cast<IRkQsaCB_WebBrowserMimeEvents*>(this);
  } else if (iid == IID_IRkQsaCB_ActionStatusInfo) {
    *object = static_cast<IRkQsaCB_ActionStatusInfo*>(this);
  }
  // A refused query returns before AddRef, so it leaves the count unchanged.
  if (*object == nullptr) return kNoInterface;
  AddRef();
  return kOk;
}

HRESULT BrowserHost::Record(const std::string& line) {
  calls.push_back(line);
  return kOk;
}

HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnBrowserCreate(HWND, IWebBrowser2* browser) {
  if (browser == nullptr) return Record("Create without control");
  // The new reference is taken before the old one is released, so being given the same control
  // twice can't drop its last reference.
  browser->AddRef();
  if (control != nullptr) control->Release();
  control = browser;
  return Record("Create");
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnBrowserDestroy(HWND) {
  if (control != nullptr) control->Release();
  // Clearing the pointer keeps a second destroy call from releasing the control again.
  control = nullptr;
  return Record("Destroy");
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnSecure(BOOL https) { return Record(https ? "Secure 1" : "Secure 0"); }
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnWindowClosing() { return Record("WindowClosing"); }
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_Reserved7() { return Record("Reserved7"); }
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnData(const WCHAR* name, const BYTE* data, INT64 size) {
  return Record("Data " + Utf8(name) + " " + std::string(reinterpret_cast<const char*>(data), size));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnMenuCommand(UINT command, IHTMLElement*) {
  return Record("MenuCommand " + std::to_string(command));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnMenuItemState(UINT item, IHTMLElement*) {
  return Record("MenuItemState " + std::to_string(item));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnBeforeNavigate(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                                            VARIANT_BOOL*) {
  return Record("BeforeNavigate " + Text(url));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnNavigateComplete(VARIANT* url) {
  return Record("NavigateComplete " + Text(url));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnStatusText(BSTR text) { return Record("StatusText " + Utf8(text)); }
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnProgress(LONG progress, LONG maximum) {
  return Record("Progress " + std::to_string(progress) + "/" + std::to_string(maximum));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnNewWindow(BSTR, BSTR url, VARIANT_BOOL*) {
  return Record("NewWindow " + Utf8(url));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_Reserved16() { return Record("Reserved16"); }
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnResponseStart(const WCHAR* name, INT64 size) {
  Record("ResponseStart " + Utf8(name) + " " + std::to_string(size));
  return responseStartAnswer;
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnTerminateReport() { return Record("TerminateReport"); }
// The filter keeps the chunks.
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OnDataChunk(const BYTE*, DWORD size) {
  chunkBytes += size;
  Record("DataChunk " + std::to_string(size));
  // The hook runs inside the component's own call, after the total and the line are updated, so it
  // can already read both.
  if (onChunk) onChunk();
  return kNotImplemented;
}

HRESULT STDMETHODCALLTYPE BrowserHost::QSA_HideStatusLine(BOOL* shouldHide) {
  *shouldHide = FALSE;
  return kOk;
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_OpenStatus(INT64 maxValue) {
  return Record("OpenStatus " + std::to_string(maxValue));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_SetStatus(INT64 curValue) {
  return Record("SetStatus " + std::to_string(curValue));
}
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_CloseStatus() { return Record("CloseStatus"); }
HRESULT STDMETHODCALLTYPE BrowserHost::QSA_SetAddInfo(const WCHAR* text) { return Record("SetAddInfo " + Utf8(text)); }

ParentWindow::ParentWindow() {
  // A window class name can be registered only once in a process, so later objects reuse the first
  // result.
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.lpszClassName = u"HostBrowserParent";
    return RegisterClassW(&windowClass) != 0;
  }();
  HOST_CHECK(registered);
  m_window = CreateWindowExW(0, u"HostBrowserParent", u"host", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
  HOST_CHECK(m_window != nullptr);
}

ParentWindow::~ParentWindow() {
  // The window may already have been destroyed by other means, hence the test.
  if (IsWindow(m_window)) DestroyWindow(m_window);
}

bool PumpUntil(const std::function<bool()>& done) {
  // The pump runs while its condition holds, so done is negated; reaching kWaitBound gives false.
  return platform::PumpMessagesWhile([&] { return !done(); }, kWaitBound) == platform::PumpResult::kConditionMet;
}

}  // namespace hostexports
