#include "qsa/base/BasicLogLogOutFileDelayed.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <new>
#include <string>
#include <system_error>

#include "platform/kernel/Process.h"
#include "platform/system/DebugOutput.h"

namespace {

constexpr WCHAR kLineEnd[] = u"\r\n";
constexpr DWORD kLineEndChars = 2;

}  // namespace

DWORD C_BasicLog_LogOut_File_Delayed::BufferCharsForLevel(int level) {
  switch (level) {
    case LOG_NOTICE:
      return 0x80000 / sizeof(WCHAR);
    case LOG_INFO:
      return 0x100000 / sizeof(WCHAR);
    case LOG_DEBUG:
    case LOG_DEBUG2:
    case LOG_DEBUG3:
      return 0x400000 / sizeof(WCHAR);
    default:
      return 0x40000 / sizeof(WCHAR);
  }
}

C_BasicLog_LogOut_File_Delayed::C_BasicLog_LogOut_File_Delayed(LPCWSTR fileName, int level, int minSize,
                                                               int maxSize)
    : C_BasicLog_LogOut_File(fileName, level, minSize, maxSize), m_capacity(BufferCharsForLevel(level)) {
  m_buffers[0].reset(new (std::nothrow) WCHAR[m_capacity]());
  m_buffers[1].reset(new (std::nothrow) WCHAR[m_capacity]());
  if (!m_buffers[0] || !m_buffers[1]) {
    m_buffers[0].reset();
    m_buffers[1].reset();
    return;
  }
  std::promise<DWORD> started;
  std::future<DWORD> threadId = started.get_future();
  try {
    m_writer = std::thread([this, &started] {
      started.set_value(GetCurrentThreadId());
      RunWriter();
    });
  } catch (const std::system_error&) {
    m_buffers[0].reset();
    m_buffers[1].reset();
    return;
  }
  CString line;
  line.Format(u"*beginthread* tid=0x%08lx (pid=0x%08lx) C_BasicLog_LogOut_File_Delayed(filename=%s)\r\n",
              threadId.get(), GetCurrentProcessId(), fileName);
  OutputDebugStringW(line);
}

C_BasicLog_LogOut_File_Delayed::~C_BasicLog_LogOut_File_Delayed() {
  if (!m_writer.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(m_bufferLock);
    m_stop = true;
  }
  m_writerWake.notify_one();
  // The buffers go only once the writer has ended, however long the disk takes.
  m_writer.join();
}

void C_BasicLog_LogOut_File_Delayed::WriteLine(int level, LPCWSTR text) {
  if (GetLevel() < level || text == nullptr) return;
  if (!m_buffers[0]) {
    C_BasicLog_LogOut_File::WriteLine(level, text);
    return;
  }
  // The log cuts its lines far below a buffer's size; a longer text from elsewhere is cut to fit.
  const DWORD fitting =
      std::min<DWORD>(static_cast<DWORD>(std::char_traits<WCHAR>::length(text)), m_capacity - kLineEndChars - 1);
  std::unique_lock<std::mutex> hold(m_bufferLock);
  while (m_used[m_active] + fitting + kLineEndChars >= m_capacity) {
    m_writerNeeded = true;
    m_writerWake.notify_one();
    m_swapped.wait(hold);
  }
  WCHAR* end = m_buffers[m_active].get() + m_used[m_active];
  std::memcpy(end, text, fitting * sizeof(WCHAR));
  std::memcpy(end + fitting, kLineEnd, kLineEndChars * sizeof(WCHAR));
  m_used[m_active] += fitting + kLineEndChars;
}

void C_BasicLog_LogOut_File_Delayed::RunWriter() {
  for (;;) {
    for (int turn = 0; turn < 2; ++turn) {
      FlushInactive();
      {
        std::lock_guard<std::mutex> hold(m_bufferLock);
        m_active = 1 - m_active;
      }
      m_swapped.notify_all();
    }
    std::unique_lock<std::mutex> hold(m_bufferLock);
    if (m_stop) {
      if (m_used[0] == 0 && m_used[1] == 0) return;
      continue;
    }
    m_writerWake.wait_for(hold, std::chrono::milliseconds(kFlushIntervalMs),
                          [this] { return m_stop || m_writerNeeded; });
    m_writerNeeded = false;
  }
}

void C_BasicLog_LogOut_File_Delayed::FlushInactive() {
  int inactive = 0;
  DWORD used = 0;
  {
    std::lock_guard<std::mutex> hold(m_bufferLock);
    inactive = 1 - m_active;
    used = m_used[inactive];
  }
  if (used == 0) return;
  const BYTE* data = reinterpret_cast<const BYTE*>(m_buffers[inactive].get());
  DWORD missing = used * sizeof(WCHAR);
  int attempts = 0;
  while (missing > 0 && attempts < kWriteAttempts) {
    ++attempts;
    C_BasicLog_FileStream file = OpenForAppend();
    const DWORD written = file.Write(data, missing);
    data += written;
    missing -= written;
  }
  if (attempts > 1) {
    CString warning;
    warning.Format(u"C_BasicLog_LogOut_File_Delayed: %ld attempts to write %s; is the disk full?\r\n",
                   static_cast<LONG>(attempts), GetFileName().GetString());
    OutputDebugStringW(warning);
  }
  std::lock_guard<std::mutex> hold(m_bufferLock);
  m_used[inactive] = 0;
}
