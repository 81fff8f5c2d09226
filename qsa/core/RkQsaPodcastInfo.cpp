// The languages the central object offers the host for podcasts: the rows of the component's language table by
// English name, by LCID and by upper-case language code.
#include <cstring>

#include "qsa/base/LanguageTable.h"
#include "qsa/core/RkQsa.h"

namespace {

constexpr HRESULT kBufferTooSmall = static_cast<HRESULT>(0xE1350000u);

// A whole text when the capacity holds it and its terminator; else as much as fits, terminated, and 0xE1350000.
HRESULT CopyText(const CString& text, WCHAR* buffer, DWORD capacity) {
  if (text.IsEmpty() || buffer == nullptr) return E_FAIL;
  const DWORD length = static_cast<DWORD>(text.GetLength());
  if (capacity >= length + 1) {
    std::memcpy(buffer, text.GetString(), (length + 1) * sizeof(WCHAR));
    return S_OK;
  }
  if (capacity > 0) {
    std::memcpy(buffer, text.GetString(), (capacity - 1) * sizeof(WCHAR));
    buffer[capacity - 1] = 0;
  }
  return kBufferTooSmall;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkQsa::GetLanguageName(DWORD index, WCHAR* buffer, DWORD capacity) {
  return CopyText(GetLanguageNameByIndex(index), buffer, capacity);
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetLanguageLcid(DWORD index, DWORD* lcid) {
  if (lcid == nullptr) return E_INVALIDARG;
  *lcid = 0;
  const CString code = GetLanguageCodeByIndex(index);
  LCID found = GetLcidForLanguageCode(code);
  if (found == 0 && code.GetLength() >= 1 && code.GetLength() <= 3) {
    CString doubled;
    doubled.Format(u"%s-%s", code.GetString(), code.GetString());
    found = GetLcidForLanguageCode(doubled);
  }
  *lcid = found;
  return found != 0 ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsa::GetLanguageCode(DWORD index, WCHAR* buffer, DWORD capacity) {
  DWORD lcid = 0;
  if (FAILED(GetLanguageLcid(index, &lcid))) return E_FAIL;
  return CopyText(GetLcidLanguagePart(lcid, FALSE), buffer, capacity);
}
