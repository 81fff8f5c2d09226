#include "qsa/transport/RkHttpFile.h"

HRESULT CRkHttpFile::Download(const CString&, const CString&, BOOL, CString*, DWORD) { return E_NOTIMPL; }
HRESULT CRkHttpFile::QueryRemoteFile(const CString&, TRemoteFileStatus*, CStringArray*, DWORD) { return E_NOTIMPL; }
HRESULT CRkHttpFile::GetRemoteFileStatus(const CString&, TRemoteFileStatus*, const CArray<DWORD>*, CStringArray*) {
  return E_NOTIMPL;
}
CString CRkHttpFile::GetExtensionForContentType(const CString&) { return CString(); }
