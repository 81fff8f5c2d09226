// Shared pieces of the HTTP client tests: a log that keeps the texts of its lines (without the prefix) for the test
// to read, installed as the component's log while it lives.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogLogOut.h"

namespace httpfiletest {

// Keeps every line at or below its level; the log asks for no prefix parts, so a line is its text.
class LineCapture : public C_BasicLog_LogOut {
 public:
  BOOL IsSuspended() override { return FALSE; }
  void WriteLine(int, LPCWSTR text) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.emplace_back(text);
  }
  DWORD GetMaxDepth() override { return 100; }
  int GetLevel() override { return m_level; }
  void SetLevel(int level) override { m_level = level; }
  DWORD GetFlags() override { return 0; }

  std::vector<std::u16string> Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::u16string> lines;
    lines.swap(m_lines);
    return lines;
  }

 private:
  // Guards m_lines, which threads under test add to.
  std::mutex m_lock;
  std::vector<std::u16string> m_lines;
  int m_level = LOG_DEBUG;
};

// The capture as the component's log for the scope's lifetime.
class CapturedLog {
 public:
  CapturedLog() : m_log(&m_capture), m_saved(g_pBasicLog) { g_pBasicLog = &m_log; }
  ~CapturedLog() { g_pBasicLog = m_saved; }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  std::vector<std::u16string> Take() { return m_capture.Take(); }
  // All lines joined with line feeds.
  std::u16string TakeText() {
    std::u16string all;
    for (const std::u16string& line : Take()) all += line + u"\n";
    return all;
  }

 private:
  LineCapture m_capture;
  C_BasicLog_Log m_log;
  C_BasicLog_Log* m_saved;
};

}  // namespace httpfiletest
