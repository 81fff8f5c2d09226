// The event sink the central object gives the browser window it makes for the host. The window and the filters it
// makes hold their references on this sink, not on the central object, so that a host's last release of the
// central object still ends it and, with it, the window.
#pragma once

#include "platform/types/BaseTypes.h"
#include "qsa/dialogs/RkWebBrowser.h"

class CRkQsa;

class CRkQsaBrowserServicesSink final : public IRkNotifyEvents {
 public:
  // Count 1, the caller's; owner must outlive the sink or detach it first.
  explicit CRkQsaBrowserServicesSink(CRkQsa& owner) : m_pOwner(&owner) {}
  CRkQsaBrowserServicesSink(const CRkQsaBrowserServicesSink&) = delete;
  CRkQsaBrowserServicesSink& operator=(const CRkQsaBrowserServicesSink&) = delete;

  // From now on the sink passes nothing on: the events answer E_FAIL and the owner's other parts are not offered.
  void Detach() { m_pOwner = nullptr; }

  // IUnknown and IRkNotifyEvents are the sink's own; the MIME and menu events are the owner's parts.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE NotifyCreate(HWND browserWindow, IWebBrowser2* browser) override;
  HRESULT STDMETHODCALLTYPE NotifyDestroy(HWND browserWindow) override;
  HRESULT STDMETHODCALLTYPE NotifySecure(BOOL https) override;
  HRESULT STDMETHODCALLTYPE NotifyWindowClosing() override;
  HRESULT STDMETHODCALLTYPE NotifyBeforeNavigate(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                                 VARIANT* postData, VARIANT* headers, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyNavigateComplete(VARIANT* url) override;
  HRESULT STDMETHODCALLTYPE NotifyStatusText(BSTR text) override;
  HRESULT STDMETHODCALLTYPE NotifyProgress(long progress, long maximum) override;
  HRESULT STDMETHODCALLTYPE NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) override;
  HRESULT STDMETHODCALLTYPE NotifyTitle(BSTR title) override;
  HRESULT STDMETHODCALLTYPE NotifyDocumentComplete(VARIANT* url) override;

 private:
  ~CRkQsaBrowserServicesSink() = default;
  // The owner's event part; null once detached.
  IRkNotifyEvents* Owner() const;

  LONG m_references = 1;
  CRkQsa* m_pOwner;
};
