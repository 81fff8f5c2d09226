#include "qsa/base/ByteSize.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/types/WideString.h"
#include "platform/types/WinFormat.h"
#include "qsa/base/UserLocaleScope.h"

namespace {

constexpr int kLargestUnit = 4;  // TB

// The unit that the two characters at text name: 1 for kilobytes up to 4 for terabytes, 0 for anything else.
int UnitPower(const char* text, const char* end) {
  if (end - text < 2) return 0;
  const auto upper = [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
  const char second = upper(text[1]);
  if (second != 'B' && second != 'O') return 0;
  switch (upper(text[0])) {
    case 'K':
      return 1;
    case 'M':
      return 2;
    case 'G':
      return 3;
    case 'T':
      return 4;
    default:
      return 0;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

INT64 ScaleWhole(INT64 value, int power) {
  for (int i = 0; i < power; ++i) {
    if (__builtin_mul_overflow(value, 1024, &value)) return 0;
  }
  return value;
}

INT64 ScaleFraction(float value, int power) {
  for (int i = 0; i < power; ++i) value *= 1024.0f;
  // Both bounds are exact in single precision; everything between them fits a 64-bit integer.
  if (!std::isfinite(value) || value >= 9223372036854775808.0f || value < -9223372036854775808.0f) return 0;
  return static_cast<INT64>(value);
}

// Sizes come from users and servers of any locale, so both notations are read: a dot that is the second character
// and has a comma behind it groups thousands ("1.024,5"); otherwise a dot is the decimal separator and commas group
// thousands ("1,024.5"); without a dot a comma is the decimal separator ("1,50").
void MakeSeparatorsPlain(CString& text) {
  const int dot = text.Find(u'.');
  if (dot == 1 && text.Find(u',', dot + 1) >= 0) {
    text.Remove(u'.');
    text.Replace(u',', u'.');
  } else if (dot >= 0) {
    text.Remove(u',');
  } else {
    text.Replace(u',', u'.');
  }
}

}  // namespace

CString FormatByteSize(const INT64& count) {
  double value = static_cast<double>(count) / 1024;
  int units = 0;
  float kept = 0;
  while (value > 1.0) {
    kept = static_cast<float>(value);
    ++units;
    value /= 1024;
  }
  if (units == 0) return CString(winfmt::Format(u"%d", static_cast<INT32>(count)));
  if (units > kLargestUnit) return CString();
  static const char* const kFormats[kLargestUnit] = {"%.0f KB", "%.2f MB", "%.2f GB", "%.2f TB"};
  const CUserLocaleScope userLocale;
  char text[64];
  std::snprintf(text, sizeof text, kFormats[units - 1], static_cast<double>(kept));
  return CString(Utf8ToUtf16(text));
}

INT64 ParseByteSize(CString& text) {
  if (text.IsEmpty()) return 0;
  MakeSeparatorsPlain(text);

  const std::string narrow = Utf16ToUtf8(text.GetString());
  const char* p = narrow.c_str();
  const char* const end = p + narrow.size();
  while (p < end && IsBlank(*p)) ++p;
  const bool negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  const char* const digits = p;
  while (p < end && *p >= '0' && *p <= '9') ++p;
  const char* const wholeEnd = p;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p >= '0' && *p <= '9') ++p;
  }
  if (p == digits || (p == digits + 1 && *digits == '.')) return 0;
  const char* unit = p;
  while (unit < end && IsBlank(*unit)) ++unit;
  const int power = UnitPower(unit, end);

  if (p == wholeEnd) {
    UINT64 whole = 0;
    if (std::from_chars(digits, wholeEnd, whole).ec != std::errc() || whole > static_cast<UINT64>(INT64_MAX)) return 0;
    const INT64 value = static_cast<INT64>(whole);
    return ScaleWhole(negative ? -value : value, power);
  }
  float fraction = 0;
  if (std::from_chars(digits, p, fraction).ec != std::errc()) return 0;
  return ScaleFraction(negative ? -fraction : fraction, power);
}
