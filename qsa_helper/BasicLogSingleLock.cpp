#include "qsa_helper/BasicLogSingleLock.h"

#include "qsa_helper/BasicLogLog.h"

namespace {

// The file name of a source path: what follows its last backslash (or slash, for paths of this platform).
LPCWSTR FileName(LPCWSTR path) {
  if (path == nullptr) {
    return u"";
  }
  LPCWSTR name = path;
  for (LPCWSTR p = path; *p != 0; ++p) {
    if (*p == u'\\' || *p == u'/') {
      name = p + 1;
    }
  }
  return name;
}

}  // namespace

C_BasicLog_SingleLock::C_BasicLog_SingleLock(LPCWSTR file, int line, CSyncObject* object, BOOL lockAtOnce)
    : m_pObject(object), m_hObject(object != nullptr ? object->m_hObject : nullptr), m_file(file), m_line(line) {
  LogPrintf(g_pBasicLog, LOG_DEBUG4, u"*locking* CONSTRUCTING (pObj=0x%08lx) file=%s, %ld",
            static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_pObject)), FileName(m_file), static_cast<LONG>(m_line));
  if (const C_BasicLog_LogUse use(g_pBasicLog); use.Get() != nullptr) {
    use.Get()->Indent();
  }
  if (lockAtOnce) {
    Lock(m_file, m_line, INFINITE);
  }
}

C_BasicLog_SingleLock::~C_BasicLog_SingleLock() {
  Unlock(u"" __FILE__, __LINE__);
  if (const C_BasicLog_LogUse use(g_pBasicLog); use.Get() != nullptr) {
    use.Get()->Unindent();
  }
  LogPrintf(g_pBasicLog, LOG_DEBUG4, u"*locking* DESTRUCTED (pObj=0x%08lx) file=%s, %ld",
            static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_pObject)), FileName(m_file), static_cast<LONG>(m_line));
}

void C_BasicLog_SingleLock::Trace(LPCWSTR step, LPCWSTR file, int line) const {
  LogPrintf(g_pBasicLog, LOG_DEBUG4, u"*locking* %s (pObj=0x%08lx) file=%s, %ld (constructed %s, %ld)", step,
            static_cast<DWORD>(reinterpret_cast<UINT_PTR>(m_pObject)), FileName(file), static_cast<LONG>(line),
            FileName(m_file), static_cast<LONG>(m_line));
}

BOOL C_BasicLog_SingleLock::Lock(LPCWSTR file, int line, DWORD timeout) {
  Trace(u"REQUESTED", file, line);
  if (!m_bLocked && m_pObject != nullptr) {
    m_bLocked = m_pObject->Lock(timeout);
  }
  Trace(m_bLocked ? u"LOCKED" : u"FAILED", file, line);
  return m_bLocked;
}

BOOL C_BasicLog_SingleLock::Unlock(LPCWSTR file, int line) {
  if (m_bLocked) {
    m_bLocked = !m_pObject->Unlock();
    Trace(u"UNLOCKED", file, line);
  }
  return !m_bLocked;
}
