// The component's logging set-up: owns the log that g_pBasicLog points to, the ring buffer that records every line
// from construction on, and the multiplier that fans lines out to the ring buffer and one extra output. A base of
// the application object; Init configures the ring buffer from section `logging` of the settings store.
#pragma once

#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogMultiplier.h"
#include "qsa_helper/BasicLogRingBuffer.h"

class CRkLogger {
 public:
  // The ring buffer size Init accepts from the settings; other values keep the default size.
  static constexpr int kMaxRingBufferBytes = 256 * 1024 * 1024;

  CRkLogger();
  CRkLogger(const CRkLogger&) = delete;
  CRkLogger& operator=(const CRkLogger&) = delete;
  // Deletes an extra output still attached, stops logging that was started and not stopped, and unpublishes the
  // log, waiting for the lines other threads are writing to it.
  virtual ~CRkLogger();

  // The application object's lines of the log header.
  virtual void WriteAppHeader() {}

  // Re-sizes (and so empties) the ring buffer and sets its level from `ringbufsize` and `ringbufloglevel` of
  // section `logging`, then starts logging.
  void Init();
  // Counted: the first start makes the multiplier the log's output again; the stop that matches the last start
  // takes it away, after which nothing is logged, not even into the ring buffer.
  void StartFileLog();
  void StopFileLog();
  void Exit() { StopFileLog(); }

  C_BasicLog_LogOut_RingBuffer& GetRingBuffer() { return m_ringBuffer; }

 protected:
  C_BasicLog_LogOut_RingBuffer m_ringBuffer;
  C_BasicLog_Log m_log;
  // The multiplier while logging is started, else null.
  C_BasicLog_LogOut* m_pStartedOutput = nullptr;
  C_BasicLog_LogOut_Multiplier m_multiplier;
  // Owned once attached; the multiplier holds it as well.
  C_BasicLog_LogOut* m_pExtraOutput = nullptr;
  // Serialises starting and stopping.
  CCriticalSection m_lock;
  // Starts not yet matched by a stop.
  int m_startCount = 0;
};
