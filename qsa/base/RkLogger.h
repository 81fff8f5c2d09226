// The component's logging set-up: owns the log that g_pBasicLog points to, the ring buffer that records every line
// from construction on, the multiplier that fans lines out, the log file output of section `logging` and one extra
// output. A base of the application object; Init configures the ring buffer, starts file logging and registers the
// log-export word, whose callback ExportLogFile saves the ring buffer's text as a file the user chooses.
#pragma once

#include <memory>

#include "platform/mfc/CString.h"
#include "platform/mfc/CSyncObject.h"
#include "platform/types/BaseTypes.h"
#include "qsa/base/BasicLogLogOutFile.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogMultiplier.h"
#include "qsa_helper/BasicLogRingBuffer.h"

class CRkLogger {
 public:
  // The ring buffer size Init accepts from the settings; other values keep the default size.
  static constexpr int kMaxRingBufferBytes = 256 * 1024 * 1024;
  // The application object's defaults of the file settings.
  static constexpr int kDefaultFileLevel = LOG_ERR;
  static constexpr int kDefaultDelayed = 1;
  static constexpr int kDefaultMinSize = 0xA00000;
  static constexpr int kDefaultMaxSize = 0x1400000;

  CRkLogger();
  CRkLogger(const CRkLogger&) = delete;
  CRkLogger& operator=(const CRkLogger&) = delete;
  // Deletes an extra output still attached, stops logging that was started and not stopped (with an "APPL-ERR"
  // line), forgets the export word, and unpublishes the log, waiting for the lines other threads are writing to it.
  virtual ~CRkLogger();

  // The system-information header, written when the log output takes LOG_INFO.
  virtual void WriteLogHeader();
  // The application object's lines of the log header.
  virtual void WriteAppHeader() {}

  // Re-sizes (and so empties) the ring buffer and sets its level from `ringbufsize` and `ringbufloglevel` of
  // section `logging`, starts file logging with the given defaults, and registers the word of `hook_magic`.
  void Init(LPCWSTR defaultLogFile, int defaultLevel, int defaultDelayed, int defaultMinSize, int defaultMaxSize);
  // Counted: the first start creates the file output from section `logging` (`logfile` empty: none) and makes the
  // multiplier the log's output again; the stop that matches the last start takes it away, after which nothing is
  // logged, not even into the ring buffer, and deletes the file output, which stores its file.
  void StartFileLog(LPCWSTR defaultLogFile = u"", int defaultLevel = kDefaultFileLevel,
                    int defaultDelayed = kDefaultDelayed, int defaultMinSize = kDefaultMinSize,
                    int defaultMaxSize = kDefaultMaxSize);
  void StopFileLog();
  void Exit() { StopFileLog(); }

  // Appends an output the logger does not own to the multiplier, unless it is there already, under the log's lock;
  // it stays until the logger goes.
  void AddOutputOnce(C_BasicLog_LogOut* output);
  C_BasicLog_LogOut_RingBuffer& GetRingBuffer() { return m_ringBuffer; }
  // The file output while file logging runs with a file; null otherwise.
  C_BasicLog_LogOut_File* GetFileOutput() const { return m_pFileOutput.get(); }
  // The log-export word Init registered; empty before.
  const CString& GetExportWord() const { return m_exportWord; }

 protected:
  C_BasicLog_LogOut_RingBuffer m_ringBuffer;
  C_BasicLog_Log m_log;
  // The multiplier while logging is started, else null.
  C_BasicLog_LogOut* m_pStartedOutput = nullptr;
  C_BasicLog_LogOut_Multiplier m_multiplier;
  // The multiplier holds it as well while file logging runs.
  std::unique_ptr<C_BasicLog_LogOut_File> m_pFileOutput;
  // Owned once attached; the multiplier holds it as well.
  C_BasicLog_LogOut* m_pExtraOutput = nullptr;
  // Serialises starting and stopping.
  CCriticalSection m_lock;
  // Starts not yet matched by a stop.
  int m_startCount = 0;
  CString m_exportWord;

 private:
  // The file output the settings ask for; null without a file name.
  static std::unique_ptr<C_BasicLog_LogOut_File> MakeFileOutput(LPCWSTR defaultLogFile, int defaultLevel,
                                                                int defaultDelayed, int defaultMinSize,
                                                                int defaultMaxSize);
};

// The log-export word's callback: asks for a file name and saves the ring buffer's text there (encrypted for
// ".crp", plain for ".LOG"), emptying the ring buffer; reports success or failure in a message box.
void ExportLogFile();
