// Shared pieces of the log tests: an output that records its lines, a parser of the line prefix, and a fixture
// that runs the log on a fixed clock in UTC.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/Clock.h"
#include "platform/types/WideString.h"
#include "qsa_helper/BasicLogLog.h"

namespace logtest {

struct RecordedLine {
  int level;
  std::u16string text;
};

// Records every line it is handed; level, depth, prefix flags and suspension are set by the test.
class RecordingOutput : public C_BasicLog_LogOut {
 public:
  explicit RecordingOutput(int level = LOG_DEBUG4, DWORD flags = BASICLOG_FLAGS_ALL, DWORD maxDepth = 255)
      : m_level(level), m_flags(flags), m_maxDepth(maxDepth) {}

  BOOL IsSuspended() override { return m_suspended; }
  void WriteLine(int level, LPCWSTR text) override {
    if (level <= m_level) lines.push_back({level, text});
  }
  DWORD GetMaxDepth() override { return m_maxDepth; }
  int GetLevel() override { return m_level; }
  void SetLevel(int level) override { m_level = level; }
  DWORD GetFlags() override { return m_flags; }

  void SetSuspended(BOOL suspended) { m_suspended = suspended; }

  std::vector<RecordedLine> lines;

 private:
  int m_level;
  DWORD m_flags;
  DWORD m_maxDepth;
  BOOL m_suspended = FALSE;
};

// The parts of a line written with all four prefix parts.
struct LineFields {
  std::u16string number;  // ten digits
  std::u16string level;   // eleven characters
  std::u16string time;    // "DD.MM.YYYY hh:mm:ss.mmm"
  std::u16string diff;    // seven characters: "+s.mmm ", "###### " or blanks
  std::u16string ids;     // "[pid:0xtid]"
  size_t tabs = 0;
  std::u16string text;
};

inline std::optional<LineFields> ParseLine(const std::u16string& line) {
  // number(10) blank level(11) blank time(23) blank diff(7) blank
  constexpr size_t kIdsAt = 10 + 1 + 11 + 1 + 23 + 1 + 7 + 1;
  if (line.size() < kIdsAt + 1 || line[10] != u' ' || line[22] != u' ' || line[46] != u' ' || line[54] != u' ' ||
      line[kIdsAt] != u'[') {
    return std::nullopt;
  }
  LineFields f;
  f.number = line.substr(0, 10);
  f.level = line.substr(11, 11);
  f.time = line.substr(23, 23);
  f.diff = line.substr(47, 7);
  const size_t close = line.find(u']', kIdsAt);
  if (close == std::u16string::npos) return std::nullopt;
  f.ids = line.substr(kIdsAt, close + 1 - kIdsAt);
  size_t pos = close + 1;
  while (pos < line.size() && line[pos] == u'\t') ++pos;
  f.tabs = pos - close - 1;
  f.text = line.substr(pos);
  return f;
}

inline long Number(const LineFields& f) { return std::stol(Utf16ToUtf8(f.number)); }

inline std::string U8(const std::u16string& text) { return Utf16ToUtf8(text); }

// 20.12.2026 06:20:19.123 UTC, shown in UTC.
inline SYSTEMTIME StartTime() {
  SYSTEMTIME t{};
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 20;
  t.wHour = 6;
  t.wMinute = 20;
  t.wSecond = 19;
  t.wMilliseconds = 123;
  return t;
}

// Runs each test on a stopped clock in UTC and without a global log.
class FixedClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) m_savedTz = tz;
    setenv("TZ", "UTC", 1);
    m_clock.emplace(StartTime());
  }
  void TearDown() override {
    m_clock.reset();
    if (m_savedTz) {
      setenv("TZ", m_savedTz->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    g_pBasicLog = nullptr;
  }

  platform::TestClock& Clock() { return *m_clock; }

 private:
  std::optional<std::string> m_savedTz;
  std::optional<platform::TestClock> m_clock;
};

}  // namespace logtest
