#include "platform/inet/UrlEscape.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types/HexDigit.h"
#include "platform/types/WideCrt.h"
#include "platform/types/WideString.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsUnreserved(WCHAR c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' ||
         c == u'_' || c == u'~';
}

// The characters a URL segment may not carry as they are, besides blanks and controls.
bool IsUnsafe(WCHAR c) { return c <= 0x20 || c == 0x7F || std::strchr("^&`{}|[]\"<>\\", static_cast<char>(c)); }

void AppendEscapedByte(std::u16string& out, unsigned char byte) {
  out.push_back(u'%');
  out.push_back(static_cast<WCHAR>(kHexDigits[byte >> 4]));
  out.push_back(static_cast<WCHAR>(kHexDigits[byte & 0x0F]));
}

// Where escaping starts in a full URL: behind "scheme://host/", or 0 when the text does not begin that way.
size_t ServerPartEnd(std::u16string_view url) {
  const auto isLetter = [](WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  const auto isSchemeChar = [&](WCHAR c) {
    return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
  };
  size_t i = 0;
  while (i < url.size() && (i == 0 ? isLetter(url[i]) : isSchemeChar(url[i]))) ++i;
  if (i == 0 || url.substr(i, 3) != u"://") return 0;
  const size_t slash = url.find_first_of(u"/?#", i + 3);
  if (slash == std::u16string_view::npos) return url.size();
  return url[slash] == u'/' ? slash + 1 : slash;
}

class Escaper {
 public:
  explicit Escaper(DWORD flags) : m_flags(flags) {}

  std::u16string Run(std::u16string_view url) const {
    size_t from = 0;
    size_t to = url.size();
    if ((m_flags & (URL_ESCAPE_ASCII_URI_COMPONENT | URL_ESCAPE_SEGMENT_ONLY)) == 0) {
      if ((m_flags & URL_ESCAPE_SPACES_ONLY) == 0) from = ServerPartEnd(url);
      const bool queryKept = (m_flags & URL_ESCAPE_SPACES_ONLY) == 0 || (m_flags & URL_DONT_ESCAPE_EXTRA_INFO) != 0;
      if (queryKept) to = std::min(to, url.find_first_of(u"?#", from));
    }
    std::u16string out(url.substr(0, from));
    for (size_t i = from; i < to; ++i) i += AppendOne(out, url, i, to);
    out.append(url.substr(to));
    return out;
  }

 private:
  bool NeedsEscape(WCHAR c) const {
    if (m_flags & URL_ESCAPE_ASCII_URI_COMPONENT) return !IsUnreserved(c);
    if (m_flags & URL_ESCAPE_SPACES_ONLY) return c == u' ';
    if (c == u'%') return (m_flags & URL_ESCAPE_PERCENT) != 0;
    if (c == u'/' || c == u'?' || c == u'#') return (m_flags & URL_ESCAPE_SEGMENT_ONLY) != 0;
    return IsUnsafe(c);
  }

  // Appends the escaped form of the character at i and answers how many further units it took (a surrogate pair).
  size_t AppendOne(std::u16string& out, std::u16string_view url, size_t i, size_t end) const {
    const WCHAR c = url[i];
    if (c < 0x80) {
      if (NeedsEscape(c)) {
        AppendEscapedByte(out, static_cast<unsigned char>(c));
      } else {
        out.push_back(c);
      }
      return 0;
    }
    if ((m_flags & URL_ESCAPE_AS_UTF8) == 0 || (m_flags & URL_ESCAPE_SPACES_ONLY) != 0) {
      out.push_back(c);
      return 0;
    }
    const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < end && url[i + 1] >= 0xDC00 && url[i + 1] <= 0xDFFF;
    const size_t units = pair ? 2 : 1;
    for (char byte : Utf16ToUtf8(url.substr(i, units))) AppendEscapedByte(out, static_cast<unsigned char>(byte));
    return units - 1;
  }

  DWORD m_flags;
};

bool IsEscapeAt(std::u16string_view url, size_t i) {
  return url[i] == u'%' && i + 2 < url.size() && HexDigitValue(url[i + 1]) >= 0 && HexDigitValue(url[i + 2]) >= 0;
}

// The length of the well-formed UTF-8 sequence that starts bytes, or 0 when none does.
size_t WellFormedUtf8Length(const std::vector<unsigned char>& bytes, size_t at) {
  const unsigned char lead = bytes[at];
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char b = bytes[at + k];
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// Decodes the run of escapes that starts at i as UTF-8 and answers where the run ends.
size_t AppendUtf8Run(std::u16string& out, std::u16string_view url, size_t i) {
  const size_t start = i;
  std::vector<unsigned char> bytes;
  while (i < url.size() && IsEscapeAt(url, i)) {
    bytes.push_back(static_cast<unsigned char>(HexDigitValue(url[i + 1]) * 16 + HexDigitValue(url[i + 2])));
    i += 3;
  }
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = WellFormedUtf8Length(bytes, at);
    if (length == 0) {
      out.append(url.substr(start + 3 * at, 3));
      ++at;
      continue;
    }
    out.append(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data() + at), length)));
    at += length;
  }
  return i;
}

std::u16string Unescape(std::u16string_view url, DWORD flags) {
  std::u16string out;
  out.reserve(url.size());
  size_t i = 0;
  while (i < url.size()) {
    const WCHAR c = url[i];
    if ((flags & URL_DONT_UNESCAPE_EXTRA_INFO) != 0 && (c == u'?' || c == u'#')) {
      out.append(url.substr(i));
      break;
    }
    if (!IsEscapeAt(url, i)) {
      out.push_back(c);
      ++i;
    } else if ((flags & URL_UNESCAPE_AS_UTF8) != 0) {
      i = AppendUtf8Run(out, url, i);
    } else {
      out.push_back(static_cast<WCHAR>(HexDigitValue(url[i + 1]) * 16 + HexDigitValue(url[i + 2])));
      i += 3;
    }
  }
  return out;
}

// Hands a result to the caller under the shell's buffer rules.
HRESULT CopyResult(const std::u16string& result, LPWSTR buffer, DWORD* count) {
  const size_t needed = result.size() + 1;
  if (needed > 0xFFFFFFFFu) return E_INVALIDARG;
  if (*count < needed) {
    *count = static_cast<DWORD>(needed);
    return E_POINTER;
  }
  std::memcpy(buffer, result.c_str(), needed * sizeof(WCHAR));
  *count = static_cast<DWORD>(result.size());
  return S_OK;
}

}  // namespace

HRESULT UrlEscapeW(LPCWSTR url, LPWSTR escaped, DWORD* escapedCount, DWORD flags) {
  if (url == nullptr || escapedCount == nullptr || (escaped == nullptr && *escapedCount != 0)) return E_INVALIDARG;
  return CopyResult(Escaper(flags).Run(std::u16string_view(url, wcslen(url))), escaped, escapedCount);
}

HRESULT UrlUnescapeW(LPWSTR url, LPWSTR unescaped, DWORD* unescapedCount, DWORD flags) {
  if (url == nullptr) return E_INVALIDARG;
  const std::u16string result = Unescape(std::u16string_view(url, wcslen(url)), flags);
  if (flags & URL_UNESCAPE_INPLACE) {
    // Unescaping never lengthens a text, so the result fits where the URL was.
    std::memcpy(url, result.c_str(), (result.size() + 1) * sizeof(WCHAR));
    return S_OK;
  }
  if (unescapedCount == nullptr || (unescaped == nullptr && *unescapedCount != 0)) return E_INVALIDARG;
  return CopyResult(result, unescaped, unescapedCount);
}
