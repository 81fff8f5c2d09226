/*
 * Implements the client object's lifetime, its host callback, the last-error text and the request
 * exchange used by other operations. Both base interfaces share one reference count, and the
 * transport supplies both the error details and the answers.
 */
#include "qsa/album/RkXmlApi.h"

#include "platform/com/ClassTable.h"
#include "qsa/album/AlbumRequestDocument.h"

CRkXmlApi::CRkXmlApi() : m_transport(std::make_shared<CRkAlbumTransport>()) { CoInitialize(nullptr); }

CRkXmlApi::~CRkXmlApi() {
  // Logs out while the transport and COM are still usable. The three pointers below are released
  // by hand because member destructors run only after CoUninitialize.
  Logout();
  m_statusCallback.Release();
  m_transferCallback.Release();
  m_progressDialog.Release();
  CoUninitialize();
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_NOINTERFACE;
  if (iid == IID_IRkQsaSyncInfo || iid == IID_IUnknown) {
    *object = static_cast<IRkQsaSyncInfo*>(this);
  } else if (iid == IID_IRkNotifyStatus) {
    *object = static_cast<IRkNotifyStatus*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE CRkXmlApi::AddRef() { return static_cast<ULONG>(++m_refs); }

ULONG STDMETHODCALLTYPE CRkXmlApi::Release() {
  const LONG left = --m_refs;
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::Reserved() { return E_NOTIMPL; }

void STDMETHODCALLTYPE CRkXmlApi::SetNotifyCallback(IUnknown* callback, bool attach) {
  // Attaching takes over the caller's reference without AddRef; the other path adds its own, and
  // does so before releasing the old callback.
  if (attach) {
    if (callback != nullptr && m_notifyCallback != nullptr) m_notifyCallback->Release();
    m_notifyCallback = callback;
    return;
  }
  if (callback == m_notifyCallback) return;
  if (callback != nullptr) callback->AddRef();
  IUnknown* const old = m_notifyCallback;
  m_notifyCallback = callback;
  if (old != nullptr) old->Release();
}

IUnknown* STDMETHODCALLTYPE CRkXmlApi::GetNotifyCallback() { return m_notifyCallback; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetLastError(DWORD* errorId, WCHAR* buffer, DWORD bufferSize) {
  if (buffer == nullptr || bufferSize == 0) return E_INVALIDARG;
  if (errorId == nullptr) return E_POINTER;
  DWORD id = 0;
  CString text;
  m_transport->GetLastError(id, text);
  *errorId = id;
  const DWORD length = static_cast<DWORD>(text.GetLength());
  // One place is kept for the zero: a 15-character text in a buffer of 10 gives 9 characters and
  // the terminator.
  const DWORD copied = length < bufferSize - 1 ? length : bufferSize - 1;
  for (DWORD i = 0; i < copied; ++i) buffer[i] = text[static_cast<int>(i)];
  buffer[copied] = 0;
  return S_OK;
}

HRESULT CRkXmlApi::Exchange(IXMLDOMDocument* request, CComPtr<IXMLDOMDocument>& response) {
  // Drops a document left from an earlier exchange before the pointer is passed as output.
  response.Release();
  const HRESULT hr = m_transport->SendRequest(request, &response);
  if (FAILED(hr)) {
    LogAlbumParseError(request);
    LogAlbumParseError(response);
  }
  return hr;
}
