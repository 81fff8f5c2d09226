#include "platform/types/WinFormat.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/types/CodePage.h"

namespace winfmt {

namespace {

using Kind = FormatArg::Kind;

// Widths and precisions beyond this are cut to it, so a stray "*" argument cannot ask for gigabytes.
constexpr int kMaxFieldWidth = 1 << 16;
constexpr char kNullText[] = "(null)";

enum class Size { Default, Char, Short, Long, LongLong, Int32, Pointer, Wide, LongDouble };

// One conversion: "%" flags width precision size letter.
struct Spec {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool zero = false;
  bool alt = false;
  int width = 0;
  int precision = -1;
  Size size = Size::Default;
};

int IntBytes(Size size) {
  switch (size) {
    case Size::Char:
      return 1;
    case Size::Short:
      return 2;
    case Size::LongLong:
    case Size::Pointer:
      return 8;
    default:
      return 4;
  }
}

int Clamp(long long v) { return v > kMaxFieldWidth ? kMaxFieldWidth : static_cast<int>(v); }

// What the output is reserved for per conversion, beyond the format's own length: most items are short numbers
// and names, and a longer one grows the text as usual.
constexpr size_t kItemGuess = 16;

// Digits of value in base 8, 10 or 16, written backwards so that they end at end; answers the first digit. Each
// base has its own loop so that the division is by a constant (a multiplication or a shift), not a divide.
char* ToDigits(unsigned long long value, unsigned base, bool upper, char* end) {
  if (base == 10) {
    do {
      *--end = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    return end;
  }
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const unsigned shift = base == 16 ? 4 : 3;
  do {
    *--end = digits[value & (base - 1)];
    value >>= shift;
  } while (value);
  return end;
}

// Calls use(text, length) with value printed by snprintf with the one-conversion format cformat.
template <class Use>
void WithPrintf(const char* cformat, double value, Use use) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, cformat, value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof small) return use(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), cformat, value);
  use(big.data(), static_cast<size_t>(n));
}

// Appends the decimal digits of value to text.
char* AppendNumber(char* text, int value) {
  char buffer[12];
  char* const end = buffer + sizeof buffer;
  for (char* digit = ToDigits(static_cast<unsigned>(value), 10, false, end); digit != end;) *text++ = *digit++;
  return text;
}

// The printf conversion text for a floating spec, e.g. "%-08.3f"; kCFormatSize holds the longest.
constexpr size_t kCFormatSize = 32;
void CFormat(const Spec& spec, char letter, char (&f)[kCFormatSize]) {
  char* p = f;
  *p++ = '%';
  if (spec.left) *p++ = '-';
  if (spec.plus) *p++ = '+';
  if (spec.blank) *p++ = ' ';
  if (spec.zero) *p++ = '0';
  if (spec.alt) *p++ = '#';
  if (spec.width > 0) p = AppendNumber(p, spec.width);
  if (spec.precision >= 0) {
    *p++ = '.';
    p = AppendNumber(p, spec.precision);
  }
  *p++ = letter;
  *p = 0;
}

template <class T>
size_t BoundedLength(const T* s, int precision) {
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n]) ++n;
  return n;
}

int CodeUnits(size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Text of the other width arrives through the ANSI code page, as on Windows; each conversion writes at most n code
// units into out and answers how many it wrote.
template <class C>
size_t FromNarrow(const char* s, size_t n, C* out) {
  if constexpr (std::is_same_v<C, char>) {
    std::memcpy(out, s, n);
    return n;
  } else {
    return n ? static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, s, CodeUnits(n), out, CodeUnits(n))) : 0;
  }
}

template <class C>
size_t FromWide(const char16_t* s, size_t n, C* out) {
  if constexpr (std::is_same_v<C, char16_t>) {
    std::memcpy(out, s, n * sizeof(char16_t));
    return n;
  } else {
    return n ? static_cast<size_t>(
                   WideCharToMultiByte(CP_ACP, 0, s, CodeUnits(n), out, CodeUnits(n), nullptr, nullptr))
             : 0;
  }
}

template <class C>
class Engine {
 public:
  Engine(const C* format, FormatArgSource& args, std::basic_string<C>& out) : m_p(format), m_args(args), m_out(out) {}

