// The raw upload: the file's bytes posted in chunks through the Internet layer, with its progress text.
#include "qsa/core/RkQsa.h"

HRESULT CRkQsa::PostWebFile(IXMLDOMDocument**, const CString&, const CString&, const _TCBUploadData2&, IStream*) {
  return E_NOTIMPL;
}

void CRkQsa::FormatTransferStatus(CString& text, const CString& name, INT64, INT64, DWORD) { text = name; }
