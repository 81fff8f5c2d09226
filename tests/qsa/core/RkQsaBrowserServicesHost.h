// A host of the central object's browser window for the tests: it offers any of the window, events, MIME and
// status callbacks as the test chooses, records each call as one line and answers as the test sets.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/types/WideString.h"

namespace rkqsatest {

// The callback methods all end in Record, which appends a line to calls and looks the result up in
// answers, so a test scripts the host before an event and reads what arrived after it. The object
// is not deleted when its count drops to 0: its owner holds it by value, and refs merely shows
// whether the tested object gave back what it took.
class BrowserHost : public IRkQsaCB_WebBrowserMimeEvents, public IRkQsaCB_ActionStatusInfo {
 public:
  // The four flags are read at each QueryInterface and not stored anywhere else, so a test can
  // withdraw or offer an interface while a browser exists. A pointer handed out earlier keeps
  // working.
  bool offersWindow = true;
  bool offersEvents = true;
  bool offersMime = true;
  bool offersStatus = true;
  // The answer of each recorded call by its whole line, else by its name; S_OK when not set.
  std::map<std::string, HRESULT> answers;
  // Set by NotifyBeforeNavigate when the test asks for it.
  bool cancelNavigations = false;
  // Lines stand in order of arrival. Tests clear the list before a step whose calls they want to
  // see alone.
  std::vector<std::string> calls;
  // The recorded Create line carries no handle, so the windows are kept here. Clearing calls
  // leaves this list alone: index 0 stays the first browser's window, index 1 the second's.
  std::vector<HWND> createdWindows;
  // Starts at 0 because the creator takes no reference, so 0 at the end means balanced and 1 means
  // held once.
  std::atomic<LONG> refs{0};

