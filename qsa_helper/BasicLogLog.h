// The component's log: builds the prefix of every line (running number, level, local time with the time since the
// previous line, process and thread ids, one TAB per scope level), splits texts at line feeds and hands each line to
// its current output. LogPrintf is the call every part of the component uses; a null log is accepted and ignored.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/mfc/CString.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/WinFormat.h"
#include "qsa_helper/BasicLogCurrentLog.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLineClock.h"
#include "qsa_helper/BasicLogLogOut.h"
#include "qsa_helper/BasicLogPrefix.h"

class C_BasicLog_Log {
 public:
  // A formatted text is cut after this many characters, and so is every composed line.
  static constexpr size_t kMaxTextChars = 32767;
  // The prefix never grows beyond this many characters, however deep the scope.
  static constexpr size_t kMaxPrefixChars = C_BasicLog_Prefix::kMaxChars;

  explicit C_BasicLog_Log(C_BasicLog_LogOut* output);
  C_BasicLog_Log(const C_BasicLog_Log&) = delete;
  C_BasicLog_Log& operator=(const C_BasicLog_Log&) = delete;
  // Never deletes the output.
  virtual ~C_BasicLog_Log() = default;

  // Formats and writes the text at the level. With outText given and the level not taken by the output, the text
  // is stored there instead of being written (the running number and the line time still advance).
  virtual void Write(int level, LPCWSTR format, va_list args, CString* outText = nullptr);
  // A title line (its format takes the length, or 0 with hideLength) and, one level deeper, rows of 16 bytes.
  virtual void HexDump(int level, LPCWSTR titleFormat, const BYTE* data, DWORD length, BOOL hideData, BOOL hideLength);

  // Write with arguments formatted by their real types.
  template <class... A>
  void WriteFormat(int level, CString* outText, LPCWSTR format, const A&... args) {
    using winfmt::ToFormatArg;
    if constexpr (sizeof...(A) == 0) {
      winfmt::TypedArgSource source(nullptr, 0);
      WriteArgs(level, format, source, outText);
    } else {
      const winfmt::FormatArg list[] = {ToFormatArg(args)...};
      winfmt::TypedArgSource source(list, sizeof...(A));
      WriteArgs(level, format, source, outText);
    }
  }
  void WriteArgs(int level, LPCWSTR format, winfmt::FormatArgSource& args, CString* outText);

  // TRUE when an output is set and takes the level; callers test it before building large texts.
  BOOL IsLevelEnabled(int level);
  // FALSE when the level is known, without the lock, to be taken by no output; TRUE when it may be taken.
  bool MayTake(int level) const {
    const uint64_t kept = m_keptLevel.load(std::memory_order_acquire);
    return level <= static_cast<int32_t>(static_cast<uint32_t>(kept)) ||
           static_cast<DWORD>(kept >> 32) != C_BasicLog_LogOut::LevelGeneration();
  }
  // The level kept by MayTake, in its packed form, for a current log to keep a copy of.
  uint64_t KeptLevel() const { return m_keptLevel.load(std::memory_order_seq_cst); }
  void Indent();
  // Never goes below depth 0.
  void Unindent();
  // Replaces the output of the log g_pBasicLog points to; returns the previous one (null without a log).
  static C_BasicLog_LogOut* SetOutput(C_BasicLog_LogOut* output);
  C_BasicLog_LogOut* DetachOutput();
  // The lock every write holds; whoever changes the outputs behind the current one holds it meanwhile.
  CSyncObject& GetLock() { return m_lock; }

 private:
  // Returns where the time-difference field starts, or kNoDiffField.
  size_t BuildPrefix(C_BasicLog_Prefix& prefix, int level, DWORD flags);
  // Hands prefix + each line of the text to the output, carriage returns shown as blanks.
  void WriteLines(int level, const C_BasicLog_Prefix& prefix, size_t diffField, const std::u16string& text);
  // Takes the output's level into m_keptLevel; called under the lock whenever the kept one may be out of date.
  void KeepLevel();

  static constexpr size_t kNoDiffField = ~size_t{0};
  // A kept level that lets every line on to the output's own answer, until a dropped line keeps the real one. A new
  // output is not asked at once: it may not be constructed yet when the log is.
  static constexpr uint64_t kAskEveryLine = INT32_MAX;

  C_BasicLog_LogOut* m_pOutput;
  DWORD m_depth = 0;
  // Guards the fields and every write, from the first check to the last line handed to the output.
  CCriticalSection m_lock;
  // The time part of the prefix with the time of the previous timed line; used under m_lock.
  C_BasicLog_LineClock m_clock;
  // The output's level as the last LevelGeneration left it: generation in the upper half, level in the lower; the
  // level is INT32_MIN without an output and INT32_MAX for an output that does not announce its level changes.
  // Written under m_lock, read without it.
  std::atomic<uint64_t> m_keptLevel{kAskEveryLine};
};

// The log of the component; published by the logger, null before it exists and after it is gone.
extern C_BasicLog_CurrentLog g_pBasicLog;

// Writes the text to the log at the level, each argument formatted by its real type; does nothing with a null log.
// There is deliberately no C-variadic form: a call without arguments must not read arguments that are not there.

template <class... A>
void LogPrintf(C_BasicLog_Log* log, int level, LPCWSTR format, const A&... args) {
  if (log != nullptr && log->MayTake(level)) {
    log->WriteFormat(level, nullptr, format, args...);
  }
}

// The same through the current log, which stays alive until the line is written; dropped without a log.
template <class... A>
void LogPrintf(const C_BasicLog_CurrentLog& current, int level, LPCWSTR format, const A&... args) {
  if (!current.MayTake(level)) return;
  const C_BasicLog_LogUse use(current);
  C_BasicLog_Log* log = use.Get();
  if (log == nullptr) return;
  LogPrintf(log, level, format, args...);
  current.KeepLevelOf(log);
}
