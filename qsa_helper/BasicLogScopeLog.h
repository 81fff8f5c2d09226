// A stack object that ties log lines to a block: it writes an entry line, indents the log while the block runs and
// writes an exit text when one was set. An entry line below the output's level is kept and written just before the
// exit text, so a failure report always carries its context. A scope on the current log keeps that log alive
// until the scope ends.
#pragma once

#include <optional>

#include "platform/mfc/CString.h"
#include "qsa_helper/BasicLogLog.h"

class C_BasicLog_ScopeLog {
 public:
  // A null log makes a scope that writes and indents nothing.
  template <class... A>
  C_BasicLog_ScopeLog(int level, C_BasicLog_Log* log, LPCWSTR format, const A&... args) : m_pLog(log), m_level(level) {
    Enter(format, args...);
  }
  // The log the current one is now, or no log.
  template <class... A>
  C_BasicLog_ScopeLog(int level, const C_BasicLog_CurrentLog& current, LPCWSTR format, const A&... args)
      : m_use(std::in_place, current), m_pLog(m_use->Get()), m_level(level) {
    Enter(format, args...);
  }
  C_BasicLog_ScopeLog(const C_BasicLog_ScopeLog&) = delete;
  C_BasicLog_ScopeLog& operator=(const C_BasicLog_ScopeLog&) = delete;
  ~C_BasicLog_ScopeLog();

  // The text written when the scope ends, and its level; a later call replaces an earlier one.
  template <class... A>
  void SetExitText(int level, LPCWSTR format, const A&... args) {
    m_level = level;
    m_exitText.Format(format, args...);
  }

 private:
  template <class... A>
  void Enter(LPCWSTR format, const A&... args) {
    if (m_pLog != nullptr) {
      m_pLog->WriteFormat(m_level, &m_entryText, format, args...);
      m_pLog->Indent();
    }
  }

  // Held for the scope's lifetime when the scope is on the current log.
  std::optional<C_BasicLog_LogUse> m_use;
  C_BasicLog_Log* m_pLog;
  CString m_exitText;
  // The entry text when its line was not written.
  CString m_entryText;
  int m_level;
};
