// The album service's answer to the engage request and the page token of the first page's address.
#include "qsa/core/RkQsa.h"

void CRkQsa::QSA_HandleEngageResponse(CString&, IXMLDOMDocument*) { ThrowError(nullptr, __LINE__, E_NOTIMPL); }

void CRkQsa::MakeStartUrlToken(CString&, const CString&, const CString&) { ThrowError(nullptr, __LINE__, E_NOTIMPL); }
