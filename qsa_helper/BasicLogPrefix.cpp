#include "qsa_helper/BasicLogPrefix.h"

#include <pthread.h>

#include <algorithm>

#include "platform/kernel/Process.h"
#include "qsa_helper/BasicLogLevel.h"

namespace {

// "[pid:0xtid]" of the calling thread, asked of the system on its first line and again in the child of a fork.
struct ThreadIds {
  WCHAR text[24];
  size_t size = 0;
};
thread_local ThreadIds t_ids;

// Runs in the child of a fork, in its only thread, which has new ids.
void ForgetIdsAfterFork() { t_ids.size = 0; }

std::u16string_view IdsText() {
  if (t_ids.size == 0) {
    static const int registered = pthread_atfork(nullptr, nullptr, &ForgetIdsAfterFork);
    (void)registered;
    static constexpr char16_t kHexDigits[] = u"0123456789abcdef";
    C_BasicLog_Prefix text;
    text.Append(u'[');
    text.AppendDecimal(GetCurrentProcessId(), 1);
    text.Append(u":0x");
    const DWORD thread = GetCurrentThreadId();
    for (int shift = 28; shift >= 0; shift -= 4) {
      text.Append(kHexDigits[(thread >> shift) & 0xF]);
    }
    text.Append(u']');
    std::char_traits<WCHAR>::copy(t_ids.text, text.Data(), text.Size());
    t_ids.size = text.Size();
  }
  return std::u16string_view(t_ids.text, t_ids.size);
}

std::u16string_view LevelName(int level) {
  static constexpr std::u16string_view kNames[] = {u"LOG_EMERG  ", u"LOG_ALERT  ", u"LOG_CRIT   ", u"LOG_ERR    ",
                                                   u"LOG_WARNING", u"LOG_NOTICE ", u"LOG_INFO   ", u"LOG_DEBUG  ",
                                                   u"LOG_DEBUG2 ", u"LOG_DEBUG3 ", u"LOG_DEBUG4 "};
  if (level < LOG_EMERG || level > LOG_DEBUG4) {
    return u"UNKNOWN    ";
  }
  return kNames[level];
}

}  // namespace

void C_BasicLog_Prefix::Append(std::u16string_view text) {
  std::copy(text.begin(), text.end(), m_text + m_size);
  m_size += text.size();
}

void C_BasicLog_Prefix::AppendDecimal(ULONGLONG value, size_t minDigits) {
  // Two digits a step, from the back of a scratch buffer.
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  WCHAR digits[20];
  WCHAR* first = digits + 20;
  while (value >= 100) {
    const char* pair = kPairs + 2 * (value % 100);
    value /= 100;
    *--first = static_cast<WCHAR>(pair[1]);
    *--first = static_cast<WCHAR>(pair[0]);
  }
  if (value >= 10) {
    *--first = static_cast<WCHAR>(kPairs[2 * value + 1]);
    *--first = static_cast<WCHAR>(kPairs[2 * value]);
  } else {
    *--first = static_cast<WCHAR>(u'0' + value);
  }
  const size_t count = static_cast<size_t>(digits + 20 - first);
  if (minDigits > count) {
    std::fill_n(m_text + m_size, minDigits - count, u'0');
    m_size += minDigits - count;
  }
  std::copy(first, digits + 20, m_text + m_size);
  m_size += count;
}

void C_BasicLog_Prefix::AppendNumber(LONG number) {
  // The sign counts towards the ten places, as in "%010ld".
  if (number < 0) {
    Append(u'-');
    AppendDecimal(-static_cast<LONGLONG>(number), 9);
  } else {
    AppendDecimal(static_cast<ULONGLONG>(number), 10);
  }
  Append(u' ');
}

void C_BasicLog_Prefix::AppendLevel(int level) {
  Append(LevelName(level));
  Append(u' ');
}

void C_BasicLog_Prefix::AppendIds() { Append(IdsText()); }

void C_BasicLog_Prefix::AppendTabs(size_t count) {
  const size_t tabs = std::min(count, kMaxChars - m_size);
  std::fill_n(m_text + m_size, tabs, u'\t');
  m_size += tabs;
}
