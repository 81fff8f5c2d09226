// A host that asks the central object for a browser window of its own, as the cases of hostbrowser drive it: its
// browser callbacks and status callback record each call as one line, it keeps the window's control to call it, and
// the case answers through g_failures.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "HostCheck.h"
#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"

namespace hostexports {

class BrowserHost : public IRkQsaCB_WebBrowserMimeEvents, public IRkQsaCB_ActionStatusInfo {
 public:
  // The answer of QSA_OnResponseStart: S_OK collects in memory, E_NOTIMPL also writes the filter's file.
  HRESULT responseStartAnswer = kOk;
  // Without it the host offers only its window, page events and status callbacks.
  bool offersMime = true;
  // The bytes of the chunks the filter offered to the host, and what the host does after each.
  INT64 chunkBytes = 0;
  std::function<void()> onChunk;
  std::vector<std::string> calls;
  std::atomic<LONG> refs{0};
  // The control of the browser window, held from QSA_OnBrowserCreate to QSA_OnBrowserDestroy.
  IWebBrowser2* control = nullptr;

  IUnknown* Unknown() { return static_cast<IRkQsaCB_WebBrowserMimeEvents*>(this); }
  // The calls whose line begins with prefix.
  std::vector<std::string> CallsOf(const std::string& prefix) const;
  // Whether a call line begins with prefix and contains part.
  bool Saw(const std::string& prefix, const std::string& part) const;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }

  HRESULT STDMETHODCALLTYPE QSA_OnBrowserCreate(HWND window, IWebBrowser2* browser) override;
  HRESULT STDMETHODCALLTYPE QSA_OnBrowserDestroy(HWND window) override;
  HRESULT STDMETHODCALLTYPE QSA_OnSecure(BOOL https) override;
  HRESULT STDMETHODCALLTYPE QSA_OnWindowClosing() override;
  HRESULT STDMETHODCALLTYPE QSA_Reserved7() override;
  HRESULT STDMETHODCALLTYPE QSA_OnData(const WCHAR* name, const BYTE* data, INT64 size) override;
  HRESULT STDMETHODCALLTYPE QSA_OnMenuCommand(UINT command, IHTMLElement* element) override;
  HRESULT STDMETHODCALLTYPE QSA_OnMenuItemState(UINT item, IHTMLElement* element) override;
  HRESULT STDMETHODCALLTYPE QSA_OnBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE QSA_OnNavigateComplete(VARIANT* url) override;
  HRESULT STDMETHODCALLTYPE QSA_OnStatusText(BSTR text) override;
  HRESULT STDMETHODCALLTYPE QSA_OnProgress(LONG progress, LONG maximum) override;
  HRESULT STDMETHODCALLTYPE QSA_OnNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE QSA_Reserved16() override;
  HRESULT STDMETHODCALLTYPE QSA_OnResponseStart(const WCHAR* name, INT64 size) override;
  HRESULT STDMETHODCALLTYPE QSA_OnTerminateReport() override;
  HRESULT STDMETHODCALLTYPE QSA_OnDataChunk(const BYTE* data, DWORD size) override;

  HRESULT STDMETHODCALLTYPE QSA_HideStatusLine(BOOL* shouldHide) override;
  HRESULT STDMETHODCALLTYPE QSA_OpenStatus(INT64 maxValue) override;
  HRESULT STDMETHODCALLTYPE QSA_SetStatus(INT64 curValue) override;
  HRESULT STDMETHODCALLTYPE QSA_CloseStatus() override;
  HRESULT STDMETHODCALLTYPE QSA_SetAddInfo(const WCHAR* text) override;

 private:
  HRESULT Record(const std::string& line);
};

// The host's window that the browser window is placed in, destroyed with the object.
class ParentWindow {
 public:
  ParentWindow();
  ~ParentWindow();
  ParentWindow(const ParentWindow&) = delete;
  ParentWindow& operator=(const ParentWindow&) = delete;
  HWND Handle() const { return m_window; }

 private:
  HWND m_window = nullptr;
};

// Runs the host's message loop until done answers true; false when that took longer than any case may.
bool PumpUntil(const std::function<bool()>& done);

// UTF-8 of a zero-terminated UTF-16 text.
std::string Utf8(const WCHAR* text);

}  // namespace hostexports
