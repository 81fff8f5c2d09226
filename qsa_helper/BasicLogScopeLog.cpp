#include "qsa_helper/BasicLogScopeLog.h"

C_BasicLog_ScopeLog::~C_BasicLog_ScopeLog() {
  if (m_pLog == nullptr) {
    return;
  }
  m_pLog->Unindent();
  if (m_exitText.IsEmpty()) {
    return;
  }
  if (!m_entryText.IsEmpty()) {
    LogPrintf(m_pLog, m_level, u"%s", m_entryText);
  }
  LogPrintf(m_pLog, m_level, u"%s", m_exitText);
}
