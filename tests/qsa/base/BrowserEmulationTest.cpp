// The browser's registry values: the host program's emulation mode from the installed version or the setting,
// written, replaced and removed under the configured key, and the three script-debugger switches.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SettingsTestSupport.h"
#include "qsa/base/BrowserEmulation.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/Registry.h"

namespace {

using settingstest::SettingsApp;

// The key the tests read by default. Mode() looks here unless a test passes another path, so a
// test that configures its own key can also check that this one stayed empty.
constexpr WCHAR kEmulationKey[] =
    u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr WCHAR kMainKey[] = u"Software\\Microsoft\\Internet Explorer\\Main";

class BrowserEmulationTest : public testing::Test {
 protected:
  void SetVersion(LPCWSTR version) {
    ASSERT_TRUE(CRegistry(HKEY_LOCAL_MACHINE).WriteString(u"Software\\Microsoft\\Internet Explorer", u"svcVersion",
                                                          version));
  }
  // The host program's value under the key; nothing when there is none.
  std::optional<DWORD> Mode(LPCWSTR key = kEmulationKey) {
    // A failed read becomes nullopt, which keeps "no value" apart from a stored 0. The tests for
    // removal depend on that difference.
    DWORD mode = 0;
    if (!CRegistry(HKEY_CURRENT_USER).ReadDword(key, program_, mode)) return std::nullopt;
    return mode;
  }
  CString Text(LPCWSTR name) {
    CString text;
    EXPECT_TRUE(CRegistry(HKEY_CURRENT_USER).ReadString(kMainKey, name, text)) << Utf16ToUtf8(name);
    return text;
  }

  testsupport::TempRoot root_;
  SettingsApp app_;
  // The registry value is named after the running executable, without its folder. In a test that
  // is the test program itself, so the name is derived here instead of being written out.
  const CString program_ = GetFileNameFromPath(GetHostExecutablePath(), TRUE);
};

// A null version means that no installed version is recorded at all; a mode of nullopt means that
// no value may be written.
struct VersionCase {
  const char16_t* version;
  std::optional<DWORD> mode;
};

class BrowserEmulationVersionTest : public BrowserEmulationTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(BrowserEmulationVersionTest, TheInstalledMajorVersionGivesTheMode) {
  if (GetParam().version != nullptr) SetVersion(GetParam().version);
  ApplyBrowserEmulation();
  EXPECT_EQ(Mode(), GetParam().mode);
}

// The number before the first dot is multiplied by 1000, so 9.11.9600 gives 9000. Versions above
// 11 are held at 11000, as 12.5 shows. A major version below 8, text that does not start with a
// digit, and a missing version all write nothing.
INSTANTIATE_TEST_SUITE_P(Versions, BrowserEmulationVersionTest,
                         testing::Values(VersionCase{u"11.0.19041.1", 11000}, VersionCase{u"12.5", 11000},
                                         VersionCase{u"10.0.9200.16384", 10000}, VersionCase{u"9.11.9600", 9000},
                                         VersionCase{u"9", 9000}, VersionCase{u"8.0.7601", 8000},
                                         VersionCase{u"7.0", std::nullopt}, VersionCase{u"v9", std::nullopt},
                                         VersionCase{nullptr, std::nullopt}));

TEST_F(BrowserEmulationTest, TheSettingChoosesTheModeAndZeroRemovesTheValue) {
  // Version 9.0 alone would give 9000, so reading 12001 below proves that the setting wins over
  // the version.
  SetVersion(u"9.0");
  ASSERT_TRUE(app_.WriteProfileInt(u"ie", u"emulation_mode", 12001));
  ApplyBrowserEmulation();
  EXPECT_EQ(Mode(), 12001u);
  ASSERT_TRUE(app_.WriteProfileInt(u"ie", u"emulation_mode", 0));
  // A second program's value shares the key, so the test can tell removing one value from deleting
  // the whole key.
  const DWORD other = 8000;
  ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER).WriteDword(kEmulationKey, u"other.exe", &other));
  ApplyBrowserEmulation();
  EXPECT_EQ(Mode(), std::nullopt) << "removed, none written";
  DWORD kept = 0;
  EXPECT_TRUE(CRegistry(HKEY_CURRENT_USER).ReadDword(kEmulationKey, u"other.exe", kept));
  // 99 is the fallback passed to the read. Getting it back shows that applying the mode did not
  // store a subkey setting.
  EXPECT_EQ(app_.GetProfileInt(u"ie", u"emulation_subkey", 99), 99u) << "nothing written back";
}

TEST_F(BrowserEmulationTest, TheConfiguredKeyIsUsedAndRemovalLeavesOtherPrograms) {
  SetVersion(u"11.0");
  ASSERT_TRUE(app_.WriteProfileString(u"ie", u"emulation_subkey", u"Software\\Test\\Emulation"));
  ApplyBrowserEmulation();
  EXPECT_EQ(Mode(u"Software\\Test\\Emulation"), 11000u);
  // The default key must stay empty, since a configured key replaces it and is not written in
  // addition to it.
  EXPECT_EQ(Mode(), std::nullopt);
  const DWORD other = 9000;
  ASSERT_TRUE(CRegistry(HKEY_CURRENT_USER).WriteDword(u"Software\\Test\\Emulation", u"other.exe", &other));
  RemoveBrowserEmulation();
  EXPECT_EQ(Mode(u"Software\\Test\\Emulation"), std::nullopt);
  DWORD kept = 0;
  EXPECT_TRUE(CRegistry(HKEY_CURRENT_USER).ReadDword(u"Software\\Test\\Emulation", u"other.exe", kept));
  RemoveBrowserEmulation();
  EXPECT_EQ(Mode(u"Software\\Test\\Emulation"), std::nullopt) << "removing what is gone is no error";
}

// The switches are stored as the texts "yes" and "no", not as numbers. The second call runs over
// the values of the first, so the test also shows that existing texts are replaced in both
// directions.
TEST_F(BrowserEmulationTest, ScriptDebuggerSwitchesFollowQuiet) {
  SetScriptDebuggerOptions(true);
  EXPECT_EQ(Text(u"Error Dlg Displayed On Every Error"), u"no");
  EXPECT_EQ(Text(u"Disable Script Debugger"), u"yes");
  EXPECT_EQ(Text(u"DisableScriptDebuggerIE"), u"no");
  SetScriptDebuggerOptions(false);
  EXPECT_EQ(Text(u"Error Dlg Displayed On Every Error"), u"yes");
  EXPECT_EQ(Text(u"Disable Script Debugger"), u"no");
  EXPECT_EQ(Text(u"DisableScriptDebuggerIE"), u"yes");
}

}  // namespace
