// RkString formatting: printf-style formats sized by an estimate of the result, message formats, system error texts
// and string resources.
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CException.h"
#include "platform/system/Resources.h"
#include "platform/system/SystemMessage.h"
#include "platform/types/WideCrt.h"
#include "rkosal/RkString.h"
#include "rkosal/RkStringFormat.h"
#include "rkosal/RkTextSearch.h"

namespace RkOSAL {

namespace {

using winfmt::ArgRequest;
using winfmt::FormatArg;
using winfmt::FormatArgSource;

// The estimate sizes the block only; a longer result still grows it, so absurd widths need not be believed.
constexpr long long kMaxFormatEstimate = 1 << 20;
// Characters of the first resource load; longer resources are loaded again into a growing buffer.
constexpr int kResourceScratch = 256;
constexpr int kResourceStep = 256;
constexpr size_t kScratchKept = 4096;
// Doubles below this convert to a 64-bit integer exactly.
constexpr double kExactIntegerLimit = 1e18;

long long IntegerOf(const FormatArg& arg) {
  switch (arg.kind) {
    case FormatArg::Kind::Signed:
      return arg.s;
    case FormatArg::Kind::Unsigned:
      return static_cast<long long>(arg.u);
    case FormatArg::Kind::Double:
      return static_cast<long long>(arg.d);
    default:
      return 0;
  }
}

double DoubleOf(const FormatArg& arg) {
  switch (arg.kind) {
    case FormatArg::Kind::Double:
      return arg.d;
    case FormatArg::Kind::Signed:
      return static_cast<double>(arg.s);
    case FormatArg::Kind::Unsigned:
      return static_cast<double>(arg.u);
    default:
      return 0.0;
  }
}

// Printed length of a string argument: at least 1, and 6 for a null pointer (printed as "(null)").
long long StringLengthOf(const FormatArg& arg) {
  long long length = 0;
  if (arg.kind == FormatArg::Kind::WideString && arg.ws != nullptr)
    length = static_cast<long long>(std::char_traits<WCHAR>::length(arg.ws));
  else if (arg.kind == FormatArg::Kind::NarrowString && arg.ns != nullptr)
    length = static_cast<long long>(std::strlen(arg.ns));
  else
    return 6;
  return std::max(length, 1LL);
}

int ReadNumber(const WCHAR*& p) {
  long long value = 0;
  while (*p >= u'0' && *p <= u'9') {
    value = std::min(value * 10 + (*p - u'0'), kMaxFormatEstimate);
    ++p;
  }
  return static_cast<int>(value);
}

enum class SizePrefix { None, Int64, Narrow, Wide };

// What one conversion adds to the estimate; p stands on its conversion letter afterwards.
struct Conversion {
  long long hashBonus = 0;
  int width = 0;
  int precision = 0;
  SizePrefix prefix = SizePrefix::None;
};

template <class Source>
Conversion ReadConversion(const WCHAR*& p, Source& args) {
  Conversion c;
  for (;; ++p) {
    if (*p == u'#')
      c.hashBonus += 2;
    else if (*p == u'*')
      c.width = static_cast<int>(IntegerOf(args.Next({FormatArg::Kind::Signed, 4})));
    else if (*p != u'-' && *p != u'+' && *p != u'0' && *p != u' ')
      break;
  }
  if (c.width == 0) c.width = ReadNumber(p);
  if (*p == u'.') {
    ++p;
    if (*p == u'*') {
      c.precision = static_cast<int>(IntegerOf(args.Next({FormatArg::Kind::Signed, 4})));
      ++p;
    } else {
      c.precision = ReadNumber(p);
    }
  }
  if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
    c.prefix = SizePrefix::Int64;
    p += 3;
  } else if (*p == u'h') {
    c.prefix = SizePrefix::Narrow;
    ++p;
  } else if (*p == u'l') {
    c.prefix = SizePrefix::Wide;
    ++p;
  } else if (*p == u'F' || *p == u'N' || *p == u'L') {
    ++p;
  }
  return c;
}

int IntBytes(SizePrefix prefix) {
  if (prefix == SizePrefix::Int64) return 8;
  return prefix == SizePrefix::Narrow ? 2 : 4;
}

// 9, 99, 999 and so on.
bool IsAllNines(unsigned long long n) {
  for (; n >= 10; n /= 10)
    if (n % 10 != 9) return false;
  return n == 9;
}

// Digits of n in decimal.
int DecimalDigits(unsigned long long n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// Length of value printed with "%*.*f" at width and precision. The integer part of the rounded value has the digits
// of the value's own integer part unless that is all nines and rounding may carry into a further digit; only then,
// and for values beyond 64 bits, is the value printed to be measured.
long long FixedLength(double value, int width, long long precision) {
  precision = precision < 0 ? 6 : std::min(precision, 1LL << 16);
  const double magnitude = std::fabs(value);
  long long length;
  if (std::isfinite(value) && magnitude < kExactIntegerLimit &&
      !IsAllNines(static_cast<unsigned long long>(magnitude))) {
    length = (std::signbit(value) ? 1 : 0) + DecimalDigits(static_cast<unsigned long long>(magnitude)) +
             (precision > 0 ? precision + 1 : 0);
  } else {
    length = std::snprintf(nullptr, 0, "%.*f", static_cast<int>(precision), value);
  }
  return std::max(length, std::abs(static_cast<long long>(width)));
}

// Length of the item of one conversion letter, reading its argument.
template <class Source>
long long ItemLength(WCHAR letter, const Conversion& c, Source& args) {
  const long long widthAndPrecision = static_cast<long long>(c.width) + c.precision;
  long long length = 0;
  switch (letter) {
    case u'c':
    case u'C':
      args.Next({FormatArg::Kind::Signed, 4});
      length = 2;
      break;
    case u's':
    case u'S': {
      const bool wide = c.prefix == SizePrefix::Wide || (c.prefix != SizePrefix::Narrow && letter == u's');
      length = StringLengthOf(args.Next({wide ? FormatArg::Kind::WideString : FormatArg::Kind::NarrowString, 0}));
      break;
    }
    case u'd':
    case u'i':
      args.Next({FormatArg::Kind::Signed, IntBytes(c.prefix)});
      return std::max(32LL, widthAndPrecision);
    case u'u':
    case u'x':
    case u'X':
    case u'o':
      args.Next({FormatArg::Kind::Unsigned, IntBytes(c.prefix)});
      return std::max(32LL, widthAndPrecision);
    case u'p':
      args.Next({FormatArg::Kind::Pointer, 0});
      return std::max(32LL, widthAndPrecision);
    case u'e':
    case u'E':
    case u'g':
    case u'G':
    case u'a':
    case u'A':
      args.Next({FormatArg::Kind::Double, 0});
      return std::max(128LL, widthAndPrecision);
    case u'f':
      return FixedLength(DoubleOf(args.Next({FormatArg::Kind::Double, 0})), c.width, c.precision + 6LL);
    case u'n':
      args.Next({FormatArg::Kind::Pointer, 0});
      return 0;
    default:
      return 0;
  }
  // Characters and strings: a precision caps the item, the width widens it.
  if (c.precision != 0) length = std::min<long long>(length, c.precision);
  return std::max<long long>(length, c.width);
}

// Upper estimate of the formatted length, walking the format once and reading the arguments as they come.
// Source is the argument source's own class, so that its reads are direct calls.
template <class Source>
long long EstimateLength(const WCHAR* format, Source& args) {
  // Each plain character counts the rest of the format from it, length − position; the length is known only at
  // the end of the walk, so the plain characters are counted with the sum of their positions meanwhile.
  long long items = 0;
  long long plainCount = 0;
  long long plainPositions = 0;
  const WCHAR* p = format;
  while (*p != 0) {
    if (*p != u'%' || p[1] == u'%') {
      if (*p == u'%') ++p;
      ++plainCount;
      plainPositions += p - format;
      ++p;
      continue;
    }
    ++p;
    const Conversion c = ReadConversion(p, args);
    if (*p == 0) break;
    items += c.hashBonus + ItemLength(*p, c, args);
    if (items > kMaxFormatEstimate) return kMaxFormatEstimate;
    ++p;
  }
  const long long total = items + plainCount * (p - format) - plainPositions;
  return std::min(total, kMaxFormatEstimate);
}

// Puts a formatted text into a private block with room for the estimate (or the current length when larger); a text
// longer than both grows the block to its length. The text is complete before the block changes, so an argument may
// have been the target's own text. The length ends at the first NUL.
void StoreFormatted(RkString& target, long long estimate, const std::u16string& text) {
  const long long room =
      std::max({estimate, static_cast<long long>(target.GetLength()), static_cast<long long>(text.size())});
  WCHAR* buffer = target.GetBuffer(static_cast<int>(room));
  std::memcpy(buffer, text.data(), text.size() * sizeof(WCHAR));
  buffer[text.size()] = 0;
  target.ReleaseBuffer(LengthBeforeNul(text.data(), static_cast<int>(text.size())));
}

// The threads' scratch texts. A thread_local text would keep the library loaded for as long as a thread that
// formatted lives, so a host could never unload it on the thread that used it: each thread's text hangs on a key
// instead, freed when the thread ends, and the key goes, with the unloading thread's text, when the library does.
class ScratchTexts {
 public:
  ScratchTexts() : m_created(pthread_key_create(&m_key, &Free) == 0) {}
  ~ScratchTexts() {
    if (!m_created) return;
    m_created = false;
    Free(pthread_getspecific(m_key));
    pthread_key_delete(m_key);
  }
  ScratchTexts(const ScratchTexts&) = delete;
  ScratchTexts& operator=(const ScratchTexts&) = delete;

  // The calling thread's text; null without a key.
  std::u16string* Get() {
    if (!m_created) return nullptr;
    auto* text = static_cast<std::u16string*>(pthread_getspecific(m_key));
    if (text == nullptr && pthread_setspecific(m_key, text = new std::u16string()) != 0) {
      delete text;
      return nullptr;
    }
    return text;
  }

 private:
  static void Free(void* text) { delete static_cast<std::u16string*>(text); }

  pthread_key_t m_key{};
  bool m_created;
};

// Built with the string pools, before any static object that may format.
ScratchTexts g_scratchTexts __attribute__((init_priority(101)));

// Formats into the thread's scratch text, so that formatting takes no heap block of its own, and stores the result.
// A scratch text grown past kScratchKept characters is given back afterwards.
void FormatAndStore(RkString& target, long long estimate, const WCHAR* format, FormatArgSource& args) {
  std::u16string own;
  std::u16string* kept = g_scratchTexts.Get();
  std::u16string& scratch = kept != nullptr ? *kept : own;
  scratch.clear();
  winfmt::AppendFormatW(format, args, scratch);
  StoreFormatted(target, estimate, scratch);
  if (scratch.capacity() > kScratchKept) std::u16string().swap(scratch);
}

struct LocalFreeDeleter {
  void operator()(WCHAR* text) const { LocalFree(text); }
};
using SystemText = std::unique_ptr<WCHAR, LocalFreeDeleter>;

// The message formatter on a format given as a string, its arguments from a va_list.
SystemText FormatMessageFromString(const WCHAR* format, va_list* args) {
  WCHAR* buffer = nullptr;
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER, format, 0, 0,
                                        reinterpret_cast<LPWSTR>(&buffer), 0, args);
  SystemText text(buffer);
  if (length == 0) text.reset();
  return text;
}

}  // namespace

