// The engine's integer conversions against the C library's, over every mix of flags, widths, precisions, sizes,
// letters and edge values: the C library is the independent judge of what each conversion prints. Windows size
// prefixes are mapped to the C library's ones of the same width for the check.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/types/WinFormat.h"

namespace {

struct SizePrefix {
  const char* windows;
  const char* c;
  int bytes;
};

constexpr SizePrefix kSizes[] = {
    {"hh", "hh", 1}, {"h", "h", 2},     {"", "", 4},     {"l", "", 4}, {"I32", "", 4},
    {"I64", "ll", 8}, {"ll", "ll", 8}, {"I", "ll", 8}, {"z", "z", 8},
};
constexpr char kLetters[] = {'d', 'i', 'u', 'o', 'x', 'X'};
constexpr const char* kWidths[] = {"", "1", "6", "24", "*"};
constexpr const char* kPrecisions[] = {"", ".", ".0", ".1", ".3", ".20", ".*"};
// Arguments of the "*" width and precision: a negative width means a left-aligned field, a negative precision none.
constexpr int kStarWidths[] = {-9, 0, 9};
constexpr int kStarPrecisions[] = {-1, 0, 4};

const uint64_t kValues[] = {
    0,          1,          7,          8,          9,          10,         255,        256,
    0x7FFF,     0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x123456789abcULL,
    INT64_MAX,  static_cast<uint64_t>(INT64_MIN), UINT64_MAX, static_cast<uint64_t>(-1), static_cast<uint64_t>(-42),
    static_cast<uint64_t>(-1000000007LL),
};

std::u16string Widened(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string EngineVaW(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = winfmt::VFormatW(format, args);
  va_end(args);
  return text;
}

std::string EngineVaA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = winfmt::VFormatA(format, args);
  va_end(args);
  return text;
}

std::string CLibrary(const char* format, ...) {
  char buffer[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return n < 0 ? std::string("<error>") : std::string(buffer, static_cast<size_t>(n));
}

// One conversion in both spellings, and the "*" arguments it takes before its value.
struct Conversion {
  std::string windows;
  std::string c;
  std::vector<int> stars;
};

class Differential {
 public:
  // Checks the conversion with value read at the size's width: through a va_list, wide and narrow, and typed.
  void Check(const Conversion& conversion, const SizePrefix& size, bool isSigned, uint64_t value) {
    if (size.bytes == 8) {
      if (isSigned)
        Compare(conversion, static_cast<long long>(value), static_cast<long long>(value));
      else
        Compare(conversion, static_cast<unsigned long long>(value), static_cast<unsigned long long>(value));
    } else if (isSigned) {
      const int passed = static_cast<int32_t>(value);
      if (size.bytes == 1)
        Compare(conversion, passed, static_cast<signed char>(value));
      else if (size.bytes == 2)
        Compare(conversion, passed, static_cast<short>(value));
      else
        Compare(conversion, passed, passed);
    } else {
      const unsigned passed = static_cast<uint32_t>(value);
      if (size.bytes == 1)
        Compare(conversion, passed, static_cast<unsigned char>(value));
      else if (size.bytes == 2)
        Compare(conversion, passed, static_cast<unsigned short>(value));
      else
        Compare(conversion, passed, passed);
    }
  }

  int checked = 0;
  int mismatches = 0;

 private:
  // passed goes through the variadic fronts, typed (of the size's own type) through the typed one.
  template <class P, class T>
  void Compare(const Conversion& conversion, P passed, T typed) {
    const std::u16string wide = Widened(conversion.windows);
    const char* cformat = conversion.c.c_str();
    const char* narrow = conversion.windows.c_str();
    const std::vector<int>& s = conversion.stars;
    if (s.empty())
      Expect(conversion, CLibrary(cformat, passed), EngineVaW(wide.c_str(), passed), EngineVaA(narrow, passed),
             winfmt::Format(wide.c_str(), typed));
    else if (s.size() == 1)
      Expect(conversion, CLibrary(cformat, s[0], passed), EngineVaW(wide.c_str(), s[0], passed),
             EngineVaA(narrow, s[0], passed), winfmt::Format(wide.c_str(), s[0], typed));
    else
      Expect(conversion, CLibrary(cformat, s[0], s[1], passed), EngineVaW(wide.c_str(), s[0], s[1], passed),
             EngineVaA(narrow, s[0], s[1], passed), winfmt::Format(wide.c_str(), s[0], s[1], typed));
  }

  void Expect(const Conversion& conversion, const std::string& want, const std::u16string& viaVaList,
              const std::string& narrow, const std::u16string& typed) {
    ++checked;
    const std::u16string wideWant = Widened(want);
    if (viaVaList == wideWant && narrow == want && typed == wideWant) return;
    // The first few mismatches are enough to see a fault; the count tells how far it reaches.
    if (++mismatches <= 20) {
      std::string stars;
      for (int star : conversion.stars) stars += " " + std::to_string(star);
      ADD_FAILURE() << "format " << conversion.windows << " (C " << conversion.c << ")" << stars << ": C library \""
                    << want << "\", engine va_list \"" << std::string(viaVaList.begin(), viaVaList.end())
                    << "\", narrow \"" << narrow << "\", typed \"" << std::string(typed.begin(), typed.end())
                    << "\"";
    }
  }
};

// Each list of lists with each of values behind it: the "*" arguments of a width, then of a precision.
template <size_t N>
std::vector<std::vector<int>> ThenEachOf(const std::vector<std::vector<int>>& lists, const int (&values)[N]) {
  std::vector<std::vector<int>> longer;
  for (const std::vector<int>& list : lists) {
    for (int value : values) {
      longer.push_back(list);
      longer.back().push_back(value);
    }
  }
  return longer;
}

TEST(WinFormatIntegers, MatchTheCLibraryOverFlagsWidthsPrecisionsSizesAndValues) {
  static constexpr char kFlags[] = {'-', '+', ' ', '0', '#'};
  Differential differential;
  for (unsigned flagSet = 0; flagSet < (1u << 5); ++flagSet) {
    std::string flags;
    for (unsigned f = 0; f < 5; ++f)
      if (flagSet & (1u << f)) flags += kFlags[f];
    for (const char* width : kWidths) {
      for (const char* precision : kPrecisions) {
        const std::string head = "[%" + flags + width + precision;
        std::vector<std::vector<int>> starLists = {{}};
        if (std::string(width) == "*") starLists = ThenEachOf(starLists, kStarWidths);
        if (std::string(precision) == ".*") starLists = ThenEachOf(starLists, kStarPrecisions);
        for (const std::vector<int>& stars : starLists) {
          for (const SizePrefix& size : kSizes) {
            for (char letter : kLetters) {
              const Conversion conversion{head + size.windows + letter + "]", head + size.c + letter + "]", stars};
              const bool isSigned = letter == 'd' || letter == 'i';
              for (uint64_t value : kValues) differential.Check(conversion, size, isSigned, value);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(differential.mismatches, 0) << "of " << differential.checked << " conversions";
  EXPECT_GT(differential.checked, 100000);
}

}  // namespace