  void Run() {
    m_out.reserve(m_out.size() + Estimate());
    while (*m_p) {
      const C* literal = m_p;
      while (*m_p && *m_p != C('%')) ++m_p;
      m_out.append(literal, static_cast<size_t>(m_p - literal));
      if (!*m_p) break;
      ++m_p;
      Spec spec;
      if (!ParseSpec(spec)) break;
      Convert(spec, *m_p++);
    }
  }

 private:
  static constexpr bool kWide = std::is_same_v<C, char16_t>;

  // The format's length and a guess for each of its conversions.
  size_t Estimate() const {
    size_t length = 0;
    size_t conversions = 0;
    for (; m_p[length]; ++length) conversions += m_p[length] == C('%');
    return length + conversions * kItemGuess;
  }

  int CountArgument() {
    const FormatArg a = m_args.Next({Kind::Signed, 4});
    if (a.kind == Kind::Signed) return a.s < INT_MIN ? INT_MIN : a.s > INT_MAX ? INT_MAX : static_cast<int>(a.s);
    if (a.kind == Kind::Unsigned) return a.u > INT_MAX ? INT_MAX : static_cast<int>(a.u);
    return 0;
  }

  int Digits() {
    int v = 0;
    for (; *m_p >= C('0') && *m_p <= C('9'); ++m_p) v = Clamp(v * 10LL + (*m_p - C('0')));
    return v;
  }

  bool Next(C c) {
    if (*m_p != c) return false;
    ++m_p;
    return true;
  }

  // Reads everything between "%" and the conversion letter; false when the format ends first.
  bool ParseSpec(Spec& spec) {
    for (;; ++m_p) {
      if (*m_p == C('-'))
        spec.left = true;
      else if (*m_p == C('+'))
        spec.plus = true;
      else if (*m_p == C(' '))
        spec.blank = true;
      else if (*m_p == C('0'))
        spec.zero = true;
      else if (*m_p == C('#'))
        spec.alt = true;
      else
        break;
    }
    if (Next(C('*'))) {
      const long long w = CountArgument();
      spec.left = spec.left || w < 0;
      spec.width = Clamp(w < 0 ? -w : w);
    } else {
      spec.width = Digits();
    }
    if (Next(C('.'))) {
      spec.precision = Next(C('*')) ? CountArgument() : Digits();
      spec.precision = spec.precision < 0 ? -1 : Clamp(spec.precision);
    }
    ParseSize(spec);
    return *m_p != 0;
  }

  void ParseSize(Spec& spec) {
    if (Next(C('h')))
      spec.size = Next(C('h')) ? Size::Char : Size::Short;
    else if (Next(C('l')))
      spec.size = Next(C('l')) ? Size::LongLong : Size::Long;
    else if (Next(C('L')))
      spec.size = Size::LongDouble;
    else if (Next(C('w')))
      spec.size = Size::Wide;
    else if (Next(C('j')) || Next(C('z')) || Next(C('t')))
      spec.size = Size::Pointer;
    else if (Next(C('I'))) {
      if (m_p[0] == C('6') && m_p[1] == C('4')) {
        spec.size = Size::LongLong;
        m_p += 2;
      } else if (m_p[0] == C('3') && m_p[1] == C('2')) {
        spec.size = Size::Int32;
        m_p += 2;
      } else {
        spec.size = Size::Pointer;
      }
    }
  }

  void Convert(const Spec& spec, C letter) {
    switch (letter) {
      case C('d'):
      case C('i'):
        return Integer(spec, true, static_cast<char>(letter));
      case C('u'):
      case C('o'):
      case C('x'):
      case C('X'):
        return Integer(spec, false, static_cast<char>(letter));
      case C('e'):
      case C('E'):
      case C('f'):
      case C('F'):
      case C('g'):
      case C('G'):
      case C('a'):
      case C('A'):
        return Floating(spec, static_cast<char>(letter));
      case C('c'):
      case C('C'):
        return Character(spec, WantsWide(spec, letter == C('c')));
      case C('s'):
      case C('S'):
        return String(spec, WantsWide(spec, letter == C('s')));
      case C('p'):
        return Pointer(spec);
      case C('n'):
        // Writing through an argument is refused; its argument is still taken so the rest stay in step.
        m_args.Next({Kind::Pointer, 8});
        return;
      default:
        m_out.push_back(letter);
    }
  }

