#include "platform/types/WideString.h"

#include <clocale>
#include <cwctype>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The Unicode case tables of the C.UTF-8 locale, independent of the thread's locale, for the functions that
// Windows defines by Unicode rather than by the C runtime's locale. Without that locale only ASCII changes case.
class UnicodeCaseTable {
 public:
  UnicodeCaseTable() : m_locale(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {}
  ~UnicodeCaseTable() {
    if (m_locale) freelocale(m_locale);
  }
  UnicodeCaseTable(const UnicodeCaseTable&) = delete;
  UnicodeCaseTable& operator=(const UnicodeCaseTable&) = delete;

  WCHAR Upper(WCHAR c) const {
    if (!m_locale) return c >= u'a' && c <= u'z' ? static_cast<WCHAR>(c - 0x20) : c;
    return Fit(c, towupper_l(static_cast<wint_t>(c), m_locale));
  }
  WCHAR Lower(WCHAR c) const {
    if (!m_locale) return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 0x20) : c;
    return Fit(c, towlower_l(static_cast<wint_t>(c), m_locale));
  }

 private:
  static WCHAR Fit(WCHAR original, wint_t mapped) {
    const bool surrogate = original >= 0xD800 && original <= 0xDFFF;
    return surrogate || mapped > 0xFFFF ? original : static_cast<WCHAR>(mapped);
  }
  locale_t m_locale;
};

const UnicodeCaseTable& CaseTable() {
  static const UnicodeCaseTable table;
  return table;
}

bool IsSingleCharacter(LPCWSTR s) { return (reinterpret_cast<ULONG_PTR>(s) >> 16) == 0; }

template <class Map>
LPWSTR MapString(LPWSTR s, Map map) {
  if (!s) return nullptr;
  if (IsSingleCharacter(s)) {
    const WCHAR c = map(static_cast<WCHAR>(reinterpret_cast<ULONG_PTR>(s)));
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c));
  }
  for (LPWSTR p = s; *p; ++p) *p = map(*p);
  return s;
}

template <class Map>
DWORD MapBuffer(LPWSTR s, DWORD length, Map map) {
  if (!s) return 0;
  for (DWORD i = 0; i < length; ++i) s[i] = map(s[i]);
  return length;
}

WCHAR UpperOf(WCHAR c) { return CaseTable().Upper(c); }
WCHAR LowerOf(WCHAR c) { return CaseTable().Lower(c); }

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

template <class Fold>
int Compare(LPCWSTR a, LPCWSTR b, Fold fold) {
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  for (;; ++a, ++b) {
    const WCHAR ca = fold(*a);
    const WCHAR cb = fold(*b);
    if (ca != cb || !ca) return Sign(static_cast<int>(ca) - static_cast<int>(cb));
  }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes one scalar value at text[pos] and advances pos. An ill-formed sequence yields U+FFFD and advances past
// its maximal well-formed prefix only, so the byte that broke it starts the next character.
char32_t DecodeUtf8(std::string_view text, size_t& pos, bool& ill) {
  const unsigned char lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  int more = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ill = true;
    return kReplacement;
  }
  for (int i = 0; i < more; ++i) {
    const unsigned char b = pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
    const bool fits = i == 0 ? (b >= low && b <= high) : IsContinuation(b);
    if (pos >= text.size() || !fits) {
      ill = true;
      return kReplacement;
    }
    cp = (cp << 6) | (b & 0x3F);
    ++pos;
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

int lstrlenW(LPCWSTR s) {
  if (!s) return 0;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

LPWSTR lstrcpyW(LPWSTR dest, LPCWSTR src) {
  if (!dest || !src) return nullptr;
  LPWSTR d = dest;
  while ((*d++ = *src++) != 0) {
  }
  return dest;
}

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int maxLength) {
  if (!dest || !src) return nullptr;
  if (maxLength <= 0) return dest;
  int i = 0;
  for (; i < maxLength - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

LPWSTR lstrcatW(LPWSTR dest, LPCWSTR src) {
  if (!dest || !src) return nullptr;
  lstrcpyW(dest + lstrlenW(dest), src);
  return dest;
}

int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  return Compare(a, b, [](WCHAR c) { return c; });
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, UpperOf); }

LPWSTR CharUpperW(LPWSTR s) { return MapString(s, UpperOf); }
LPWSTR CharLowerW(LPWSTR s) { return MapString(s, LowerOf); }
DWORD CharUpperBuffW(LPWSTR s, DWORD length) { return MapBuffer(s, length, UpperOf); }
DWORD CharLowerBuffW(LPWSTR s, DWORD length) { return MapBuffer(s, length, LowerOf); }

LPWSTR CharNextW(LPCWSTR s) {
  if (!*s) return const_cast<LPWSTR>(s);
  const bool pair = s[0] >= 0xD800 && s[0] <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF;
  return const_cast<LPWSTR>(s + (pair ? 2 : 1));
}

std::string Utf16ToLittleEndian(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xff));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string Utf16FromLittleEndian(std::string_view bytes) {
  std::u16string text((bytes.size() + 1) / 2, u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    text[i / 2] |= static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << (i % 2 * 8));
  }
  return text;
}

std::string Utf16ToUtf8(std::u16string_view text) { return Utf16ToUtf8(text, nullptr); }
std::u16string Utf8ToUtf16(std::string_view text) { return Utf8ToUtf16(text, nullptr); }

std::string Utf16ToUtf8(std::u16string_view text, bool* replaced) {
  std::string out;
  out.reserve(text.size());
  bool ill = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
      ill = true;
    }
    AppendUtf8(out, cp);
  }
  if (replaced) *replaced = ill;
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text, bool* replaced) {
  std::u16string out;
  out.reserve(text.size());
  bool ill = false;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t cp = DecodeUtf8(text, pos, ill);
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  if (replaced) *replaced = ill;
  return out;
}
