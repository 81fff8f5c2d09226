// The log output that collects lines in two memory buffers, sized by its level, while a writer thread of its own
// appends the full one to the file every 100 ms, so that logging does not wait for the disk.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "qsa/base/BasicLogLogOutFile.h"

class C_BasicLog_LogOut_File_Delayed : public C_BasicLog_LogOut_File {
 public:
  // How often the writer appends what was collected.
  static constexpr DWORD kFlushIntervalMs = 100;
  // Attempts to write one buffer before its text is given up.
  static constexpr int kWriteAttempts = 9;

  // Characters each buffer holds at a level.
  static DWORD BufferCharsForLevel(int level);

  C_BasicLog_LogOut_File_Delayed(LPCWSTR fileName, int level, int minSize, int maxSize);
  // Wakes the writer and waits until it has written every waiting line and ended, then stores the file.
  ~C_BasicLog_LogOut_File_Delayed() override;

  void WriteLine(int level, LPCWSTR text) override;

  // Characters of each buffer; 0 when the buffers could not be had and lines are written at once.
  DWORD GetBufferChars() const { return m_buffers[0] ? m_capacity : 0; }

 private:
  void RunWriter();
  // Appends the inactive buffer to the file and empties it.
  void FlushInactive();

  DWORD m_capacity = 0;
  std::unique_ptr<WCHAR[]> m_buffers[2];
  // Guards m_used, m_active, m_stop and m_writerNeeded between WriteLine and the writer; the writer writes the inactive buffer to
  // the file without it.
  std::mutex m_bufferLock;
  DWORD m_used[2] = {0, 0};
  int m_active = 0;
  bool m_stop = false;
  // Set by a WriteLine that found the active buffer full.
  bool m_writerNeeded = false;
  // Wakes the writer early: a full buffer, or the stop.
  std::condition_variable m_writerWake;
  // Tells a waiting WriteLine that the buffers were swapped.
  std::condition_variable m_swapped;
  std::thread m_writer;
};