  // The class has two interface bases, so a plain conversion to IUnknown would be ambiguous. The
  // cast takes the same branch that QueryInterface returns for IID_IUnknown, which keeps one COM
  // identity.
  IUnknown* Unknown() { return static_cast<IRkQsaCB_WebBrowserMimeEvents*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    // One pointer answers the window, events and MIME ids as well as IUnknown, since this
    // interface carries the methods of all three. The status interface is a separate base and
    // needs its own cast below.
    IRkQsaCB_WebBrowserMimeEvents* browser = this;
    if (iid == IID_IUnknown) *object = browser;
    if (offersWindow && iid == IID_IRkQsaCB_WebBrowserWindow) *object = browser;
    if (offersEvents && iid == IID_IRkQsaCB_WebBrowserEvents) *object = browser;
    if (offersMime && iid == IID_IRkQsaCB_WebBrowserMimeEvents) *object = browser;
    if (offersStatus && iid == IID_IRkQsaCB_ActionStatusInfo) *object = static_cast<IRkQsaCB_ActionStatusInfo*>(this);
    // A refused query returns before AddRef and leaves the pointer null, so the caller has nothing
    // to release.
    if (*object == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  // The calls whose line begins with prefix.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
      // Searching back from position 0 matches at the start of the line alone. It is a prefix and
      // not a whole name: "Data" also finds "DataChunk ab", and "Menu" finds both MenuCommand and
      // MenuItemState.
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }

  // IRkQsaCB_WebBrowserWindow
  HRESULT STDMETHODCALLTYPE QSA_OnBrowserCreate(HWND window, IWebBrowser2*) override {
    // Stored before the answer is looked up, so the handle is kept even when the test sets a
    // failure for Create.
    createdWindows.push_back(window);
    return Record("Create");
  }
  HRESULT STDMETHODCALLTYPE QSA_OnBrowserDestroy(HWND) override { return Record("Destroy"); }
  HRESULT STDMETHODCALLTYPE QSA_OnSecure(BOOL https) override { return Record("Secure", https ? "1" : "0"); }
  HRESULT STDMETHODCALLTYPE QSA_OnWindowClosing() override { return Record("WindowClosing"); }
  HRESULT STDMETHODCALLTYPE QSA_Reserved7() override { return Record("Reserved7"); }
  HRESULT STDMETHODCALLTYPE QSA_OnData(const WCHAR* name, const BYTE* data, INT64 size) override {
    // The data need not end in a zero, so the string is built from pointer and size.
    return Record("Data", Utf16ToUtf8(name) + " " + std::string(reinterpret_cast<const char*>(data), size));
  }

  // IRkQsaCB_WebBrowserEvents
  HRESULT STDMETHODCALLTYPE QSA_OnMenuCommand(UINT id, IHTMLElement*) override {
    return Record("MenuCommand", std::to_string(id));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnMenuItemState(UINT id, IHTMLElement*) override {
    return Record("MenuItemState", std::to_string(id));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnBeforeNavigate(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                                 VARIANT_BOOL* cancel) override {
    // The cancel flag is independent of the returned HRESULT, which still comes from answers.
    if (cancelNavigations && cancel != nullptr) *cancel = VARIANT_TRUE;
    return Record("BeforeNavigate", Text(url));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnNavigateComplete(VARIANT* url) override {
    return Record("NavigateComplete", Text(url));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnStatusText(BSTR text) override {
    return Record("StatusText", Utf16ToUtf8(std::u16string(BstrView(text))));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnProgress(LONG progress, LONG maximum) override {
    return Record("Progress", std::to_string(progress) + "/" + std::to_string(maximum));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnNewWindow(BSTR opener, BSTR url, VARIANT_BOOL*) override {
    return Record("NewWindow",
                  Utf16ToUtf8(std::u16string(BstrView(opener))) + " " + Utf16ToUtf8(std::u16string(BstrView(url))));
  }

  // IRkQsaCB_WebBrowserMimeEvents
  HRESULT STDMETHODCALLTYPE QSA_Reserved16() override { return Record("Reserved16"); }
  HRESULT STDMETHODCALLTYPE QSA_OnResponseStart(const WCHAR* name, INT64 size) override {
    return Record("ResponseStart", Utf16ToUtf8(name) + " " + std::to_string(size));
  }
  HRESULT STDMETHODCALLTYPE QSA_OnTerminateReport() override { return Record("TerminateReport"); }
  HRESULT STDMETHODCALLTYPE QSA_OnDataChunk(const BYTE* data, DWORD size) override {
    return Record("DataChunk", std::string(reinterpret_cast<const char*>(data), size));
  }

  // IRkQsaCB_ActionStatusInfo
  HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL* shouldHide) override {
    *shouldHide = FALSE;
    return Record("HideStatusLine");
  }
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maximum) override {
    return Record("OpenStatus", std::to_string(maximum));
  }
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 current) override {
    return Record("SetStatus", std::to_string(current));
  }
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override { return Record("CloseStatus"); }
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override {
    return Record("SetAddInfo", Utf16ToUtf8(text));
  }

 private:
  static std::string Text(const VARIANT* value) {
    // A null pointer or a variant of another type gives an empty text, and Record then writes the
    // bare name.
    return value != nullptr && value->vt == VT_BSTR ? Utf16ToUtf8(std::u16string(BstrView(value->bstrVal))) : "";
  }
  HRESULT Record(const std::string& name, const std::string& detail = {}) {
    // An empty detail adds no trailing space, so SetAddInfo with an empty text is recorded as just
    // "SetAddInfo".
    const std::string line = detail.empty() ? name : name + " " + detail;
    calls.push_back(line);
    // The whole line wins over the name: with "MenuItemState 502" set to E_FAIL, item 502 fails
    // while item 501 matches neither key and gets S_OK.
    auto answer = answers.find(line);
    if (answer == answers.end()) answer = answers.find(name);
    return answer == answers.end() ? S_OK : answer->second;
  }
};

}  // namespace rkqsatest
