// The temporary folder and temporary file names: their form, creation, uniqueness across threads, and errors.
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FsFixture.h"
#include "platform/fs/TempFiles.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

class TempFilesTest : public FsTest {
 protected:
  static std::u16string Name(UINT number, const std::u16string& folder, const char16_t* prefix, UINT* result) {
    WCHAR buffer[MAX_PATH] = {};
    *result = GetTempFileNameW(folder.c_str(), prefix, number, buffer);
    return buffer;
  }
};

TEST_F(TempFilesTest, TempPathIsBelowTheUsersProfile) {
  const std::u16string expected = u"C:\\users\\" + platform::CurrentUserName() + u"\\AppData\\Local\\Temp\\";
  WCHAR buffer[MAX_PATH];
  EXPECT_EQ(GetTempPathW(3, buffer), expected.size() + 1) << "the room needed";
  ASSERT_EQ(GetTempPathW(MAX_PATH, buffer), expected.size());
  EXPECT_EQ(std::u16string(buffer), expected);
  EXPECT_TRUE(std::filesystem::is_directory(platform::MapToLinux(expected).path)) << "created on demand";
}

TEST_F(TempFilesTest, NewNamesAreCreatedFiles) {
  MakeFolder("tmp");
  UINT first = 0, second = 0;
  const std::u16string a = Name(0, u"C:\\tmp", u"orvek", &first);
  const std::u16string b = Name(0, u"C:\\tmp\\", u"orvek", &second);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(a, b);
  const std::wregex form(L"C:\\\\tmp\\\\orv[0-9A-F]{1,4}\\.tmp");
  for (const auto& [name, number] : {std::pair{a, first}, std::pair{b, second}}) {
    EXPECT_TRUE(std::regex_match(std::wstring(name.begin(), name.end()), form)) << Utf16ToUtf8(name);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", number);
    EXPECT_TRUE(Utf16ToUtf8(name).ends_with(std::string(hex) + ".tmp"));
    EXPECT_EQ(std::filesystem::file_size(platform::MapToLinux(name).path), 0u);
  }
}

TEST_F(TempFilesTest, GivenNumbersAreUsedAndNothingIsCreated) {
  MakeFolder("tmp");
  UINT result = 0;
  EXPECT_EQ(Name(0x1A2B, u"C:\\tmp", u"ab", &result), u"C:\\tmp\\ab1A2B.tmp");
  EXPECT_EQ(result, 0x1A2Bu);
  EXPECT_EQ(Name(0x12345, u"C:\\tmp", nullptr, &result), u"C:\\tmp\\2345.tmp") << "the low 16 bits";
  EXPECT_EQ(result, 0x12345u);
  EXPECT_TRUE(std::filesystem::is_empty(Linux("tmp")));
}

TEST_F(TempFilesTest, ThreadsNeverShareAName) {
  MakeFolder("tmp");
  constexpr int kThreads = 4, kEach = 150;
  std::vector<std::vector<std::u16string>> names(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&names, t] {
      for (int i = 0; i < kEach; ++i) {
        UINT number = 0;
        names[t].push_back(Name(0, u"C:\\tmp", u"thr", &number));
        if (number == 0) names[t].back().clear();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::u16string> all;
  for (const auto& list : names) {
    for (const auto& name : list) {
      EXPECT_FALSE(name.empty());
      all.insert(name);
    }
  }
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
  EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(Linux("tmp")),
                                              std::filesystem::directory_iterator())),
            all.size());
}

TEST_F(TempFilesTest, Errors) {
  WCHAR buffer[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(GetTempFileNameW(u"C:\\missing", u"x", 0, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_EQ(GetTempFileNameW(nullptr, u"x", 0, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  const std::u16string tooLong = u"C:\\" + std::u16string(MAX_PATH - 16, u'a');
  EXPECT_EQ(GetTempFileNameW(tooLong.c_str(), u"x", 0, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(GetTempFileNameW(u"\\\\server\\share", u"x", 0, buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
}

}  // namespace
