#include "qsa_helper/BasicLogLog.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <string_view>

#include "platform/system/Clock.h"
#include "platform/system/Process.h"

C_BasicLog_Log* g_pBasicLog = nullptr;

namespace {

// Numbers the lines of every log instance of the process.
std::atomic<DWORD> s_lineCounter{0};

// The width of the time-difference field, the blank behind it included.
constexpr size_t kDiffFieldChars = 7;
// Differences beyond this many milliseconds (either way) no longer fit the field.
constexpr LONGLONG kMaxShownDiffMs = 9999;
constexpr ULONGLONG kTicksPerMs = 10000;

std::u16string_view LevelName(int level) {
  static constexpr std::u16string_view kNames[] = {u"LOG_EMERG  ", u"LOG_ALERT  ", u"LOG_CRIT   ", u"LOG_ERR    ",
                                                   u"LOG_WARNING", u"LOG_NOTICE ", u"LOG_INFO   ", u"LOG_DEBUG  ",
                                                   u"LOG_DEBUG2 ", u"LOG_DEBUG3 ", u"LOG_DEBUG4 "};
  if (level < LOG_EMERG || level > LOG_DEBUG4) {
    return u"UNKNOWN    ";
  }
  return kNames[level];
}

ULONGLONG LocalTimeNow(SYSTEMTIME* time) {
  GetLocalTime(time);
  FILETIME file;
  SystemTimeToFileTime(time, &file);
  return (static_cast<ULONGLONG>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

}  // namespace

C_BasicLog_Log::C_BasicLog_Log(C_BasicLog_LogOut* output) : m_pOutput(output) {}

size_t C_BasicLog_Log::AppendTime(std::u16string& prefix) {
  SYSTEMTIME time;
  const ULONGLONG now = LocalTimeNow(&time);
  const LONGLONG diffMs = static_cast<LONGLONG>(now - m_lastLineTime) / static_cast<LONGLONG>(kTicksPerMs);
  m_lastLineTime = now;
  prefix += winfmt::Format(u"%02ld.%02ld.%04ld %02ld:%02ld:%02ld.%03ld ", LONG(time.wDay), LONG(time.wMonth),
                           LONG(time.wYear), LONG(time.wHour), LONG(time.wMinute), LONG(time.wSecond),
                           LONG(time.wMilliseconds));
  const size_t diffField = prefix.size();
  if (diffMs == 0) {
    prefix.append(kDiffFieldChars, u' ');
  } else if (diffMs > kMaxShownDiffMs || diffMs < -kMaxShownDiffMs) {
    prefix += u"###### ";
  } else {
    const LONGLONG magnitude = diffMs < 0 ? -diffMs : diffMs;
    prefix += winfmt::Format(u"%c%ld.%03ld ", diffMs < 0 ? u'-' : u'+', LONG(magnitude / 1000), LONG(magnitude % 1000));
  }
  prefix += u' ';
  return diffField;
}

std::u16string C_BasicLog_Log::BuildPrefix(int level, DWORD flags, size_t* diffField) {
  std::u16string prefix;
  prefix.reserve(kMaxPrefixChars);
  *diffField = std::u16string::npos;
  if (flags & BASICLOG_FLAG_NUMBER) {
    prefix += winfmt::Format(u"%010ld ", static_cast<LONG>(s_lineCounter.fetch_add(1, std::memory_order_relaxed)));
  }
  if (flags & BASICLOG_FLAG_LEVEL) {
    prefix += LevelName(level);
    prefix += u' ';
  }
  if (flags & BASICLOG_FLAG_TIME) {
    *diffField = AppendTime(prefix);
  }
  if (flags & BASICLOG_FLAG_IDS) {
    prefix += winfmt::Format(u"[%lu:0x%08lx]", GetCurrentProcessId(), GetCurrentThreadId());
  }
  const size_t tabs = std::min<size_t>(static_cast<size_t>(m_depth) + 1, kMaxPrefixChars - prefix.size());
  prefix.append(tabs, u'\t');
  return prefix;
}

void C_BasicLog_Log::Write(int level, LPCWSTR format, va_list args, CString* outText) {
  winfmt::VaListArgSource source(args);
  WriteArgs(level, format, source, outText);
}

void C_BasicLog_Log::WriteArgs(int level, LPCWSTR format, winfmt::FormatArgSource& args, CString* outText) {
  CSingleLock hold(&m_lock, TRUE);
  if (m_pOutput == nullptr || m_pOutput->IsSuspended()) {
    return;
  }
  const bool enabled = m_pOutput->GetLevel() >= level;
  if ((!enabled && outText == nullptr) || m_depth >= m_pOutput->GetMaxDepth()) {
    return;
  }
  std::u16string prefix;
  std::u16string text;
  std::u16string line;
  size_t diffField = 0;
  try {
    prefix = BuildPrefix(level, m_pOutput->GetFlags(), &diffField);
    if (format != nullptr) {
      text = winfmt::FormatW(format, args);
    }
    if (text.size() > kMaxTextChars) {
      text.resize(kMaxTextChars);
    }
    if (!enabled) {
      *outText = CString(text);
      return;
    }
    line.reserve(std::min(prefix.size() + text.size(), kMaxTextChars));
  } catch (const std::bad_alloc&) {
    return;
  }
  std::replace(text.begin(), text.end(), u'\r', u' ');
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find(u'\n', start), text.size());
    line.assign(prefix);
    line.append(text, start, std::min(end - start, kMaxTextChars - line.size()));
    m_pOutput->WriteLine(level, line.c_str());
    if (end == text.size()) {
      break;
    }
    if (start == 0 && diffField != std::u16string::npos) {
      prefix.replace(diffField, kDiffFieldChars, kDiffFieldChars, u' ');
    }
    start = end + 1;
  }
}

