#include "qsa_helper/BasicLogPrefix.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>

#include "platform/system/Process.h"
#include "qsa_helper/BasicLogLevel.h"

namespace {

// The ids as the system gave them; 0 until first asked and again in the child of a fork.
std::atomic<DWORD> s_processId{0};
thread_local DWORD t_threadId = 0;

// Runs in the child of a fork, in its only thread, which has new ids.
void ForgetIdsAfterFork() {
  s_processId.store(0, std::memory_order_relaxed);
  t_threadId = 0;
}

DWORD ProcessId() {
  DWORD id = s_processId.load(std::memory_order_relaxed);
  if (id == 0) {
    static const int registered = pthread_atfork(nullptr, nullptr, &ForgetIdsAfterFork);
    (void)registered;
    id = GetCurrentProcessId();
    s_processId.store(id, std::memory_order_relaxed);
  }
  return id;
}

DWORD ThreadId() {
  if (t_threadId == 0) {
    t_threadId = GetCurrentThreadId();
  }
  return t_threadId;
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
  WCHAR digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<WCHAR>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (; minDigits > count; --minDigits) {
    m_text[m_size++] = u'0';
  }
  while (count != 0) {
    m_text[m_size++] = digits[--count];
  }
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

void C_BasicLog_Prefix::AppendIds() {
  static constexpr char16_t kHexDigits[] = u"0123456789abcdef";
  Append(u'[');
  AppendDecimal(ProcessId(), 1);
  Append(u":0x");
  DWORD id = ThreadId();
  WCHAR digits[8];
  for (WCHAR& digit : digits) {
    digit = kHexDigits[id & 0xF];
    id >>= 4;
  }
  std::reverse_copy(digits, digits + 8, m_text + m_size);
  m_size += 8;
  Append(u']');
}

void C_BasicLog_Prefix::AppendTabs(size_t count) {
  const size_t tabs = std::min(count, kMaxChars - m_size);
  std::fill_n(m_text + m_size, tabs, u'\t');
  m_size += tabs;
}
