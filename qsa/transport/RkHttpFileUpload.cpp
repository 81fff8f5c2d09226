#include "qsa/transport/RkHttpFile.h"

void CRkHttpFile::ResetUpload() {}
void CRkHttpFile::AddFormPart(const CString&, BOOL) {}
void CRkHttpFile::AddTrailingFormPart(const CString&) {}
HRESULT CRkHttpFile::UploadFile(const CString&, const CString&, IStream**, BOOL, const CString&, DWORD) {
  return E_NOTIMPL;
}
HRESULT CRkHttpFile::UploadXML(const CString&, const CString&, IXMLDOMDocument**, BOOL, const CString&, DWORD) {
  return E_NOTIMPL;
}
