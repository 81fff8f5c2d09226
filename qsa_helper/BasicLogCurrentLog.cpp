#include "qsa_helper/BasicLogCurrentLog.h"

#include <thread>

#include "qsa_helper/BasicLogLog.h"

// Every access below is sequentially consistent where a use and a retirement meet: a use counts itself before it
// reads the log, and Retire unpublishes the log before it reads the counts, so a use that found the retired log is
// seen in its slot. The count's release at the end of a use hands the use's work to the waiting Retire.

C_BasicLog_CurrentLog& C_BasicLog_CurrentLog::operator=(C_BasicLog_Log* log) {
  m_log.store(log, std::memory_order_seq_cst);
  C_BasicLog_LogOut::LevelsChanged();
  return *this;
}

void C_BasicLog_CurrentLog::Retire(C_BasicLog_Log* log) {
  C_BasicLog_Log* expected = log;
  m_log.compare_exchange_strong(expected, nullptr, std::memory_order_seq_cst);
  C_BasicLog_LogOut::LevelsChanged();
  std::lock_guard<std::mutex> hold(m_retireLock);
  for (int flip = 0; flip < 2; ++flip) {
    const unsigned slot = m_epoch.fetch_add(1, std::memory_order_seq_cst) & 1U;
    DrainSlot(slot);
  }
}

void C_BasicLog_CurrentLog::DrainSlot(unsigned slot) {
  while (m_uses[slot].load(std::memory_order_acquire) != 0) {
    std::this_thread::yield();
  }
}

void C_BasicLog_CurrentLog::KeepLevelOf(const C_BasicLog_Log* log) const {
  const uint64_t kept = log->KeptLevel();
  if (m_log.load(std::memory_order_seq_cst) == log) m_keptLevel.store(kept, std::memory_order_seq_cst);
}

BOOL C_BasicLog_CurrentLog::IsLevelEnabled(int level) const {
  if (!MayTake(level)) return FALSE;
  const C_BasicLog_LogUse use(*this);
  return use.Get() != nullptr ? use.Get()->IsLevelEnabled(level) : FALSE;
}

C_BasicLog_LogUse::C_BasicLog_LogUse(const C_BasicLog_CurrentLog& current)
    : m_current(current), m_slot(current.m_epoch.load(std::memory_order_seq_cst) & 1U) {
  m_current.m_uses[m_slot].fetch_add(1, std::memory_order_seq_cst);
  m_pLog = m_current.m_log.load(std::memory_order_seq_cst);
}

C_BasicLog_LogUse::~C_BasicLog_LogUse() { m_current.m_uses[m_slot].fetch_sub(1, std::memory_order_release); }
