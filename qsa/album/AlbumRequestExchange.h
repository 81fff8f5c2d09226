// One request of the album client's operations built and sent through the session's transport.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/AlbumRequestDocument.h"
#include "qsa/album/AlbumTransport.h"

// build(IXMLDOMDocument**) makes the request. The result is the build's failure (which the build logs) or the
// exchange's result; a failed exchange logs the parse-error information of both documents.
template <class Build>
HRESULT BuildAndSend(CRkAlbumTransport& transport, Build build, CComPtr<IXMLDOMDocument>& response) {
  CComPtr<IXMLDOMDocument> request;
  HRESULT hr = build(&request.p);
  if (FAILED(hr)) return hr;
  response.Release();
  hr = transport.SendRequest(request, &response.p);
  if (FAILED(hr)) {
    LogAlbumParseError(request);
    LogAlbumParseError(response);
  }
  return hr;
}
