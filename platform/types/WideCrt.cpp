#include "platform/types/WideCrt.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <limits>
#include <string>

namespace {

// The thread locale works on wchar_t (UTF-32 here); a UTF-16 unit is one character of the basic plane, and a
// surrogate half has no case or class, so it passes through unchanged.
bool IsSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDFFF; }

WCHAR MapCase(WCHAR c, wint_t (*map)(wint_t)) {
  if (IsSurrogate(c)) return c;
  const wint_t mapped = map(static_cast<wint_t>(c));
  return mapped <= 0xFFFF ? static_cast<WCHAR>(mapped) : c;
}

bool Classify(WCHAR c, int (*test)(wint_t)) { return !IsSurrogate(c) && test(static_cast<wint_t>(c)) != 0; }

wint_t LowerOf(wint_t c) { return ::towlower(c); }
wint_t UpperOf(wint_t c) { return ::towupper(c); }

std::wstring ToWchar(const WCHAR* s) {
  std::wstring out;
  for (; *s; ++s) out.push_back(static_cast<wchar_t>(*s));
  return out;
}

int DigitValue(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

// The digits part of the CRT's integer conversions: magnitude with overflow flag, sign, and the end of the number.
struct ParsedInteger {
  unsigned long long magnitude = 0;
  bool negative = false;
  bool overflow = false;
  const WCHAR* end = nullptr;
};

ParsedInteger ParseInteger(const WCHAR* s, int base, unsigned long long limit) {
  ParsedInteger result;
  result.end = s;
  if (base < 0 || base == 1 || base > 36) {
    errno = EINVAL;
    return result;
  }
  const WCHAR* p = s;
  while (iswspace(*p)) ++p;
  if (*p == u'-' || *p == u'+') result.negative = *p++ == u'-';
  if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') && DigitValue(p[2]) < 16) {
    p += 2;
    base = 16;
  } else if (base == 0) {
    base = p[0] == u'0' ? 8 : 10;
  }
  const WCHAR* digits = p;
  for (; DigitValue(*p) < base; ++p) {
    const unsigned d = static_cast<unsigned>(DigitValue(*p));
    if (result.magnitude > (limit - d) / static_cast<unsigned>(base)) result.overflow = true;
    if (!result.overflow) result.magnitude = result.magnitude * static_cast<unsigned>(base) + d;
  }
  if (p != digits) result.end = p;
  return result;
}

template <class T>
T ToSigned(const WCHAR* s, WCHAR** end, int base) {
  constexpr unsigned long long kMax = static_cast<unsigned long long>(std::numeric_limits<T>::max());
  const ParsedInteger parsed = ParseInteger(s, base, kMax + 1);
  if (end) *end = const_cast<WCHAR*>(parsed.end);
  if (parsed.overflow || (!parsed.negative && parsed.magnitude > kMax)) {
    errno = ERANGE;
    return parsed.negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  }
  if (parsed.negative) return static_cast<T>(0 - parsed.magnitude);
  return static_cast<T>(parsed.magnitude);
}

template <class T>
T ToUnsigned(const WCHAR* s, WCHAR** end, int base) {
  const ParsedInteger parsed = ParseInteger(s, base, std::numeric_limits<T>::max());
  if (end) *end = const_cast<WCHAR*>(parsed.end);
  if (parsed.overflow) {
    errno = ERANGE;
    return std::numeric_limits<T>::max();
  }
  const T value = static_cast<T>(parsed.magnitude);
  return parsed.negative ? static_cast<T>(0 - value) : value;
}

}  // namespace

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p) ++p;
  return static_cast<size_t>(p - s);
}

size_t wcsnlen(const WCHAR* s, size_t maxCount) {
  size_t n = 0;
  while (n < maxCount && s[n]) ++n;
  return n;
}

int wcscmp(const WCHAR* a, const WCHAR* b) { return wcsncmp(a, b, std::numeric_limits<size_t>::max()); }

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) break;
  }
  return 0;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    if (*s == c) return s;
    if (!*s) return nullptr;
  }
}
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return found;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(static_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find) {
  const size_t n = wcslen(find);
  for (; *s; ++s)
    if (wcsncmp(s, find, n) == 0) return s;
  return n == 0 ? s : nullptr;
}
WCHAR* wcsstr(WCHAR* s, const WCHAR* find) { return const_cast<WCHAR*>(wcsstr(static_cast<const WCHAR*>(s), find)); }

const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set) {
  s += wcscspn(s, set);
  return *s ? s : nullptr;
}
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set) { return const_cast<WCHAR*>(wcspbrk(static_cast<const WCHAR*>(s), set)); }

size_t wcsspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  while (s[n] && wcschr(set, s[n])) ++n;
  return n;
}

size_t wcscspn(const WCHAR* s, const WCHAR* set) {
  size_t n = 0;
  while (s[n] && !wcschr(set, s[n])) ++n;
  return n;
}

WCHAR* wcscpy(WCHAR* dest, const WCHAR* src) {
  std::memmove(dest, src, (wcslen(src) + 1) * sizeof(WCHAR));
  return dest;
}

WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count) {
  const size_t n = wcsnlen(src, count);
  std::memmove(dest, src, n * sizeof(WCHAR));
  for (size_t i = n; i < count; ++i) dest[i] = 0;
  return dest;
}

WCHAR* wcscat(WCHAR* dest, const WCHAR* src) {
  wcscpy(dest + wcslen(dest), src);
  return dest;
}

