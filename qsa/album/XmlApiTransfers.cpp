// The media transfers of the album client: downloads and uploads of media files with the host's progress.
#include "qsa/album/RkXmlApi.h"

HRESULT STDMETHODCALLTYPE CRkXmlApi::DownloadMedia(DWORD, DWORD, const WCHAR*, DWORD, WCHAR*, DWORD) {
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::UploadMedia(DWORD, const WCHAR*, TMediaInfo*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::UploadImage(DWORD, const WCHAR*, TMediaInfo*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::OnDownloadProgress(CRkHttpFile*, BYTE, BYTE) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::OnUploadProgress(CRkHttpFile*, BYTE, BYTE) { return E_NOTIMPL; }

HRESULT CRkXmlApi::DownloadWithProgress(const CString&, const CString&) { return E_NOTIMPL; }

HRESULT CRkXmlApi::UploadWithProgress(const CString&, const CString&, IXMLDOMDocument**) { return E_NOTIMPL; }
