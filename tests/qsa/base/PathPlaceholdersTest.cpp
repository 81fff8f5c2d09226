#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/mfc/AfxResource.h"
#include "platform/kernel/Clock.h"
#include "platform/types/WideString.h"
#include "platform/types/WinFormat.h"
#include "qsa/base/FileHelpers.h"
#include "support/TempRoot.h"

namespace {

namespace fs = std::filesystem;

std::u16string Text(const CString& text) { return std::u16string(text.GetString(), text.GetLength()); }

std::u16string WithoutBackslash(std::u16string folder) {
  if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
  return folder;
}

SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = month;
  time.wDay = day;
  time.wHour = hour;
  time.wMinute = minute;
  time.wSecond = second;
  return time;
}

// A temporary drive C: and a clock standing at 3 May 2024, 10:20:30 UTC.
class PathPlaceholdersTest : public ::testing::Test {
 protected:
  PathPlaceholdersTest() : m_clock(Utc(2024, 5, 3, 10, 20, 30)) {}

  static SYSTEMTIME Local() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return local;
  }
  static std::u16string Date() {
    const SYSTEMTIME local = Local();
    return winfmt::Format(u"%04d-%02d-%02d", local.wYear, local.wMonth, local.wDay);
  }
  static std::u16string Temp() { return WithoutBackslash(Text(GetTempFolder())); }
  static fs::path Linux(const std::u16string& windows) { return platform::MapToLinux(windows).path; }

 private:
  testsupport::TempRoot m_root;
  platform::TestClock m_clock;
};

TEST_F(PathPlaceholdersTest, TimeCodesAndFolders) {
  const SYSTEMTIME local = Local();
  const std::u16string host = WithoutBackslash(Text(GetDirectoryFromPath(GetHostExecutablePath())));
  const std::u16string module = WithoutBackslash(Text(GetDirectoryFromPath(GetModulePath(AfxGetInstanceHandle()))));
  const struct {
    const WCHAR* pattern;
    std::u16string expected;
  } rows[] = {
      {u"*P\\logs", host + u"\\logs"},
      {u"*p\\logs", host + u"\\logs"},
      {u"*d\\x;*D", module + u"\\x;" + module},
      {u"*t", Temp()},
      {u"*T\\%Y\\%m", Temp() + winfmt::Format(u"\\%04d\\%02d", local.wYear, local.wMonth)},
      {u"%H-%M-%S", winfmt::Format(u"%02d-%02d-%02d", local.wHour, local.wMinute, local.wSecond)},
      {u"100%% *x", u"100% *x"},
      {u"", u""},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(Utf16ToUtf8(Text(ExpandPathPlaceholders(row.pattern, FALSE))), Utf16ToUtf8(row.expected))
        << Utf16ToUtf8(row.pattern);
  }
  EXPECT_TRUE(ExpandPathPlaceholders(nullptr, FALSE).IsEmpty());
  EXPECT_TRUE(ExpandPathPlaceholders(std::u16string(kMaxFormattedPatternBytes + 1, u'x').c_str(), FALSE).IsEmpty());
}

TEST_F(PathPlaceholdersTest, FirstFreeNameIsChosen) {
  const std::u16string exports = Temp() + u"\\Exports\\";
  fs::create_directories(Linux(exports + Date()));
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\Exports\\%Y-%m-%d*a", FALSE)), exports + Date() + u"_1");
  EXPECT_FALSE(fs::exists(Linux(exports + Date() + u"_1")));
  std::ofstream(Linux(exports + Date() + u"_1")) << "a file takes the name too";
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\Exports\\%Y-%m-%d*a", TRUE)), exports + Date() + u"_2");
  EXPECT_TRUE(fs::is_directory(Linux(exports + Date() + u"_2")));
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\Fresh*a\\inner", TRUE)), Temp() + u"\\Fresh\\inner");
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\Fresh*a\\inner", TRUE)), Temp() + u"\\Fresh_1\\inner");
}

TEST_F(PathPlaceholdersTest, PatternWithoutUniqueNameIsCreatedOnlyWhenAsked) {
  const std::u16string path = Temp() + u"\\a\\b\\c";
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\a\\b\\c", FALSE)), path);
  EXPECT_FALSE(fs::exists(Linux(Temp() + u"\\a")));
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\a\\b\\c", TRUE)), path);
  EXPECT_TRUE(fs::is_directory(Linux(path)));
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\a\\b\\c", TRUE)), path);
}

TEST_F(PathPlaceholdersTest, EveryNameTakenGivesNoPath) {
  constexpr LONG kNames = 5;
  const fs::path taken = Linux(Temp());
  fs::create_directories(taken / "full");
  for (LONG n = 1; n < kNames; ++n) fs::create_directory(taken / ("full_" + std::to_string(n)));
  EXPECT_TRUE(ExpandPathPlaceholders(u"*t\\full*a", FALSE, kNames).IsEmpty());
  EXPECT_TRUE(ExpandPathPlaceholders(u"*t\\full*a", TRUE, kNames).IsEmpty());
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\full*a", TRUE, kNames + 1)), Temp() + u"\\full_5");
  fs::remove(taken / "full_4");
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\full*a", FALSE, kNames)), Temp() + u"\\full_4");
  EXPECT_EQ(Text(ExpandPathPlaceholders(u"*t\\full*a", FALSE)), Temp() + u"\\full_4");
}

TEST_F(PathPlaceholdersTest, CallersAtTheSameTimeGetDifferentFolders) {
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 25;
  std::mutex resultsLock;  // guards results, filled by every thread
  std::vector<std::u16string> results;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kCallsEach; ++i) {
        const CString path = ExpandPathPlaceholders(u"*t\\runs\\run*a", TRUE);
        std::lock_guard<std::mutex> lock(resultsLock);
        results.push_back(Text(path));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::set<std::u16string> distinct(results.begin(), results.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kCallsEach));
  for (const std::u16string& path : distinct) EXPECT_TRUE(fs::is_directory(Linux(path))) << Utf16ToUtf8(path);
}

}  // namespace