  // Lower-case s and c take the format's own width, upper-case the other one; h, l and w say it outright.
  static bool WantsWide(const Spec& spec, bool lowerCase) {
    if (spec.size == Size::Short) return false;
    if (spec.size == Size::Long || spec.size == Size::Wide || spec.size == Size::LongLong) return true;
    return lowerCase == kWide;
  }

  void Integer(const Spec& spec, bool isSigned, char letter) {
    const int bytes = IntBytes(spec.size);
    FormatArg a = m_args.Next({isSigned ? Kind::Signed : Kind::Unsigned, bytes});
    if (a.kind == Kind::None) return;
    if (a.kind == Kind::Double) return OwnKind(spec, a);
    // A pointer has no number type of its own, so its bits are read at the conversion's size, as Windows reads them;
    // "h" and "hh" cut a typed number to that size too.
    if (IsAddress(a.kind))
      a = Bits(AddressOf(a), bytes, isSigned);
    else if (spec.size == Size::Short || spec.size == Size::Char)
      a = Bits(a.u, bytes, isSigned);
    if (isSigned && (a.kind == Kind::Signed || a.u <= LLONG_MAX)) {
      const bool negative = a.s < 0;
      return WriteInteger(spec, negative, negative ? 0 - a.u : a.u, 'd', true);
    }
    // A signed conversion of an unsigned number beyond the signed range prints it as unsigned, sign flags unused.
    const unsigned long long u = a.kind == Kind::Signed ? TwosComplement(a.s, bytes) : a.u;
    WriteInteger(spec, false, u, isSigned ? 'u' : letter, false);
  }

  // One integer conversion as printf makes it: [spaces][sign or 0x][zeros][digits][spaces]. A precision gives the
  // least number of digits (none for zero at precision 0) and turns the "0" flag off, "-" outweighs "0", "+"
  // outweighs " ", "#" puts 0x before a nonzero hexadecimal number and makes an octal one begin with a zero.
  void WriteInteger(const Spec& spec, bool negative, unsigned long long magnitude, char letter, bool signedConversion) {
    const unsigned base = letter == 'o' ? 8 : letter == 'x' || letter == 'X' ? 16 : 10;
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    const char* first = spec.precision == 0 && magnitude == 0 ? end : ToDigits(magnitude, base, letter == 'X', end);
    const size_t digits = static_cast<size_t>(end - first);
    size_t zeros = spec.precision > 0 && static_cast<size_t>(spec.precision) > digits ? spec.precision - digits : 0;
    if (spec.alt && base == 8 && zeros == 0 && (digits == 0 || *first != '0')) zeros = 1;
    char prefix[2];
    size_t prefixLength = 0;
    if (negative)
      prefix[prefixLength++] = '-';
    else if (signedConversion && spec.plus)
      prefix[prefixLength++] = '+';
    else if (signedConversion && spec.blank)
      prefix[prefixLength++] = ' ';
    if (spec.alt && base == 16 && magnitude != 0) {
      prefix[prefixLength++] = '0';
      prefix[prefixLength++] = letter;
    }
    const size_t body = prefixLength + zeros + digits;
    size_t fill = static_cast<size_t>(spec.width) > body ? spec.width - body : 0;
    if (spec.zero && !spec.left && spec.precision < 0) {
      zeros += fill;
      fill = 0;
    }
    if (!spec.left) m_out.append(fill, C(' '));
    AppendAscii(prefix, prefixLength);
    m_out.append(zeros, C('0'));
    AppendAscii(first, digits);
    if (spec.left) m_out.append(fill, C(' '));
  }

  void AppendAscii(const char* text, size_t n) {
    const size_t at = m_out.size();
    m_out.resize(at + n);
    C* out = m_out.data() + at;
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<C>(text[i]);
  }

  static bool IsAddress(Kind kind) {
    return kind == Kind::Pointer || kind == Kind::WideString || kind == Kind::NarrowString;
  }

  // The low bytes of value as a number of that size, sign-extended when the conversion is signed.
  static FormatArg Bits(unsigned long long value, int bytes, bool isSigned) {
    FormatArg a;
    const int unused = 64 - bytes * 8;
    if (isSigned) {
      a.kind = Kind::Signed;
      a.s = static_cast<long long>(value << unused) >> unused;
    } else {
      a.kind = Kind::Unsigned;
      a.u = (value << unused) >> unused;
    }
    return a;
  }