WCHAR* wcsncat(WCHAR* dest, const WCHAR* src, size_t count) {
  WCHAR* end = dest + wcslen(dest);
  const size_t n = wcsnlen(src, count);
  std::memmove(end, src, n * sizeof(WCHAR));
  end[n] = 0;
  return dest;
}

int wcscpy_s(WCHAR* dest, size_t destCount, const WCHAR* src) {
  if (!dest || destCount == 0) return EINVAL;
  dest[0] = 0;
  if (!src) return EINVAL;
  const size_t n = wcsnlen(src, destCount);
  if (n == destCount) return ERANGE;
  std::memcpy(dest, src, (n + 1) * sizeof(WCHAR));
  return 0;
}

int wcsncpy_s(WCHAR* dest, size_t destCount, const WCHAR* src, size_t count) {
  if (!dest || destCount == 0) return EINVAL;
  dest[0] = 0;
  if (!src) return count == 0 ? 0 : EINVAL;
  size_t n = wcsnlen(src, count);
  int result = 0;
  if (n >= destCount) {
    if (count != _TRUNCATE) return ERANGE;
    n = destCount - 1;
    result = STRUNCATE;
  }
  std::memcpy(dest, src, n * sizeof(WCHAR));
  dest[n] = 0;
  return result;
}

int wcscat_s(WCHAR* dest, size_t destCount, const WCHAR* src) {
  if (!dest || destCount == 0) return EINVAL;
  const size_t used = wcsnlen(dest, destCount);
  if (!src || used == destCount) {
    dest[0] = 0;
    return EINVAL;
  }
  const int result = wcscpy_s(dest + used, destCount - used, src);
  if (result != 0) dest[0] = 0;
  return result;
}

WCHAR* _wcsdup(const WCHAR* s) {
  if (!s) return nullptr;
  const size_t bytes = (wcslen(s) + 1) * sizeof(WCHAR);
  void* copy = std::malloc(bytes);
  if (copy) std::memcpy(copy, s, bytes);
  return static_cast<WCHAR*>(copy);
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) { return _wcsnicmp(a, b, std::numeric_limits<size_t>::max()); }

int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const WCHAR ca = towlower(a[i]);
    const WCHAR cb = towlower(b[i]);
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (!ca) break;
  }
  return 0;
}

int wcscoll(const WCHAR* a, const WCHAR* b) { return ::wcscoll(ToWchar(a).c_str(), ToWchar(b).c_str()); }

int _wcsicoll(const WCHAR* a, const WCHAR* b) {
  std::wstring la = ToWchar(a);
  std::wstring lb = ToWchar(b);
  for (wchar_t& c : la) c = static_cast<wchar_t>(::towlower(static_cast<wint_t>(c)));
  for (wchar_t& c : lb) c = static_cast<wchar_t>(::towlower(static_cast<wint_t>(c)));
  return ::wcscoll(la.c_str(), lb.c_str());
}

WCHAR* _wcslwr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = towlower(*p);
  return s;
}

WCHAR* _wcsupr(WCHAR* s) {
  for (WCHAR* p = s; *p; ++p) *p = towupper(*p);
  return s;
}

LONG wcstol(const WCHAR* s, WCHAR** end, int base) { return ToSigned<LONG>(s, end, base); }
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base) { return ToUnsigned<ULONG>(s, end, base); }
INT64 _wcstoi64(const WCHAR* s, WCHAR** end, int base) { return ToSigned<INT64>(s, end, base); }
UINT64 _wcstoui64(const WCHAR* s, WCHAR** end, int base) { return ToUnsigned<UINT64>(s, end, base); }

double wcstod(const WCHAR* s, WCHAR** end) {
  // Every character of a number is ASCII (the locale's decimal point included), so the ASCII prefix is handed to
  // strtod, which follows the thread locale; each ASCII unit is one byte, so the end maps back one to one.
  const WCHAR* p = s;
  while (iswspace(*p)) ++p;
  std::string ascii;
  for (const WCHAR* q = p; *q && *q < 0x80; ++q) ascii.push_back(static_cast<char>(*q));
  char* narrowEnd = nullptr;
  const double value = std::strtod(ascii.c_str(), &narrowEnd);
  const size_t used = static_cast<size_t>(narrowEnd - ascii.c_str());
  if (end) *end = const_cast<WCHAR*>(used == 0 ? s : p + used);
  return value;
}

int _wtoi(const WCHAR* s) { return static_cast<int>(wcstol(s, nullptr, 10)); }
LONG _wtol(const WCHAR* s) { return wcstol(s, nullptr, 10); }
INT64 _wtoi64(const WCHAR* s) { return _wcstoi64(s, nullptr, 10); }
double _wtof(const WCHAR* s) { return wcstod(s, nullptr); }

WCHAR towlower(WCHAR c) { return MapCase(c, LowerOf); }
WCHAR towupper(WCHAR c) { return MapCase(c, UpperOf); }
bool iswspace(WCHAR c) { return Classify(c, ::iswspace); }
bool iswdigit(WCHAR c) { return Classify(c, ::iswdigit); }
bool iswalpha(WCHAR c) { return Classify(c, ::iswalpha); }
bool iswalnum(WCHAR c) { return Classify(c, ::iswalnum); }
bool iswupper(WCHAR c) { return Classify(c, ::iswupper); }
bool iswlower(WCHAR c) { return Classify(c, ::iswlower); }
bool iswxdigit(WCHAR c) { return Classify(c, ::iswxdigit); }
