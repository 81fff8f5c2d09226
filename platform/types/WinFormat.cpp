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

template <class V>
std::string Printf(const std::string& format, V value) {
  char small[128];
  const int n = std::snprintf(small, sizeof small, format.c_str(), value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), format.c_str(), value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The printf conversion text for spec, e.g. "%-08.3llx"; the size letters are the caller's.
std::string CFormat(const Spec& spec, const char* sizeAndLetter) {
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.blank) f += ' ';
  if (spec.zero) f += '0';
  if (spec.alt) f += '#';
  if (spec.width > 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  return f + sizeAndLetter;
}

std::string PointerText(unsigned long long value) { return Printf("%016llX", value); }

template <class T>
size_t BoundedLength(const T* s, int precision) {
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && s[n]) ++n;
  return n;
}

int CodeUnits(size_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Text of the other width arrives through the ANSI code page, as on Windows.
template <class C>
std::basic_string<C> FromNarrow(const char* s, size_t n) {
  if constexpr (std::is_same_v<C, char>) {
    return std::string(s, n);
  } else {
    std::u16string out(n, u'\0');
    if (n) out.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, s, CodeUnits(n), out.data(), CodeUnits(n))));
    return out;
  }
}

template <class C>
std::basic_string<C> FromWide(const char16_t* s, size_t n) {
  if constexpr (std::is_same_v<C, char16_t>) {
    return std::u16string(s, n);
  } else {
    std::string out(n, '\0');
    if (n)
      out.resize(static_cast<size_t>(
          WideCharToMultiByte(CP_ACP, 0, s, CodeUnits(n), out.data(), CodeUnits(n), nullptr, nullptr)));
    return out;
  }
}

template <class C>
std::basic_string<C> FromAscii(const std::string& s) {
  return std::basic_string<C>(s.begin(), s.end());
}

template <class C>
class Engine {
 public:
  Engine(const C* format, FormatArgSource& args, std::basic_string<C>& out) : m_p(format), m_args(args), m_out(out) {}

  void Run() {
    while (*m_p) {
      if (*m_p != C('%')) {
        m_out.push_back(*m_p++);
        continue;
      }
      ++m_p;
      Spec spec;
      if (!ParseSpec(spec)) break;
      Convert(spec, *m_p++);
    }
  }

 private:
  static constexpr bool kWide = std::is_same_v<C, char16_t>;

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
    const unsigned long long u = a.u;
    const char sizeAndLetter[] = {'l', 'l', letter, 0};
    if (isSigned && (a.kind == Kind::Signed || u <= LLONG_MAX)) {
      m_out += FromAscii<C>(Printf(CFormat(spec, sizeAndLetter), a.s));
      return;
    }
    const char unsignedLetter[] = {'l', 'l', isSigned ? 'u' : letter, 0};
    m_out +=
        FromAscii<C>(Printf(CFormat(spec, unsignedLetter), a.kind == Kind::Signed ? TwosComplement(a.s, bytes) : u));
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
    const char letterText[] = {letter, 0};
    m_out += FromAscii<C>(Printf(CFormat(spec, letterText), d));
  }

  void Character(const Spec& spec, bool wide) {
    const FormatArg a = m_args.Next({Kind::Signed, 4});
    if (a.kind == Kind::None) return;
    if (a.kind == Kind::Double) return OwnKind(spec, a);
    // A pointer gives the character of its low bits, as Windows reads it; it is never followed.
    const unsigned long long code = IsAddress(a.kind) ? AddressOf(a) : a.u;
    if (wide) {
      const char16_t c = static_cast<char16_t>(code & 0xFFFF);
      return Pad(FromWide<C>(&c, 1), spec, true);
    }
    const char c = static_cast<char>(code & 0xFF);
    Pad(FromNarrow<C>(&c, 1), spec, true);
  }

  void String(const Spec& spec, bool wide) {
    const FormatArg a = m_args.Next({wide ? Kind::WideString : Kind::NarrowString, 8});
    const bool null = (a.kind == Kind::WideString && !a.ws) || (a.kind == Kind::NarrowString && !a.ns) ||
                      (a.kind == Kind::Pointer && !a.p);
    if (null) return Pad(FromNarrow<C>(kNullText, BoundedLength(kNullText, spec.precision)), spec, true);
    if (a.kind == Kind::WideString) return Pad(FromWide<C>(a.ws, BoundedLength(a.ws, spec.precision)), spec, true);
    if (a.kind == Kind::NarrowString) return Pad(FromNarrow<C>(a.ns, BoundedLength(a.ns, spec.precision)), spec, true);
    // Windows would follow a number or an untyped pointer as if it were text, which crashes or shows stray memory;
    // here such an argument is never followed and is shown by its own type (a number as its value, a pointer as %p).
    if (a.kind != Kind::None) OwnKind(spec, a);
  }

  void Pointer(const Spec& spec) {
    const FormatArg a = m_args.Next({Kind::Pointer, 8});
    if (a.kind == Kind::None) return;
    if (a.kind == Kind::Double) return OwnKind(spec, a);
    Pad(FromAscii<C>(PointerText(AddressOf(a))), spec, false);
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
        return Pad(FromAscii<C>(Printf("%lld", a.s)), spec, false);
      case Kind::Unsigned:
        return Pad(FromAscii<C>(Printf("%llu", a.u)), spec, false);
      case Kind::Double:
        return Pad(FromAscii<C>(Printf("%g", a.d)), spec, false);
      case Kind::WideString:
      case Kind::NarrowString:
      case Kind::Pointer:
        return Pad(FromAscii<C>(PointerText(AddressOf(a))), spec, false);
      case Kind::None:
        return;
    }
  }

  // Windows pads strings and characters with zeros too when the "0" flag asks for it.
  void Pad(const std::basic_string<C>& text, const Spec& spec, bool zeroAllowed) {
    const size_t fill = static_cast<size_t>(spec.width) > text.size() ? spec.width - text.size() : 0;
    if (spec.left) {
      m_out += text;
      m_out.append(fill, C(' '));
      return;
    }
    m_out.append(fill, spec.zero && zeroAllowed ? C('0') : C(' '));
    m_out += text;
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
