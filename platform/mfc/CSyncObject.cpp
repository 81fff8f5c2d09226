#include "platform/mfc/CSyncObject.h"

#include <chrono>

BOOL CCriticalSection::Lock(DWORD timeout) {
  if (timeout == INFINITE) {
    m_section.lock();
    return TRUE;
  }
  if (timeout == 0) {
    return m_section.try_lock() ? TRUE : FALSE;
  }
  return m_section.try_lock_for(std::chrono::milliseconds(timeout)) ? TRUE : FALSE;
}

BOOL CCriticalSection::Unlock() {
  m_section.unlock();
  return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_object(object) {
  if (initialLock) {
    Lock();
  }
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!m_acquired && m_object != nullptr) {
    m_acquired = m_object->Lock(timeout);
  }
  return m_acquired;
}

BOOL CSingleLock::Unlock() {
  if (m_acquired) {
    m_acquired = !m_object->Unlock();
  }
  return !m_acquired;
}