void RkString::Format(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void RkString::Format(unsigned int formatId, ...) {
  RkString format;
  format.LoadStringW(formatId);
  va_list args;
  va_start(args, formatId);
  FormatV(format.c_str(), args);
  va_end(args);
}

void RkString::FormatV(const WCHAR* format, va_list args) {
  if (format == nullptr) format = u"";
  va_list estimateArgs;
  va_copy(estimateArgs, args);
  long long estimate;
  {
    winfmt::VaListArgSource source(estimateArgs);
    estimate = EstimateLength(format, source);
  }
  va_end(estimateArgs);
  va_list formatArgs;
  va_copy(formatArgs, args);
  {
    winfmt::VaListArgSource source(formatArgs);
    FormatAndStore(*this, estimate, format, source);
  }
  va_end(formatArgs);
}

void FormatFromArgs(RkString& target, const WCHAR* format, const winfmt::FormatArg* args, size_t count) {
  if (format == nullptr) format = u"";
  winfmt::TypedArgSource estimateSource(args, count);
  const long long estimate = EstimateLength(format, estimateSource);
  winfmt::TypedArgSource formatSource(args, count);
  FormatAndStore(target, estimate, format, formatSource);
}

void FormatFromArgs(RkString& target, unsigned int formatId, const winfmt::FormatArg* args, size_t count) {
  RkString format;
  format.LoadStringW(formatId);
  FormatFromArgs(target, format.c_str(), args, count);
}

void RkString::FromInt(int value) { Format(u"%i", value); }

void RkString::FromUInt(unsigned int value) { Format(u"%u", value); }

void RkString::FromInt64(long long value) { Format(u"%I64i", value); }

void RkString::FromDouble(double value) { Format(u"%f", value); }

void RkString::FromFloat(float value) { Format(u"%f", static_cast<double>(value)); }

void RkString::FormatMessageW(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  SystemText text = FormatMessageFromString(format, &args);
  va_end(args);
  if (text == nullptr) AfxThrowMemoryException();
  *this = text.get();
}

void RkString::FormatMessageW(unsigned int formatId, ...) {
  RkString format;
  format.LoadStringW(formatId);
  va_list args;
  va_start(args, formatId);
  SystemText text = FormatMessageFromString(format.c_str(), &args);
  va_end(args);
  if (text == nullptr) AfxThrowMemoryException();
  *this = text.get();
}

bool RkString::FormatErrorCode(unsigned long code) {
  WCHAR* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                       reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  const SystemText text(buffer);
  if (length == 0 || text == nullptr) return false;
  *this = text.get();
  return true;
}

int RkString::LoadStringW(unsigned int id) {
  const HINSTANCE module = AfxGetResourceHandle();
  WCHAR scratch[kResourceScratch];
  int loaded = ::LoadStringW(module, id, scratch, kResourceScratch);
  if (loaded < 0) loaded = 0;
  if (kResourceScratch - loaded >= 2) {
    AssignCopy(loaded, scratch);
    return loaded > 0;
  }
  int size = kResourceScratch;
  do {
    size += kResourceStep;
    loaded = ::LoadStringW(module, id, GetBuffer(size - 1), size);
  } while (size - loaded < 2);
  ReleaseBuffer(-1);
  return loaded > 0;
}

}  // namespace RkOSAL
