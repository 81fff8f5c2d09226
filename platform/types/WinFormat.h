// The one printf engine of the layer, with Windows meanings: in a wide format %s is a wide string and %S a narrow
// one, "l" means 32 bits and "I64" 64 bits; %n is refused. Fronts: typed arguments (each formatted by its real type,
// cut by "h" and "hh"; a pointer is followed only by %s and %S) and va_list (read by the conversion letters, for
// exported C-variadic members).
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/types/BaseTypes.h"

namespace winfmt {

// One argument as the engine sees it.
struct FormatArg {
  enum class Kind { None, Signed, Unsigned, Double, WideString, NarrowString, Pointer };
  Kind kind = Kind::None;
  union {
    long long s;
    unsigned long long u;
    double d;
    const char16_t* ws;
    const char* ns;
    const void* p;
  };
  FormatArg() : u(0) {}
};

// What a conversion asks of the next argument: its kind and, for integers, its size in bytes (1, 2, 4 or 8).
struct ArgRequest {
  FormatArg::Kind kind;
  int intBytes;
};

// Where the engine takes its arguments from, one per request (a "*" width or precision is one request too).
class FormatArgSource {
 public:
  virtual ~FormatArgSource() = default;
  virtual FormatArg Next(const ArgRequest& request) = 0;
};

// Arguments given by type; a request past the last argument yields Kind::None.
class TypedArgSource final : public FormatArgSource {
 public:
  TypedArgSource(const FormatArg* args, size_t count) : m_args(args), m_count(count) {}
  FormatArg Next(const ArgRequest&) override { return m_next < m_count ? m_args[m_next++] : FormatArg(); }

 private:
  const FormatArg* m_args;
  size_t m_count;
  size_t m_next = 0;
};

// Arguments of a C variadic call, read as the conversion letters say (the caller keeps the va_list alive).
class VaListArgSource final : public FormatArgSource {
 public:
  explicit VaListArgSource(va_list args);
  ~VaListArgSource() override;
  FormatArg Next(const ArgRequest& request) override;

 private:
  va_list m_args;
};

std::u16string FormatW(const char16_t* format, FormatArgSource& args);
// FormatW behind the text already in out, for callers that keep one buffer across many formats.
void AppendFormatW(const char16_t* format, FormatArgSource& args, std::u16string& out);
std::string FormatA(const char* format, FormatArgSource& args);
std::u16string VFormatW(const char16_t* format, va_list args);
std::string VFormatA(const char* format, va_list args);

// Conversions of argument types to FormatArg. Classes of the layer and the component add overloads beside
// themselves (found by argument-dependent lookup), e.g. ToFormatArg(const CString&).
template <class T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
FormatArg ToFormatArg(T value) {
  FormatArg a;
  if constexpr (std::is_enum_v<T>) {
    using U = std::underlying_type_t<T>;
    return ToFormatArg(static_cast<U>(value));
  } else if constexpr (std::is_signed_v<T>) {
    a.kind = FormatArg::Kind::Signed;
    a.s = value;
  } else {
    a.kind = FormatArg::Kind::Unsigned;
    a.u = value;
  }
  return a;
}
inline FormatArg ToFormatArg(double value) {
  FormatArg a;
  a.kind = FormatArg::Kind::Double;
  a.d = value;
  return a;
}
inline FormatArg ToFormatArg(float value) { return ToFormatArg(static_cast<double>(value)); }
inline FormatArg ToFormatArg(const char16_t* value) {
  FormatArg a;
  a.kind = FormatArg::Kind::WideString;
  a.ws = value;
  return a;
}
inline FormatArg ToFormatArg(const char* value) {
  FormatArg a;
  a.kind = FormatArg::Kind::NarrowString;
  a.ns = value;
  return a;
}
inline FormatArg ToFormatArg(const unsigned char* value) { return ToFormatArg(reinterpret_cast<const char*>(value)); }
inline FormatArg ToFormatArg(const std::u16string& value) { return ToFormatArg(value.c_str()); }
inline FormatArg ToFormatArg(const std::string& value) { return ToFormatArg(value.c_str()); }
inline FormatArg ToFormatArg(std::nullptr_t) {
  FormatArg a;
  a.kind = FormatArg::Kind::Pointer;
  a.p = nullptr;
  return a;
}
template <class T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char> && !std::is_same_v<std::remove_cv_t<T>, char16_t> &&
           !std::is_same_v<std::remove_cv_t<T>, unsigned char>)
FormatArg ToFormatArg(T* value) {
  FormatArg a;
  a.kind = FormatArg::Kind::Pointer;
  a.p = value;
  return a;
}

template <class... A>
std::u16string Format(const char16_t* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    TypedArgSource source(nullptr, 0);
    return FormatW(format, source);
  } else {
    const FormatArg list[] = {ToFormatArg(args)...};
    TypedArgSource source(list, sizeof...(A));
    return FormatW(format, source);
  }
}

template <class... A>
std::string Format(const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    TypedArgSource source(nullptr, 0);
    return FormatA(format, source);
  } else {
    const FormatArg list[] = {ToFormatArg(args)...};
    TypedArgSource source(list, sizeof...(A));
    return FormatA(format, source);
  }
}

}  // namespace winfmt
