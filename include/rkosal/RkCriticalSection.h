// The exported lock classes: an owner of one re-entrant critical section, and a scoped holder that enters a section
// and leaves it when it goes out of scope.
#pragma once

#include "rkosal/RkOsalExport.h"

// The Windows critical section record; the owner below only keeps its address.
struct CRITICAL_SECTION;

namespace RkOSAL {

// Owns one heap-allocated critical section record. Not copyable: two owners of one record would both delete it.
class RKOSAL_API RkCriticalSection {
 public:
  RkCriticalSection();
  RkCriticalSection(const RkCriticalSection&) = delete;
  RkCriticalSection& operator=(const RkCriticalSection&) = delete;
  ~RkCriticalSection();

  // Waits for the section; the owning thread may enter again and must leave once per entry.
  void Lock();
  void Unlock();
  // Nonzero when the section was entered without waiting.
  int TryLock();
  void AssertLockedByThisThread() const;
  void AssertNotLockedByThisThread() const;

 private:
  CRITICAL_SECTION* m_pSection;
};

// Holds a section for its scope; never enters or leaves twice in a row, so it balances its own entries.
class RKOSAL_API RkCriticalSectionLock {
 public:
  RkCriticalSectionLock(RkCriticalSection& section, int lock);
  RkCriticalSectionLock(const RkCriticalSectionLock&) = delete;
  RkCriticalSectionLock& operator=(const RkCriticalSectionLock&) = delete;
  ~RkCriticalSectionLock();

  void Lock();
  void Unlock();
  int TryLock();
  int IsLocked() const;

 private:
  RkCriticalSection* m_pSection;
  // Nonzero while this holder has entered the section.
  int m_bLocked;
};

// The section's record pointer; the holder's section pointer and its 32-bit flag, padded to pointer alignment.
static_assert(sizeof(RkCriticalSection) == sizeof(void*) && alignof(RkCriticalSection) == alignof(void*));
static_assert(sizeof(RkCriticalSectionLock) == 2 * sizeof(void*) && alignof(RkCriticalSectionLock) == alignof(void*));

}  // namespace RkOSAL
