// The uploads of single files that the album pages order, and the service headers of their requests.
#include "qsa/core/RkQsa.h"

void CRkQsa::UploadFilesViaXmlHttp(IXMLHTTPRequest**, const CString&, const CString&, const CString&,
                                   const _TCBUploadRestrict&) {
  ThrowError(nullptr, __LINE__, E_NOTIMPL);
}

void CRkQsa::UploadFilesViaHttpFile(IXMLDOMDocument**, const CString&, const CString&, const CString&,
                                    const _TCBUploadRestrict&, LONG) {
  ThrowError(nullptr, __LINE__, E_NOTIMPL);
}

void CRkQsa::SetRequestHeaders(IXMLHTTPRequest*) {}
