/*
 * Hands the browser window's events on to the central object for as long as the owner pointer is
 * set. Each event method asks Owner() for the owner's event part, calls the method of the same
 * name there with unchanged arguments and returns its result, or answers E_FAIL once Detach has
 * cleared the pointer. The sink lives by its own reference count and takes no reference on the
 * owner, so the owner has to call Detach before it goes if anything may still hold the sink.
 */
#include "qsa/core/RkQsaBrowserServicesSink.h"

#include "platform/types/Interlocked.h"
#include "qsa/core/RkQsa.h"

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  *object = nullptr;
  if (iid == IID_IUnknown || iid == IID_IRkNotifyEvents) {
    *object = static_cast<IRkNotifyEvents*>(this);
    AddRef();
    return S_OK;
  }
  const bool ownerPart =
      iid == IID_IRkNotifyMimeEvents || iid == IID_IRkNotifyMimeEvents2 || iid == IID_IRkNotifyExtendedMenuEvents;
  if (!ownerPart || m_pOwner == nullptr) return E_NOINTERFACE;
  // The pointer is the owner's, so by COM's rules its reference is counted there; m_references
  // stays as it is on this path.
  return m_pOwner->QueryInterface(iid, object);
}

ULONG STDMETHODCALLTYPE CRkQsaBrowserServicesSink::AddRef() {
  return static_cast<ULONG>(InterlockedIncrement(&m_references));
}

ULONG STDMETHODCALLTYPE CRkQsaBrowserServicesSink::Release() {
  // The new count is kept in a local because m_references no longer exists after the delete.
  const LONG left = InterlockedDecrement(&m_references);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

IRkNotifyEvents* CRkQsaBrowserServicesSink::Owner() const {
  return m_pOwner != nullptr ? static_cast<IRkNotifyEvents*>(m_pOwner) : nullptr;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyCreate(HWND browserWindow, IWebBrowser2* browser) {
  return Owner() != nullptr ? Owner()->NotifyCreate(browserWindow, browser) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyDestroy(HWND browserWindow) {
  return Owner() != nullptr ? Owner()->NotifyDestroy(browserWindow) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifySecure(BOOL https) {
  return Owner() != nullptr ? Owner()->NotifySecure(https) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyWindowClosing() {
  return Owner() != nullptr ? Owner()->NotifyWindowClosing() : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyBeforeNavigate(VARIANT* url, VARIANT* flags,
                                                                          VARIANT* targetFrameName, VARIANT* postData,
                                                                          VARIANT* headers, VARIANT_BOOL* cancel) {
  // Once detached, cancel is left as the caller set it, so the caller has to go by the E_FAIL.
  if (Owner() == nullptr) return E_FAIL;
  return Owner()->NotifyBeforeNavigate(url, flags, targetFrameName, postData, headers, cancel);
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyNavigateComplete(VARIANT* url) {
  return Owner() != nullptr ? Owner()->NotifyNavigateComplete(url) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyStatusText(BSTR text) {
  return Owner() != nullptr ? Owner()->NotifyStatusText(text) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyProgress(long progress, long maximum) {
  return Owner() != nullptr ? Owner()->NotifyProgress(progress, maximum) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyNewWindow(BSTR openerUrl, BSTR url, VARIANT_BOOL* cancel) {
  return Owner() != nullptr ? Owner()->NotifyNewWindow(openerUrl, url, cancel) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyTitle(BSTR title) {
  return Owner() != nullptr ? Owner()->NotifyTitle(title) : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsaBrowserServicesSink::NotifyDocumentComplete(VARIANT* url) {
  return Owner() != nullptr ? Owner()->NotifyDocumentComplete(url) : E_FAIL;
}
