// The registry dump over real hives below a temporary root: the value texts by type, the ordinal order of keys and
// lines, a key that cannot be opened, the log of both roots' Internet Explorer keys, and the free space of a
// folder against statvfs.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/types/WideString.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/RkSystemManager.h"

namespace {

using settingstest::SettingsApp;
using settingstest::Text;

constexpr char16_t kIeKey[] = u"Software\\Microsoft\\Internet Explorer";
constexpr char16_t kIeLine[] = u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer]\n";

std::vector<BYTE> Bytes(const void* data, size_t size) {
  const BYTE* begin = static_cast<const BYTE*>(data);
  return std::vector<BYTE>(begin, begin + size);
}

std::vector<BYTE> Wide(const std::u16string& text) { return Bytes(text.data(), text.size() * sizeof(char16_t)); }

void Set(HKEY root, const std::u16string& subKey, const char16_t* name, DWORD type, const std::vector<BYTE>& data) {
  ASSERT_EQ(RegSetKeyValueW(root, subKey.c_str(), name, type, data.data(), static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

void SetText(HKEY root, const std::u16string& subKey, const char16_t* name, const std::u16string& text) {
  Set(root, subKey, name, REG_SZ, Wide(text + u'\0'));
}

class RkSystemManagerTest : public ::testing::Test {
 protected:
  testsupport::TempRoot m_root;
};

struct ValueCase {
  const char* name;
  DWORD type;
  std::vector<BYTE> data;
  std::u16string text;
};

class DumpValueTest : public RkSystemManagerTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(DumpValueTest, ValueTextFollowsTheType) {
  const ValueCase& c = GetParam();
  Set(HKEY_CURRENT_USER, kIeKey, u"v", c.type, c.data);
  CString out;
  EXPECT_EQ(DumpInternetExplorerKey(out, HKEY_CURRENT_USER), 1);
  EXPECT_EQ(Text(out), std::u16string(kIeLine) + u"\t\"v\"=\"" + c.text + u"\"\n");
}

INSTANTIATE_TEST_SUITE_P(
    Types, DumpValueTest,
    ::testing::Values(
        ValueCase{"String", REG_SZ, Wide(std::u16string(u"Start Page\0", 11)), u"Start Page"},
        ValueCase{"StringWithoutTerminator", REG_SZ, Wide(u"abc"), u"abc"},
        ValueCase{"ExpandableStringUnexpanded", REG_EXPAND_SZ, Wide(std::u16string(u"%TEMP%\\x\0", 9)), u"%TEMP%\\x"},
        ValueCase{"Link", REG_LINK, Wide(std::u16string(u"\\Registry\\x\0", 12)), u"\\Registry\\x"},
        ValueCase{"Dword", REG_DWORD, {0xCD, 0xAB, 0x34, 0x12}, u"dword:1234abcd"},
        ValueCase{"BigEndianDwordNotSwapped", REG_DWORD_BIG_ENDIAN, {0x00, 0x00, 0x01, 0x02}, u"dword:02010000"},
        ValueCase{"MultiString", REG_MULTI_SZ, Wide(std::u16string(u"a\0b\0\0", 5)), u"a b "},
        ValueCase{"EmptyMultiString", REG_MULTI_SZ, Wide(std::u16string(u"\0", 1)), u""},
        ValueCase{"Binary", REG_BINARY, {1, 2, 3}, u""}, ValueCase{"Qword", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}, u""},
        ValueCase{"None", REG_NONE, {}, u""}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST_F(RkSystemManagerTest, KeysAndLinesComeInOrdinalOrder) {
  const std::u16string ie = kIeKey;
  SetText(HKEY_CURRENT_USER, ie + u"\\Main", u"b", u"2");
  SetText(HKEY_CURRENT_USER, ie + u"\\Main", u"Z", u"3");
  SetText(HKEY_CURRENT_USER, ie + u"\\Main", u"a", u"1");
  SetText(HKEY_CURRENT_USER, ie + u"\\Main\\Sub", u"x", u"4");
  SetText(HKEY_CURRENT_USER, ie + u"\\Download", u"y", u"5");
  SetText(HKEY_CURRENT_USER, ie, u"top", u"6");
  HKEY empty = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, (ie + u"\\Empty").c_str(), &empty), ERROR_SUCCESS);
  RegCloseKey(empty);
  CString out;
  ASSERT_EQ(DumpInternetExplorerKey(out, HKEY_CURRENT_USER), 1);
  const std::u16string root = u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer";
  EXPECT_EQ(Text(out), root + u"\\Download]\n\t\"y\"=\"5\"\n" +                                //
                           root + u"\\Main\\Sub]\n\t\"x\"=\"4\"\n" +                           //
                           root + u"\\Main]\n\t\"Z\"=\"3\"\n\t\"a\"=\"1\"\n\t\"b\"=\"2\"\n" +  //
                           root + u"]\n\t\"top\"=\"6\"\n");
}

TEST_F(RkSystemManagerTest, KeyThatCannotBeOpenedLeavesTheTextAlone) {
  CString out(u"kept");
  EXPECT_EQ(DumpInternetExplorerKey(out, HKEY_CURRENT_USER), 0);
  EXPECT_EQ(Text(out), u"kept");
}

TEST_F(RkSystemManagerTest, DumpTextIsAppendedAndRepeatedLinesKept) {
  CRkSystemManager manager;
  EXPECT_EQ(manager.GetRoot(), HKEY_CURRENT_USER);
  EXPECT_EQ(manager.GetAccessFlags(), 0u);
  manager.AddDumpLine(CString(u"[k2]"), u"n", CString(u"v"));
  manager.AddDumpLine(CString(u"[k1]"), u"n", CString(u"v"));
  manager.AddDumpLine(CString(u"[k2]"), u"n", CString(u"v"));
  CString out(u"before\n");
  manager.GetDumpText(out);
  EXPECT_EQ(Text(out), u"before\n[k1]\n\t\"n\"=\"v\"\n[k2]\n\t\"n\"=\"v\"\n\t\"n\"=\"v\"\n");
}

TEST_F(RkSystemManagerTest, LogHoldsTheUserTextTwiceWhenTheMachineKeyIsMissing) {
  SettingsApp app;
  SetText(HKEY_CURRENT_USER, kIeKey, u"Start Page", u"about:blank");
  settingstest::TakeRingLines(app);
  LogInternetExplorerRegistry();
  const std::vector<std::u16string> texts = settingstest::TextsAtLevel(settingstest::TakeRingLines(app), u"LOG_DEBUG");
  std::vector<std::u16string> dumps;
  for (const std::u16string& text : texts) {
    if (text.starts_with(u"[HKEY_")) dumps.push_back(text);
  }
  EXPECT_EQ(dumps, (std::vector<std::u16string>{std::u16string(kIeLine, std::size(kIeLine) - 2),
                                                std::u16string(kIeLine, std::size(kIeLine) - 2)}));
}

TEST_F(RkSystemManagerTest, LogHoldsBothRootsTexts) {
  SettingsApp app;
  SetText(HKEY_CURRENT_USER, kIeKey, u"Start Page", u"about:blank");
  SetText(HKEY_LOCAL_MACHINE, kIeKey, u"Version", u"9.11");
  settingstest::TakeRingLines(app);
  LogInternetExplorerRegistry();
  std::u16string all;
  for (const std::u16string& text : settingstest::TextsAtLevel(settingstest::TakeRingLines(app), u"LOG_DEBUG")) {
    all += text + u"\n";
  }
  const size_t user = all.find(u"[HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer]\n\"Start Page\"");
  const size_t machine =
      all.find(u"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Internet Explorer]\n\"Version\"=\"9.11\"");
  EXPECT_NE(user, std::u16string::npos) << Utf16ToUtf8(all);
  EXPECT_NE(machine, std::u16string::npos) << Utf16ToUtf8(all);
  EXPECT_LT(user, machine);
}

// The free bytes statvfs gives for the folder: to the caller and in all.
struct FreeSpace {
  INT64 caller;
  INT64 total;
};
FreeSpace StatFolder(const std::string& folder) {
  struct statvfs volume {};
  EXPECT_EQ(statvfs(folder.c_str(), &volume), 0);
  return {static_cast<INT64>(volume.f_bavail * volume.f_frsize), static_cast<INT64>(volume.f_bfree * volume.f_frsize)};
}

TEST_F(RkSystemManagerTest, DiskFreeIsWhatTheCallerMayUse) {
  // Other programs write to the same volume meanwhile: the answer lies between the readings around it, give or
  // take this much.
  constexpr INT64 kSlack = 256ll << 20;
  std::filesystem::create_directories(m_root.DriveC());
  const FreeSpace before = StatFolder(m_root.DriveC());
  const INT64 free = CRkSystemManager::DiskFree(u"C:\\");
  const FreeSpace after = StatFolder(m_root.DriveC());
  EXPECT_GE(free, std::min(before.caller, after.caller) - kSlack);
  EXPECT_LE(free, std::max(before.caller, after.caller) + kSlack);
  if (before.total - before.caller > 4 * kSlack) {
    EXPECT_LT(free, before.total - 2 * kSlack) << "the total free space, reserved blocks included";
  }
}

TEST_F(RkSystemManagerTest, DiskFreeOfAMissingDriveIsMinusOneAndLogged) {
  SettingsApp app;
  settingstest::TakeRingLines(app);
  EXPECT_EQ(CRkSystemManager::DiskFree(u"Q:\\photos"), -1);
  const std::vector<std::u16string> texts = settingstest::TextsAtLevel(settingstest::TakeRingLines(app), u"LOG_DEBUG");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_TRUE(texts[0].starts_with(u"LOG_WRITE[File: RkSystemManager, Line: ")) << Utf16ToUtf8(texts[0]);
  EXPECT_EQ(texts[1], u"CRkSystemManager::DiskFree(Q:\\photos) return: -1 (" + Text(FormatByteSize(-1)) + u")");
}

}  // namespace
