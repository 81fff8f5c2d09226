#include "qsa/base/VersionInfo.h"

#include <cstring>
#include <vector>

#include "platform/system/VersionInfo.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/FileHelpers.h"

namespace {

struct CountryCode {
  LANGID language;
  const char* code;
};

constexpr CountryCode kCountryCodes[] = {
    {0x0407, "D"}, {0x0409, "US"}, {0x0809, "UK"}, {0x040C, "F"},  {0x0413, "NL"},
    {0x0410, "I"}, {0x0411, "JP"}, {0x0415, "PL"}, {0x0C0A, "ES"}, {0x041D, "SKAN"},
};

// The version block of the module file (the host program's for an empty path); false when it has none.
bool ReadVersionBlock(const CString& modulePath, std::vector<BYTE>* block) {
  const CString file = modulePath.IsEmpty() ? GetHostExecutablePath() : modulePath;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &handle);
  if (size == 0) return false;
  block->assign(size, 0);
  return GetFileVersionInfoW(file, handle, size, block->data()) != FALSE;
}

// The language id and code page of the block's first translation.
bool FirstTranslation(const std::vector<BYTE>& block, LANGID* language, WORD* codePage) {
  LPVOID value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length) || length < sizeof(DWORD)) {
    return false;
  }
  DWORD translation = 0;
  std::memcpy(&translation, value, sizeof translation);
  *language = LOWORD(translation);
  *codePage = HIWORD(translation);
  return true;
}

}  // namespace

CString GetVersionInfoString(const CString& modulePath, const CString& valueName) {
  std::vector<BYTE> block;
  LANGID language = 0;
  WORD codePage = 0;
  if (valueName.IsEmpty() || !ReadVersionBlock(modulePath, &block) || !FirstTranslation(block, &language, &codePage)) {
    return CString();
  }
  CString query;
  query.Format(u"\\StringFileInfo\\%04x%04x\\%s", language, codePage, valueName);
  LPVOID value = nullptr;
  UINT length = 0;
  if (query.GetLength() > kMaxVersionQueryLength || !VerQueryValueW(block.data(), query, &value, &length)) {
    return CString();
  }
  const auto* text = static_cast<const WCHAR*>(value);
  return CString(text, static_cast<int>(wcsnlen(text, length)));
}

CString GetProductVersion(const CString& modulePath) {
  CString version = GetVersionInfoString(modulePath, CString(u"ProductVersion"));
  version.Remove(u' ');
  version.Replace(u',', u'.');
  return version;
}

CString GetProductName(const CString& modulePath) { return GetVersionInfoString(modulePath, CString(u"ProductName")); }

LANGID GetVersionInfoLanguage(const CString& modulePath) {
  std::vector<BYTE> block;
  LANGID language = 0;
  WORD codePage = 0;
  return ReadVersionBlock(modulePath, &block) && FirstTranslation(block, &language, &codePage) ? language : 0;
}

CStringA GetCountryCodeFromModule(const CString& modulePath) {
  const LANGID language = GetVersionInfoLanguage(modulePath);
  for (const CountryCode& row : kCountryCodes) {
    if (row.language == language) return CStringA(row.code);
  }
  return CStringA();
}
