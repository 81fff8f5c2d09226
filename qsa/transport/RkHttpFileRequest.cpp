#include "qsa/transport/RkHttpFile.h"

HRESULT CRkHttpFile::WriteString(const CString&, const CString&, CString&, BOOL, CStringArray*, DWORD) {
  return E_NOTIMPL;
}
HRESULT CRkHttpFile::SendXML(const CString&, IXMLDOMDocument*, IXMLDOMDocument**) { return E_NOTIMPL; }
HRESULT CRkHttpFile::LoadString(const CString&, CString&, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT CRkHttpFile::LoadXML(const CString&, IXMLDOMDocument**, DWORD) { return E_NOTIMPL; }
CString CRkHttpFile::ResolveRedirect(const CString& url) { return url; }
CString CRkHttpFile::GetRedirectLocation(HINTERNET) { return CString(); }
CString CRkHttpFile::FindLocationHeader(const CStringArray&) { return CString(); }
CString CRkHttpFile::GetHeaderValue(const CStringArray&, const CString&) { return CString(); }