  // A negative typed value under an unsigned conversion shows the bits of the conversion's size when it fits it.
  static unsigned long long TwosComplement(long long s, int bytes) {
    if (s >= 0 || bytes >= 8 || s < -(1LL << (bytes * 8 - 1))) return static_cast<unsigned long long>(s);
    return static_cast<unsigned long long>(s) & ((1ULL << (bytes * 8)) - 1);
  }

  void Floating(const Spec& spec, char letter) {
    const FormatArg a = m_args.Next({Kind::Double, 8});
    double d = 0;
    if (a.kind == Kind::None) return;
    if (a.kind == Kind::Double) {
      d = a.d;
    } else if (a.kind == Kind::Signed) {
      d = static_cast<double>(a.s);
    } else if (a.kind == Kind::Unsigned) {
      d = static_cast<double>(a.u);
    } else {
      // A pointer's bits, read as the double Windows would find in its argument slot.
      const unsigned long long bits = AddressOf(a);
      std::memcpy(&d, &bits, sizeof d);
    }
    char cformat[kCFormatSize];
    CFormat(spec, letter, cformat);
    WithPrintf(cformat, d, [this](const char* text, size_t n) { AppendAscii(text, n); });
  }

  void Character(const Spec& spec, bool wide) {
    const FormatArg a = m_args.Next({Kind::Signed, 4});
    if (a.kind == Kind::None) return;
    if (a.kind == Kind::Double) return OwnKind(spec, a);
    // A pointer gives the character of its low bits, as Windows reads it; it is never followed.
    const unsigned long long code = IsAddress(a.kind) ? AddressOf(a) : a.u;
    if (wide) {
      const char16_t c = static_cast<char16_t>(code & 0xFFFF);
      return PadConverted(spec, 1, [&](C* out) { return FromWide(&c, 1, out); });
    }
    const char c = static_cast<char>(code & 0xFF);
    PadConverted(spec, 1, [&](C* out) { return FromNarrow(&c, 1, out); });
  }

  void String(const Spec& spec, bool wide) {
    const FormatArg a = m_args.Next({wide ? Kind::WideString : Kind::NarrowString, 8});
    const bool null = (a.kind == Kind::WideString && !a.ws) || (a.kind == Kind::NarrowString && !a.ns) ||
                      (a.kind == Kind::Pointer && !a.p);
    if (null) return Narrow(spec, kNullText);
    if (a.kind == Kind::WideString) {
      const size_t n = BoundedLength(a.ws, spec.precision);
      if constexpr (kWide) return PadText(spec, a.ws, n);
      return PadConverted(spec, n, [&](C* out) { return FromWide(a.ws, n, out); });
    }
    if (a.kind == Kind::NarrowString) return Narrow(spec, a.ns);
    // Windows would follow a number or an untyped pointer as if it were text, which crashes or shows stray memory;
    // here such an argument is never followed and is shown by its own type (a number as its value, a pointer as %p).
    if (a.kind != Kind::None) OwnKind(spec, a);
  }

  void Narrow(const Spec& spec, const char* text) {
    const size_t n = BoundedLength(text, spec.precision);
    if constexpr (!kWide) return PadText(spec, text, n);
    PadConverted(spec, n, [&](C* out) { return FromNarrow(text, n, out); });
  }

  void Pointer(const Spec& spec) {
    const FormatArg a = m_args.Next({Kind::Pointer, 8});
    if (a.kind == Kind::None) return;
    if (a.kind == Kind::Double) return OwnKind(spec, a);
    WriteAddress(spec, AddressOf(a));
  }

  // An address as 16 upper-case hexadecimal digits, in the field's width with spaces.
  void WriteAddress(const Spec& spec, unsigned long long address) {
    WriteInteger(SpacedField(spec, 16), false, address, 'X', false);
  }

  // Only the width and side of spec, with this precision.
  static Spec SpacedField(const Spec& spec, int precision) {
    Spec field;
    field.left = spec.left;
    field.width = spec.width;
    field.precision = precision;
    return field;
  }

  static unsigned long long AddressOf(const FormatArg& a) {
    switch (a.kind) {
      case Kind::Pointer:
        return reinterpret_cast<uintptr_t>(a.p);
      case Kind::WideString:
        return reinterpret_cast<uintptr_t>(a.ws);
      case Kind::NarrowString:
        return reinterpret_cast<uintptr_t>(a.ns);
      default:
        return a.u;
    }
  }