void C_BasicLog_Log::HexDump(int level, LPCWSTR titleFormat, const BYTE* data, DWORD length, BOOL hideData,
                             BOOL hideLength) {
  {
    CSingleLock hold(&m_lock, TRUE);
    if (m_pOutput == nullptr || m_pOutput->GetLevel() < level) {
      return;
    }
  }
  LogPrintf(this, level, titleFormat, static_cast<LONG>(hideLength ? 0 : length));
  Indent();
  if (hideData || data == nullptr) {
    LogPrintf(this, level, u"%s", hideData && data != nullptr ? u"<data>" : u"NULL");
  } else {
    for (DWORD row = 0; row < length; row += 16) {
      const DWORD count = std::min<DWORD>(16, length - row);
      std::u16string text = winfmt::Format(u"%04lx: ", row);
      for (DWORD i = 0; i < 16; ++i) {
        const BYTE byte = i < count ? data[row + i] : BYTE(' ');
        text += byte < 0x20 || (byte >= 0x80 && byte < 0xA0) ? u'.' : static_cast<WCHAR>(byte);
      }
      for (DWORD i = 0; i < count; ++i) {
        text += winfmt::Format(u" %02lx", DWORD(data[row + i]));
      }
      LogPrintf(this, level, u"%s", text);
    }
  }
  Unindent();
}

BOOL C_BasicLog_Log::IsLevelEnabled(int level) {
  CSingleLock hold(&m_lock, TRUE);
  return m_pOutput != nullptr && m_pOutput->GetLevel() >= level;
}

void C_BasicLog_Log::Indent() {
  CSingleLock hold(&m_lock, TRUE);
  ++m_depth;
}

void C_BasicLog_Log::Unindent() {
  CSingleLock hold(&m_lock, TRUE);
  if (m_depth > 0) {
    --m_depth;
  }
}

C_BasicLog_LogOut* C_BasicLog_Log::SetOutput(C_BasicLog_LogOut* output) {
  C_BasicLog_Log* log = g_pBasicLog;
  if (log == nullptr) {
    return nullptr;
  }
  CSingleLock hold(&log->m_lock, TRUE);
  C_BasicLog_LogOut* previous = log->m_pOutput;
  log->m_pOutput = output;
  return previous;
}

C_BasicLog_LogOut* C_BasicLog_Log::DetachOutput() {
  CSingleLock hold(&m_lock, TRUE);
  C_BasicLog_LogOut* previous = m_pOutput;
  m_pOutput = nullptr;
  return previous;
}
