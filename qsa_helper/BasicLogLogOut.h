// The abstract log output: receives finished lines from the log and says which lines and prefix parts it takes.
#pragma once

#include <atomic>

#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogLevel.h"

class C_BasicLog_LogOut {
 public:
  C_BasicLog_LogOut() = default;
  C_BasicLog_LogOut(const C_BasicLog_LogOut&) = delete;
  C_BasicLog_LogOut& operator=(const C_BasicLog_LogOut&) = delete;
  virtual ~C_BasicLog_LogOut() = default;

  // When TRUE the log writes nothing to this output.
  virtual BOOL IsSuspended() = 0;
  // One finished line: prefix and text, no line break.
  virtual void WriteLine(int level, LPCWSTR text) = 0;
  // Lines whose scope depth is at or above this value are not written.
  virtual DWORD GetMaxDepth() = 0;
  virtual int GetLevel() = 0;
  virtual void SetLevel(int level) = 0;
  // The prefix parts (BASICLOG_FLAG_*) this output wants.
  virtual DWORD GetFlags() { return BASICLOG_FLAGS_ALL; }
  // TRUE when every change of what GetLevel answers is announced with LevelsChanged, so a log may keep the level in
  // hand and drop lines no output takes without its lock. A log asks an output that does not announce on every line.
  virtual BOOL AnnouncesLevelChanges() { return FALSE; }

  // Counts the announced level changes of all outputs of the process; a kept level is good while this stands still.
  static DWORD LevelGeneration() { return s_levelGeneration.load(std::memory_order_acquire); }

 protected:
  friend class C_BasicLog_Log;
  friend class C_BasicLog_CurrentLog;
  // Called after what GetLevel answers has changed: a level set, an output added to or removed from a list, the
  // output of a log replaced, another log published.
  static void LevelsChanged() { s_levelGeneration.fetch_add(1, std::memory_order_acq_rel); }

 private:
  static std::atomic<DWORD> s_levelGeneration;
};
