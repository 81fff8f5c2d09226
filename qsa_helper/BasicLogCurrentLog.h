// The component's current log, which the logger publishes and swaps while any thread writes lines to it, and the
// scoped use of it that keeps the log a line found alive until the line is done. Without a log, lines are dropped.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogLogOut.h"

class C_BasicLog_Log;

class C_BasicLog_CurrentLog {
 public:
  constexpr C_BasicLog_CurrentLog() = default;
  C_BasicLog_CurrentLog(const C_BasicLog_CurrentLog&) = delete;
  C_BasicLog_CurrentLog& operator=(const C_BasicLog_CurrentLog&) = delete;

  // Publishes the log (null: no log). The log it replaces may still be in use; Retire tells when it is not.
  C_BasicLog_CurrentLog& operator=(C_BasicLog_Log* log);
  // The log as published now, for comparisons and for callers that keep that log alive themselves; a line written
  // through it by anyone else goes through a C_BasicLog_LogUse.
  operator C_BasicLog_Log*() const { return m_log.load(std::memory_order_acquire); }

  // Unpublishes the log when it is the current one, then returns once no line that found it is still being
  // written, so that the caller may destroy it. Never to be called while a C_BasicLog_LogUse of this thread lives.
  void Retire(C_BasicLog_Log* log);
  // The log's answer; FALSE without a log.
  BOOL IsLevelEnabled(int level) const;
  // FALSE when the level is known, without a use, to be taken by no output of the current log (as the log's own
  // MayTake, from a copy of its kept level); TRUE when it may be taken.
  bool MayTake(int level) const {
    const uint64_t kept = m_keptLevel.load(std::memory_order_seq_cst);
    return level <= static_cast<int32_t>(static_cast<uint32_t>(kept)) ||
           static_cast<DWORD>(kept >> 32) != C_BasicLog_LogOut::LevelGeneration();
  }
  // Copies the kept level of the log a use found, while that log is still the current one. Publishing another log
  // moves the outputs' level generation after the pointer, so a copy made from a log no longer current is stale.
  void KeepLevelOf(const C_BasicLog_Log* log) const;

 private:
  friend class C_BasicLog_LogUse;

  // Waits until every use counted in the slot has ended.
  void DrainSlot(unsigned slot);

  std::atomic<C_BasicLog_Log*> m_log{nullptr};
  // A copy of the current log's kept level (generation in the upper half, level in the lower); the first copy is
  // taken on the first line, until then every level may be taken.
  mutable std::atomic<uint64_t> m_keptLevel{INT32_MAX};
  // The uses in progress, counted in the slot the epoch's lowest bit chose when each began; Retire moves new uses
  // to the other slot before it drains one, so writers that keep coming cannot hold it up.
  mutable std::atomic<unsigned> m_epoch{0};
  mutable std::atomic<long> m_uses[2] = {0, 0};
  // Serialises retirements, which each flip the epoch twice.
  std::mutex m_retireLock;
};

// One use of the current log: the log it found (or null) stays alive until the use ends.
class C_BasicLog_LogUse {
 public:
  explicit C_BasicLog_LogUse(const C_BasicLog_CurrentLog& current);
  C_BasicLog_LogUse(const C_BasicLog_LogUse&) = delete;
  C_BasicLog_LogUse& operator=(const C_BasicLog_LogUse&) = delete;
  ~C_BasicLog_LogUse();

  C_BasicLog_Log* Get() const { return m_pLog; }

 private:
  const C_BasicLog_CurrentLog& m_current;
  unsigned m_slot;
  C_BasicLog_Log* m_pLog;
};
