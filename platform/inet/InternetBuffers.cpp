#include "platform/inet/InternetBuffers.h"

#include <cstring>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace platform::inet {

BOOL CopyStringOut(std::u16string_view text, LPVOID buffer, LPDWORD length, SizeUnit entry, SizeUnit success) {
  const size_t neededChars = text.size() + 1;
  const size_t capacityChars = entry == SizeUnit::kBytes ? *length / sizeof(WCHAR) : *length;
  if (buffer == nullptr || capacityChars < neededChars) {
    *length = static_cast<DWORD>(neededChars * sizeof(WCHAR));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  WCHAR* out = static_cast<WCHAR*>(buffer);
  std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
  out[text.size()] = u'\0';
  *length = static_cast<DWORD>(success == SizeUnit::kBytes ? text.size() * sizeof(WCHAR) : text.size());
  return TRUE;
}

BOOL CopyValueOut(const void* value, DWORD size, LPVOID buffer, LPDWORD length) {
  const DWORD capacity = *length;
  *length = size;
  if (buffer == nullptr || capacity < size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, value, size);
  return TRUE;
}

std::u16string_view WideArgument(LPCWSTR text, DWORD length) {
  if (text == nullptr) return {};
  if (length == static_cast<DWORD>(-1)) return std::u16string_view(text);
  const std::u16string_view view(text, length);
  return view.substr(0, view.find(u'\0'));
}

std::u16string_view HeaderArgument(LPCWSTR text, DWORD length) {
  if (text == nullptr) return {};
  if (length == static_cast<DWORD>(-1)) return std::u16string_view(text);
  std::u16string_view view(text, length);
  while (!view.empty() && view.back() == u'\0') view.remove_suffix(1);
  return view;
}

std::u16string WideOrEmpty(LPCWSTR text) { return text == nullptr ? std::u16string() : std::u16string(text); }

std::string WireFromWide(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const char16_t c : text) {
    if (c > 0xFF) return Utf16ToUtf8(text);
    bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

std::u16string WideFromWire(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char c : bytes) text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return text;
}

namespace {

char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  }
  return true;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAsciiChar(c);
  return lower;
}

}  // namespace platform::inet
