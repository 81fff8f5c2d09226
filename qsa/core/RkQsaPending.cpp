// The central object's operations whose behaviour the component does not offer yet: each answers E_NOTIMPL and
// leaves every result it is given a place for empty, so a host can tell "not offered" from a result.
#include <cstring>

#include "qsa/core/RkQsa.h"

namespace {

HRESULT NotOffered() { return E_NOTIMPL; }

template <class T>
HRESULT NotOffered(T** result) {
  if (result != nullptr) *result = nullptr;
  return E_NOTIMPL;
}

HRESULT NotOfferedText(WCHAR* buffer, DWORD capacity) {
  if (buffer != nullptr && capacity > 0) buffer[0] = 0;
  return E_NOTIMPL;
}

template <class Record>
HRESULT NotOfferedRecord(Record* record) {
  if (record != nullptr) std::memset(static_cast<void*>(record), 0, sizeof(Record));
  return E_NOTIMPL;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::QSA_MusicShop_Open(IUnknown*, HWND, const RECT*, DWORD) { return NotOffered(); }
HRESULT STDMETHODCALLTYPE CRkQsa::QSA_MusicShop_Navigate(HWND, const TMusicShopSearchInfo*) { return NotOffered(); }

HRESULT STDMETHODCALLTYPE CRkQsa::IsOffline(const WCHAR*, void*, WORD) { return NotOffered(); }
HRESULT STDMETHODCALLTYPE CRkQsa::SetOffline(BYTE, void*, BYTE) { return NotOffered(); }
HRESULT STDMETHODCALLTYPE CRkQsa::UploadFile(const WCHAR*, const WCHAR*, IUnknown*, IStream** response, DWORD) {
  return NotOffered(response);
}
HRESULT STDMETHODCALLTYPE CRkQsa::DownloadFile(const WCHAR*, const WCHAR*, WCHAR* nameBuffer, DWORD bufferSize,
                                               IUnknown*, DWORD) {
  return NotOfferedText(nameBuffer, bufferSize / sizeof(WCHAR));
}
HRESULT STDMETHODCALLTYPE CRkQsa::ResetSettings(DWORD, DWORD) { return NotOffered(); }
