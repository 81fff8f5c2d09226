#include "qsa/base/TickTimer.h"

#include "platform/kernel/Clock.h"

CTickTimer::CTickTimer(ULONGLONG interval) : m_start(GetTickCount()), m_interval(interval) {}

void CTickTimer::Restart() { m_start = GetTickCount(); }

void CTickTimer::SetInterval(ULONGLONG interval) {
  m_interval = interval;
  Restart();
}

BOOL CTickTimer::IsElapsed() {
  // Unsigned 32-bit arithmetic gives the right difference also when the counter wrapped since the start.
  m_elapsed = static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(m_start));
  if (m_elapsed <= m_interval) return FALSE;
  Restart();
  return TRUE;
}
