// The class library's synchronisation objects: the abstract lockable object, the re-entrant critical section that
// the log, its outputs and the traced lock build on, and the scoped hold of one such object.
#pragma once

#include <mutex>

#include "platform/types/BaseTypes.h"

// Something a thread can wait for and release; the handle is null for objects without a kernel handle.
class CSyncObject {
 public:
  CSyncObject() = default;
  CSyncObject(const CSyncObject&) = delete;
  CSyncObject& operator=(const CSyncObject&) = delete;
  virtual ~CSyncObject() = default;

  // Waits at most timeout milliseconds (INFINITE: without limit); TRUE when the object is now held.
  virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
  // Releases one hold; TRUE when it was released.
  virtual BOOL Unlock() = 0;

  operator HANDLE() const { return m_hObject; }

  HANDLE m_hObject = nullptr;
};

// A critical section: re-entrant for the thread that holds it, so code under it may call code that takes it again.
class CCriticalSection : public CSyncObject {
 public:
  BOOL Lock(DWORD timeout = INFINITE) override;
  BOOL Unlock() override;

 private:
  // The section itself; held recursively by one thread at a time.
  std::recursive_timed_mutex m_section;
};

// Holds a synchronisation object for the lifetime of the scope (or from Lock to Unlock); never holds it twice.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;
  ~CSingleLock();

  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();
  BOOL IsLocked() const { return m_acquired; }

 private:
  CSyncObject* m_object;
  BOOL m_acquired = FALSE;
};
