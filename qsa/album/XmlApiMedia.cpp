// The media operations of the album client: listing, details, deleting, moving and adding media items.
#include "qsa/album/RkXmlApi.h"

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetMediaCount(DWORD, DWORD*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetMediaInfo(DWORD, DWORD, TMediaInfo*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetMediaDetail(DWORD, TMediaInfo*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::DeleteMedia(DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::MoveMedia(DWORD, DWORD, DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CRkXmlApi::AddMediaToAlbum(DWORD, DWORD) { return E_NOTIMPL; }