  // A typed argument that does not suit its conversion is shown by its own type, in the field's width; a pointer,
  // text or not, shows its address and is never followed.
  void OwnKind(const Spec& spec, const FormatArg& a) {
    switch (a.kind) {
      case Kind::Signed:
        return WriteInteger(SpacedField(spec, -1), a.s < 0, a.s < 0 ? 0 - a.u : a.u, 'd', true);
      case Kind::Unsigned:
        return WriteInteger(SpacedField(spec, -1), false, a.u, 'u', false);
      case Kind::Double:
        return WithPrintf("%g", a.d, [&](const char* text, size_t n) {
          PadConverted(spec, n, [&](C* out) { return FromAscii(text, n, out); }, false);
        });
      case Kind::WideString:
      case Kind::NarrowString:
      case Kind::Pointer:
        return WriteAddress(spec, AddressOf(a));
      case Kind::None:
        return;
    }
  }

  static size_t FromAscii(const char* text, size_t n, C* out) {
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<C>(text[i]);
    return n;
  }

  // Text of the format's own width, copied into the output padded to the field's width, with zeros when the "0"
  // flag asks for it, as Windows pads strings and characters.
  void PadText(const Spec& spec, const C* text, size_t length) {
    const size_t fill = static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (!spec.left) m_out.append(fill, spec.zero ? C('0') : C(' '));
    m_out.append(text, length);
    if (spec.left) m_out.append(fill, C(' '));
  }

  // Writes the text convert(out) puts straight into the output, at most bound code units, padded as PadText pads
  // (with spaces only when zeroAllowed is false).
  template <class Convert>
  void PadConverted(const Spec& spec, size_t bound, Convert convert, bool zeroAllowed = true) {
    const size_t at = m_out.size();
    m_out.resize(at + bound);
    const size_t length = convert(m_out.data() + at);
    m_out.resize(at + length);
    const size_t fill = static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (spec.left)
      m_out.append(fill, C(' '));
    else if (fill)
      m_out.insert(at, fill, spec.zero && zeroAllowed ? C('0') : C(' '));
  }

  const C* m_p;
  FormatArgSource& m_args;
  std::basic_string<C>& m_out;
};

}  // namespace

VaListArgSource::VaListArgSource(va_list args) { va_copy(m_args, args); }

VaListArgSource::~VaListArgSource() { va_end(m_args); }

FormatArg VaListArgSource::Next(const ArgRequest& request) {
  FormatArg a;
  a.kind = request.kind;
  switch (request.kind) {
    case Kind::Signed:
      if (request.intBytes == 8) {
        a.s = va_arg(m_args, long long);
      } else {
        const int v = va_arg(m_args, int);
        a.s = request.intBytes == 1 ? static_cast<signed char>(v) : request.intBytes == 2 ? static_cast<short>(v) : v;
      }
      break;
    case Kind::Unsigned:
      if (request.intBytes == 8) {
        a.u = va_arg(m_args, unsigned long long);
      } else {
        const unsigned v = va_arg(m_args, unsigned);
        a.u = request.intBytes == 1   ? static_cast<unsigned char>(v)
              : request.intBytes == 2 ? static_cast<unsigned short>(v)
                                      : v;
      }
      break;
    case Kind::Double:
      a.d = va_arg(m_args, double);
      break;
    case Kind::WideString:
      a.ws = va_arg(m_args, const char16_t*);
      break;
    case Kind::NarrowString:
      a.ns = va_arg(m_args, const char*);
      break;
    case Kind::Pointer:
      a.p = va_arg(m_args, const void*);
      break;
    case Kind::None:
      break;
  }
  return a;
}

std::u16string FormatW(const char16_t* format, FormatArgSource& args) {
  std::u16string out;
  AppendFormatW(format, args, out);
  return out;
}

void AppendFormatW(const char16_t* format, FormatArgSource& args, std::u16string& out) {
  if (format) Engine<char16_t>(format, args, out).Run();
}

std::string FormatA(const char* format, FormatArgSource& args) {
  std::string out;
  if (format) Engine<char>(format, args, out).Run();
  return out;
}

std::u16string VFormatW(const char16_t* format, va_list args) {
  VaListArgSource source(args);
  return FormatW(format, source);
}

std::string VFormatA(const char* format, va_list args) {
  VaListArgSource source(args);
  return FormatA(format, source);
}

}  // namespace winfmt
