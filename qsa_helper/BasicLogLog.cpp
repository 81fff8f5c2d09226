#include "qsa_helper/BasicLogLog.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

C_BasicLog_CurrentLog g_pBasicLog;

namespace {

// Numbers the lines of every log instance of the process.
std::atomic<DWORD> s_lineCounter{0};

// Lines up to this many characters are composed on the stack; longer ones take one block for the call.
constexpr size_t kStackLineChars = 1024;

// FALSE when the text surely holds no carriage return and no line feed: no byte of it is 10 or 13. Few texts have
// either, and the byte search is much faster than looking at every character.
bool MayHoldBreaks(const std::u16string& text) {
  const size_t bytes = text.size() * sizeof(WCHAR);
  return std::memchr(text.data(), '\n', bytes) != nullptr || std::memchr(text.data(), '\r', bytes) != nullptr;
}

}  // namespace

C_BasicLog_Log::C_BasicLog_Log(C_BasicLog_LogOut* output) : m_pOutput(output) {}

void C_BasicLog_Log::KeepLevel() {
  // The generation is read before the level: a change in between leaves the kept level marked out of date.
  const DWORD generation = C_BasicLog_LogOut::LevelGeneration();
  int32_t level = INT32_MIN;
  if (m_pOutput != nullptr) {
    level = m_pOutput->AnnouncesLevelChanges() ? m_pOutput->GetLevel() : INT32_MAX;
  }
  m_keptLevel.store((static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(level),
                    std::memory_order_release);
}

size_t C_BasicLog_Log::BuildPrefix(C_BasicLog_Prefix& prefix, int level, DWORD flags) {
  size_t diffField = kNoDiffField;
  if (flags & BASICLOG_FLAG_NUMBER) {
    prefix.AppendNumber(static_cast<LONG>(s_lineCounter.fetch_add(1, std::memory_order_relaxed)));
  }
  if (flags & BASICLOG_FLAG_LEVEL) {
    prefix.AppendLevel(level);
  }
  if (flags & BASICLOG_FLAG_TIME) {
    diffField = m_clock.Append(prefix);
  }
  if (flags & BASICLOG_FLAG_IDS) {
    prefix.AppendIds();
  }
  prefix.AppendTabs(static_cast<size_t>(m_depth) + 1);
  return diffField;
}

void C_BasicLog_Log::Write(int level, LPCWSTR format, va_list args, CString* outText) {
  winfmt::VaListArgSource source(args);
  WriteArgs(level, format, source, outText);
}

void C_BasicLog_Log::WriteArgs(int level, LPCWSTR format, winfmt::FormatArgSource& args, CString* outText) {
  if (outText == nullptr && !MayTake(level)) {
    return;
  }
  CSingleLock hold(&m_lock, TRUE);
  if (m_pOutput == nullptr) {
    KeepLevel();
    return;
  }
  if (m_pOutput->IsSuspended()) {
    return;
  }
  const bool enabled = m_pOutput->GetLevel() >= level;
  if (!enabled && outText == nullptr) {
    KeepLevel();
    return;
  }
  if (m_depth >= m_pOutput->GetMaxDepth()) {
    return;
  }
  C_BasicLog_Prefix prefix;
  const size_t diffField = BuildPrefix(prefix, level, m_pOutput->GetFlags());
  std::u16string text;
  try {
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
  } catch (const std::bad_alloc&) {
    return;
  }
  WriteLines(level, prefix, diffField, text);
}

void C_BasicLog_Log::WriteLines(int level, const C_BasicLog_Prefix& prefix, size_t diffField,
                                const std::u16string& text) {
  WCHAR small[kStackLineChars];
  std::unique_ptr<WCHAR[]> large;
  WCHAR* line = small;
  const size_t longest = std::min(prefix.Size() + text.size(), kMaxTextChars);
  if (longest >= kStackLineChars) {
    large.reset(new (std::nothrow) WCHAR[longest + 1]);
    if (large == nullptr) {
      return;
    }
    line = large.get();
  }
  std::copy_n(prefix.Data(), prefix.Size(), line);
  WCHAR* const body = line + prefix.Size();
  const size_t maxBody = kMaxTextChars - prefix.Size();
  if (!MayHoldBreaks(text)) {
    const size_t count = std::min(text.size(), maxBody);
    std::copy_n(text.data(), count, body);
    body[count] = 0;
    m_pOutput->WriteLine(level, line);
    return;
  }
  const WCHAR* const textEnd = text.data() + text.size();
  const WCHAR* piece = text.data();
  for (;;) {
    const WCHAR* const copyEnd = piece + std::min(static_cast<size_t>(textEnd - piece), maxBody);
    const WCHAR* in = piece;
    WCHAR* out = body;
    for (; in != copyEnd; ++in, ++out) {
      WCHAR c = *in;
      if (c <= u'\r') {
        if (c == u'\n') {
          break;
        }
        if (c == u'\r') {
          c = u' ';
        }
      }
      *out = c;
    }
    *out = 0;
    m_pOutput->WriteLine(level, line);
    const WCHAR* const pieceEnd = in == copyEnd ? std::find(in, textEnd, u'\n') : in;
    if (pieceEnd == textEnd) {
      break;
    }
    if (piece == text.data() && diffField != kNoDiffField) {
      std::fill_n(line + diffField, C_BasicLog_LineClock::kDiffFieldChars, u' ');
    }
    piece = pieceEnd + 1;
  }
}

void C_BasicLog_Log::HexDump(int level, LPCWSTR titleFormat, const BYTE* data, DWORD length, BOOL hideData,
                             BOOL hideLength) {
  if (!MayTake(level)) {
    return;
  }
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
  if (!MayTake(level)) {
    return FALSE;
  }
  CSingleLock hold(&m_lock, TRUE);
  if (m_pOutput != nullptr && m_pOutput->GetLevel() >= level) {
    return TRUE;
  }
  KeepLevel();
  return FALSE;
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
  const C_BasicLog_LogUse use(g_pBasicLog);
  C_BasicLog_Log* log = use.Get();
  if (log == nullptr) {
    return nullptr;
  }
  CSingleLock hold(&log->m_lock, TRUE);
  C_BasicLog_LogOut* previous = log->m_pOutput;
  log->m_pOutput = output;
  log->m_keptLevel.store(kAskEveryLine, std::memory_order_release);
  C_BasicLog_LogOut::LevelsChanged();
  return previous;
}

C_BasicLog_LogOut* C_BasicLog_Log::DetachOutput() {
  CSingleLock hold(&m_lock, TRUE);
  C_BasicLog_LogOut* previous = m_pOutput;
  m_pOutput = nullptr;
  KeepLevel();
  C_BasicLog_LogOut::LevelsChanged();
  return previous;
}
