// A stack object that ties log lines to a block: it writes an entry line, indents the log while the block runs and
// writes an exit text when one was set. An entry line below the output's level is kept and written just before the
// exit text, so a failure report always carries its context.
#pragma once

#include "platform/mfc/CString.h"
#include "qsa_helper/BasicLogLog.h"

class C_BasicLog_ScopeLog {
 public:
  // A null log makes a scope that writes and indents nothing.
  template <class... A>
  C_BasicLog_ScopeLog(int level, C_BasicLog_Log* log, LPCWSTR format, const A&... args) : m_pLog(log), m_level(level) {
    if (m_pLog != nullptr) {
      m_pLog->WriteFormat(level, &m_entryText, format, args...);
      m_pLog->Indent();
    }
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
  C_BasicLog_Log* m_pLog;
  CString m_exitText;
  // The entry text when its line was not written.
  CString m_entryText;
  int m_level;
};
