// The abstract log output: receives finished lines from the log and says which lines and prefix parts it takes.
#pragma once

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
};
