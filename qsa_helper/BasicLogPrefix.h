// The prefix of one log line, built in a fixed buffer on the caller's stack: numbers are written digit by digit and
// the process and thread ids are asked of the system once, so a prefix costs no allocation, no printf and no system
// call.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/types/BaseTypes.h"

class C_BasicLog_Prefix {
 public:
  // The prefix never grows beyond this many characters, however deep the scope.
  static constexpr size_t kMaxChars = 511;

  // "%010ld " of the running number.
  void AppendNumber(LONG number);
  // The level's name, padded to eleven characters, and a blank.
  void AppendLevel(int level);
  // "[%lu:0x%08lx]" of the calling process and thread.
  void AppendIds();
  // As many TABs as fit below the maximum.
  void AppendTabs(size_t count);

  void Append(std::u16string_view text);
  void Append(WCHAR c) { m_text[m_size++] = c; }
  // The value in decimal, zero-filled to at least the given number of digits.
  void AppendDecimal(ULONGLONG value, size_t minDigits);

  const WCHAR* Data() const { return m_text; }
  size_t Size() const { return m_size; }

 private:
  WCHAR m_text[kMaxChars];
  size_t m_size = 0;
};
