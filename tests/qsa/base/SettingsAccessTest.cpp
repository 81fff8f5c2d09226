// Reading settings through the current application object: its store's answers when it is one, the defaults and
// no profile writes when there is none or it is no settings store.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "SettingsTestSupport.h"
#include "qsa/base/SettingsAccess.h"

namespace {

using settingstest::SettingsApp;
using settingstest::Text;
using settingstest::WriteIniFile;

// An application object that keeps no settings; its profile is where SettingsApp's is.
class PlainApp : public CWinApp {
 public:
  PlainApp() : CWinApp(u"SettingsTest") { SetRegistryKey(u"OrvekTest"); }
};

TEST(SettingsAccessTest, WithoutASettingsStoreTheDefaultsAnswerAndNothingIsWritten) {
  testsupport::TempRoot root;
  ASSERT_EQ(AfxGetApp(), nullptr);
  EXPECT_EQ(ReadSettingInt(u"Internet_Settings", u"Retries", 3, TRUE), 3);
  EXPECT_EQ(Text(ReadSettingString(u"ping", u"url", u"http://default/", TRUE)), u"http://default/");

  PlainApp app;
  ASSERT_TRUE(app.WriteProfileInt(u"Internet_Settings", u"Timeout", 4711));
  EXPECT_EQ(ReadSettingInt(u"Internet_Settings", u"Timeout", 20000, TRUE), 20000);
  EXPECT_EQ(ReadSettingInt(u"Internet_Settings", u"Retries", 3, TRUE), 3);
  EXPECT_EQ(static_cast<int>(app.GetProfileInt(u"Internet_Settings", u"Retries", -1)), -1);
  EXPECT_EQ(Text(ReadSettingString(u"ping", u"url", u"http://default/", TRUE)), u"http://default/");
}

TEST(SettingsAccessTest, TheCurrentStoreAnswersWithItsFilesAndProfile) {
  testsupport::TempRoot root;
  SettingsApp app;
  ASSERT_TRUE(app.WriteProfileInt(u"Internet_Settings", u"Timeout", 4711));
  app.AddIniFile(WriteIniFile("a.ini", "[orvekqsa-overrides]\nping*url=http://override/\n"), FALSE, FALSE);

  EXPECT_EQ(ReadSettingInt(u"Internet_Settings", u"Timeout", 20000), 4711);
  EXPECT_EQ(Text(ReadSettingString(u"ping", u"url", u"http://default/")), u"http://override/");
  EXPECT_EQ(ReadSettingInt(u"Internet_Settings", u"Retries", 3, TRUE), 3);
  EXPECT_EQ(static_cast<int>(app.GetProfileInt(u"Internet_Settings", u"Retries", -1)), 3);
}

}  // namespace
