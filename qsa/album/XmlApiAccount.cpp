// The account operations of the album client: user website, used limits, website information, HTML export code
// and the album manager page.
#include "qsa/album/RkXmlApi.h"

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetUserDetail(WCHAR*, DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetUsedLimits(TUsedLimits*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetWebsiteInfo(TWebsiteInfo*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::SetWebsiteInfo(const TWebsiteInfo*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetHtmlExportCode(DWORD, WCHAR*, DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::ShowAlbumManager() { return E_NOTIMPL; }
