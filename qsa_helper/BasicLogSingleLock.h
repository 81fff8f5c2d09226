// A traced lock over a class-library synchronisation object: every step (constructed, requested, locked or failed,
// unlocked, destructed) writes a LOG_DEBUG4 line to g_pBasicLog with the step's source location and the lock's.
#pragma once

#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"

class C_BasicLog_SingleLock {
 public:
  // file is the wide source path of the construction site (a literal: it is not copied).
  C_BasicLog_SingleLock(LPCWSTR file, int line, CSyncObject* object, BOOL lockAtOnce);
  C_BasicLog_SingleLock(const C_BasicLog_SingleLock&) = delete;
  C_BasicLog_SingleLock& operator=(const C_BasicLog_SingleLock&) = delete;
  // Unlocks when still held.
  ~C_BasicLog_SingleLock();

  // Waits at most timeout milliseconds; TRUE when held. A wrapper that already holds the object does not wait again.
  BOOL Lock(LPCWSTR file, int line, DWORD timeout = INFINITE);
  // TRUE when the wrapper no longer holds the object; writes nothing when it did not hold it.
  BOOL Unlock(LPCWSTR file, int line);

 private:
  void Trace(LPCWSTR step, LPCWSTR file, int line) const;

  CSyncObject* m_pObject;
  HANDLE m_hObject;
  BOOL m_bLocked = FALSE;
  LPCWSTR m_file;
  int m_line;
};
