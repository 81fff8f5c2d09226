/*
 * Sends the session refresh from a worker thread at a fixed interval; the thread's callback
 * answers true only for a plain S_OK, so any other result counts as a failed refresh.
 */
#include "qsa/album/XmlApiKeepAlive.h"

#include "platform/com/ComPtr.h"
#include "qsa/album/AlbumAccessRequests.h"

HRESULT RefreshAlbumSession(CRkAlbumTransport& transport) {
  CComPtr<IXMLDOMDocument> request;
  CComPtr<IXMLDOMDocument> response;
  HRESULT hr = BuildRefreshSessionRequest(&request);
  if (SUCCEEDED(hr)) hr = transport.SendRequest(request, &response);
  return hr == S_OK || FAILED(hr) ? hr : E_FAIL;
}

CXmlApiKeepAlive::CXmlApiKeepAlive(std::shared_ptr<CRkAlbumTransport> transport) : m_transport(std::move(transport)) {}

CXmlApiKeepAlive::~CXmlApiKeepAlive() { Stop(); }

HRESULT CXmlApiKeepAlive::Start() {
  // The callback captures this copy, so the thread shares ownership of the transport.
  const std::shared_ptr<CRkAlbumTransport> transport = m_transport;
  return m_worker.Start(kKeepAliveInterval, false, [transport] { return RefreshAlbumSession(*transport) == S_OK; })
             ? S_OK
             : E_FAIL;
}

void CXmlApiKeepAlive::Stop() { m_worker.Stop(); }
