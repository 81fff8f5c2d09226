#include "rkosal/RkCriticalSection.h"

#include <new>

#include "platform/mfc/CException.h"
#include "platform/system/CriticalSection.h"

namespace RkOSAL {

RkCriticalSection::RkCriticalSection() : m_pSection(new (std::nothrow) CRITICAL_SECTION) {
  if (m_pSection == nullptr) AfxThrowMemoryException();
  InitializeCriticalSection(m_pSection);
}

RkCriticalSection::~RkCriticalSection() {
  if (m_pSection == nullptr) return;
  DeleteCriticalSection(m_pSection);
  delete m_pSection;
}

void RkCriticalSection::Lock() { EnterCriticalSection(m_pSection); }

void RkCriticalSection::Unlock() { LeaveCriticalSection(m_pSection); }

int RkCriticalSection::TryLock() { return TryEnterCriticalSection(m_pSection); }

void RkCriticalSection::AssertLockedByThisThread() const {}

void RkCriticalSection::AssertNotLockedByThisThread() const {}

RkCriticalSectionLock::RkCriticalSectionLock(RkCriticalSection& section, int lock)
    : m_pSection(&section), m_bLocked(0) {
  if (lock == 0) return;
  m_pSection->Lock();
  m_bLocked = lock;
}

RkCriticalSectionLock::~RkCriticalSectionLock() { Unlock(); }

void RkCriticalSectionLock::Lock() {
  if (m_bLocked != 0) return;
  m_pSection->Lock();
  m_bLocked = 1;
}

void RkCriticalSectionLock::Unlock() {
  if (m_bLocked == 0) return;
  m_pSection->Unlock();
  m_bLocked = 0;
}

int RkCriticalSectionLock::TryLock() {
  if (m_bLocked != 0) return m_bLocked;
  m_bLocked = m_pSection->TryLock();
  return m_bLocked;
}

int RkCriticalSectionLock::IsLocked() const { return m_bLocked; }

}  // namespace RkOSAL
