// Expansion of %NAME% by the Windows rules, with TEMP and TMP naming the Windows temporary folder.
#include "platform/system/Environment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/TempFiles.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "support/ScopedEnvironment.h"
#include "support/TempRoot.h"

namespace {

std::u16string Expand(const char16_t* text) {
  WCHAR buffer[512];
  const DWORD length = ExpandEnvironmentStringsW(text, buffer, 512);
  EXPECT_GT(length, 0u);
  return std::u16string(buffer, length - 1);
}

std::u16string TempFolder() {
  WCHAR folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return std::u16string(folder, length - 1);
}

class EnvironmentTest : public testing::Test {
 protected:
  testsupport::TempRoot root_;
  testsupport::ScopedEnvironment name_{"ORVEK_TEST_NAME", "Value"};
  testsupport::ScopedEnvironment undefined_{"ORVEK_TEST_UNDEFINED", nullptr};
};

TEST_F(EnvironmentTest, ReplacesDefinedNamesAndKeepsTheRest) {
  const struct {
    const char16_t* text;
    std::u16string expanded;
  } rows[] = {
      {u"a%ORVEK_TEST_NAME%b", u"aValueb"},
      {u"%orvek_test_name%", u"Value"},
      {u"%ORVEK_TEST_NAME%%ORVEK_TEST_NAME%", u"ValueValue"},
      {u"%ORVEK_TEST_UNDEFINED%\\x.log", u"%ORVEK_TEST_UNDEFINED%\\x.log"},
      {u"%ORVEK_TEST_UNDEFINED%ORVEK_TEST_NAME%", u"%ORVEK_TEST_UNDEFINEDValue"},
      {u"100%", u"100%"},
      {u"%%", u"%%"},
      {u"no names", u"no names"},
      {u"", u""},
  };
  for (const auto& row : rows) EXPECT_EQ(Expand(row.text), row.expanded);
}

TEST_F(EnvironmentTest, TempAndTmpAreTheWindowsTemporaryFolder) {
  const testsupport::ScopedEnvironment linuxTemp("TEMP", "/var/tmp");
  EXPECT_EQ(Expand(u"%TEMP%\\x.log"), TempFolder() + u"\\x.log");
  EXPECT_EQ(Expand(u"%tmp%"), TempFolder());
  EXPECT_EQ(TempFolder().substr(0, 9), u"C:\\users\\");
}

TEST_F(EnvironmentTest, ASmallBufferIsLeftAloneAndGetsTheSizeNeeded) {
  WCHAR buffer[4] = {u'k', u'e', u'e', u'p'};
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ORVEK_TEST_NAME%", buffer, 4), 6u);
  EXPECT_EQ(std::u16string(buffer, 4), u"keep");
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ORVEK_TEST_NAME%", nullptr, 0), 6u);
  WCHAR exact[6];
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ORVEK_TEST_NAME%", exact, 6), 6u);
  EXPECT_EQ(std::u16string(exact), u"Value");
}

TEST_F(EnvironmentTest, ANullSourceIsAnInvalidParameter) {
  WCHAR buffer[8];
  EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, buffer, 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
