// The three Internet_Settings getters: defaults written back into the profile, profile values and file overrides.
#include <gtest/gtest.h>

#include <string>

#include "SettingsTestSupport.h"
#include "qsa/base/InternetSettings.h"

namespace {

using settingstest::SettingsApp;
using settingstest::WriteIniFile;

struct SettingRow {
  const char16_t* key;
  int (*getter)();
  int defaultValue;
};

const SettingRow kRows[] = {{u"BufferSize", GetInternetBufferSize, 32768},
                            {u"Retries", GetInternetRetries, 3},
                            {u"Timeout", GetInternetTimeout, 20000}};

class InternetSettingsTest : public ::testing::TestWithParam<SettingRow> {
 protected:
  testsupport::TempRoot m_root;
  SettingsApp m_app;
};

TEST_P(InternetSettingsTest, DefaultIsWrittenBackIntoTheProfile) {
  const SettingRow& row = GetParam();
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt(u"Internet_Settings", row.key, -1)), -1);
  EXPECT_EQ(row.getter(), row.defaultValue);
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt(u"Internet_Settings", row.key, -1)), row.defaultValue);
}

TEST_P(InternetSettingsTest, ProfileValueIsRead) {
  const SettingRow& row = GetParam();
  ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", row.key, 4711));
  EXPECT_EQ(row.getter(), 4711);
}

TEST_P(InternetSettingsTest, OverrideFileWinsAndLeavesTheProfileAlone) {
  const SettingRow& row = GetParam();
  ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", row.key, 4711));
  const std::string key = Utf16ToUtf8(row.key);
  m_app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nInternet_Settings*" + key + "=1234\n"), FALSE, FALSE);
  EXPECT_EQ(row.getter(), 1234);
  EXPECT_EQ(static_cast<int>(m_app.GetProfileInt(u"Internet_Settings", row.key, -1)), 4711);
}

TEST_P(InternetSettingsTest, OtherKeysDoNotLeakIntoThisOne) {
  const SettingRow& row = GetParam();
  for (const SettingRow& other : kRows) {
    if (other.getter != row.getter) {
      ASSERT_TRUE(m_app.WriteProfileInt(u"Internet_Settings", other.key, 99));
    }
  }
  EXPECT_EQ(row.getter(), row.defaultValue);
}

INSTANTIATE_TEST_SUITE_P(Keys, InternetSettingsTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<SettingRow>& info) {
                           return Utf16ToUtf8(info.param.key);
                         });

TEST(InternetSettingsWithoutApplication, GettersAnswerTheDefaults) {
  const testsupport::TempRoot root;
  for (const SettingRow& row : kRows) EXPECT_EQ(row.getter(), row.defaultValue) << Utf16ToUtf8(row.key);
}

}  // namespace
