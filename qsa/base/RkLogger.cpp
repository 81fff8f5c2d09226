#include "qsa/base/RkLogger.h"

#include "qsa/base/SettingsAccess.h"
#include "qsa_helper/BasicLogSingleLock.h"

CRkLogger::CRkLogger() : m_log(&m_multiplier) {
  g_pBasicLog = &m_log;
  m_multiplier.AddOutput(&m_ringBuffer);
}

CRkLogger::~CRkLogger() {
  C_BasicLog_LogOut* extra = nullptr;
  {
    CSingleLock hold(&m_log.GetLock(), TRUE);
    extra = m_pExtraOutput;
    m_multiplier.RemoveOutput(extra);
    m_pExtraOutput = nullptr;
  }
  delete extra;
  if (m_pStartedOutput != nullptr) {
    LogPrintf(&m_log, LOG_ERR, u"APPL-ERR: There are %ld open object instances when freeing the DLL",
              static_cast<LONG>(m_startCount));
    m_startCount = 1;
    StopFileLog();
  }
  g_pBasicLog.Retire(&m_log);
}

void CRkLogger::Init() {
  const int size = ReadSettingInt(u"logging", u"ringbufsize", C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
  const int level = ReadSettingInt(u"logging", u"ringbufloglevel", LOG_ERR);
  if (size <= 0 || size > kMaxRingBufferBytes || !m_ringBuffer.InitQueue(static_cast<UINT>(size))) {
    m_ringBuffer.InitQueue(C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
    LogPrintf(&m_log, LOG_ERR, u"Ring buffer size %ld refused; %lu bytes are used", static_cast<LONG>(size),
              C_BasicLog_LogOut_RingBuffer::kDefaultCapacity);
  }
  m_ringBuffer.SetLevel(level);
  StartFileLog();
}

void CRkLogger::StartFileLog() {
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &m_lock, TRUE);
  ++m_startCount;
  if (m_pStartedOutput == nullptr) {
    m_pStartedOutput = &m_multiplier;
    C_BasicLog_Log::SetOutput(&m_multiplier);
  }
}

void CRkLogger::StopFileLog() {
  C_BasicLog_SingleLock hold(u"" __FILE__, __LINE__, &m_lock, TRUE);
  if (m_startCount > 0) --m_startCount;
  if (m_startCount == 0 && m_pStartedOutput != nullptr) {
    m_log.DetachOutput();
    m_pStartedOutput = nullptr;
  }
}
