#include "qsa/transport/XmlHelperText.h"

#include <cstring>
#include <string>

#include "platform/types/CodePage.h"

namespace {

// The most characters or bytes a conversion takes; longer texts give the failure result.
constexpr size_t kMaxConvertedChars = 0x3FFFFFFF;

std::u16string ToWide(UINT codePage, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kMaxConvertedChars) return {};
  const int length = static_cast<int>(bytes.size());
  const int needed = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string wide(static_cast<size_t>(needed), u'\0');
  const int done = MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), needed);
  wide.resize(done > 0 ? static_cast<size_t>(done) : 0);
  return wide;
}

std::string ToBytes(UINT codePage, std::u16string_view text) {
  if (text.empty() || text.size() > kMaxConvertedChars) return {};
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<size_t>(needed), '\0');
  const int done = WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), needed, nullptr, nullptr);
  bytes.resize(done > 0 ? static_cast<size_t>(done) : 0);
  return bytes;
}

std::u16string_view View(const CString& text) { return {text.GetString(), static_cast<size_t>(text.GetLength())}; }

CString Carried(const std::string& utf8) { return CString(ToWide(CP_ACP, utf8)); }

}  // namespace

CString BstrToCString(BSTR text) { return CString(BstrView(text)); }

CString DecodeUtf8String(const CString& text) {
  const std::u16string decoded = ToWide(CP_UTF8, ToBytes(CP_ACP, View(text)));
  return decoded.empty() ? text : CString(decoded);
}

CString EncodeUtf8String(const CString& text) { return Carried(ToBytes(CP_UTF8, View(text))); }

CString EncodeUtf8StringFromAnsi(LPCSTR text, int length) {
  if (text == nullptr) return CString();
  const size_t bytes = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
  return Carried(ToBytes(CP_UTF8, ToWide(CP_ACP, std::string_view(text, bytes))));
}
