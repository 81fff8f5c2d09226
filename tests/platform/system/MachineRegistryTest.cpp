// What the machine hive holds when it is opened: the product and processor values from the machine, values already
// there left alone, values taken away put back at the next opening; and the os-release reader.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/registry/Registry.h"
#include "platform/system/MachineRegistry.h"
#include "platform/system/SystemInfo.h"
#include "platform/types/WideString.h"
#include "support/TempRoot.h"

namespace {

constexpr char16_t kCurrentVersionKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char16_t kProcessorKey[] = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// A REG_SZ value of HKEY_LOCAL_MACHINE, or nothing when it is missing or of another type.
std::optional<std::string> MachineText(const char16_t* key, const char16_t* name) {
  char16_t buffer[512] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_ANY, &type, buffer, &size) != ERROR_SUCCESS) return {};
  if (type != REG_SZ) return {};
  return Utf16ToUtf8(buffer);
}

void SetMachineText(const char16_t* key, const char16_t* name, const std::u16string& text) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_SZ, text.c_str(),
                            static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
}

TEST(MachineRegistry, FreshHiveDescribesThisMachine) {
  testsupport::TempRoot root;
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  unsigned major = 0, minor = 0, patch = 0;
  std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
  std::string product = platform::OsReleaseValue("/etc/os-release", "PRETTY_NAME");
  EXPECT_EQ(MachineText(kCurrentVersionKey, u"ProductName"), product.empty() ? "Linux" : product);
  EXPECT_EQ(MachineText(kCurrentVersionKey, u"CurrentVersion"), std::to_string(major) + "." + std::to_string(minor));
  EXPECT_EQ(MachineText(kCurrentVersionKey, u"CurrentBuild"), std::to_string(patch));
  std::string machineId;
  std::getline(std::ifstream("/etc/machine-id"), machineId);
  if (!machineId.empty()) {
    EXPECT_EQ(MachineText(kCurrentVersionKey, u"ProductId"), machineId);
  }
  const std::string model = platform::ProcFileValue("/proc/cpuinfo", "model name");
  EXPECT_EQ(MachineText(kProcessorKey, u"ProcessorNameString"), model.empty() ? names.machine : model);
}

TEST(MachineRegistry, ValuesThereStayAndMissingOnesComeBackAtTheNextOpening) {
  testsupport::TempRoot root;
  SetMachineText(kCurrentVersionKey, u"ProductName", u"Custom Name");
  ASSERT_EQ(RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, u"CurrentBuild"), ERROR_SUCCESS);
  ASSERT_FALSE(MachineText(kCurrentVersionKey, u"CurrentBuild"));
  {
    // Another root opens another hive; leaving it opens this one again.
    testsupport::TempRoot other;
    EXPECT_NE(MachineText(kCurrentVersionKey, u"ProductName"), "Custom Name");
  }
  EXPECT_EQ(MachineText(kCurrentVersionKey, u"ProductName"), "Custom Name");
  EXPECT_TRUE(MachineText(kCurrentVersionKey, u"CurrentBuild"));
}

TEST(MachineRegistry, OtherHivesGetNothing) {
  testsupport::TempRoot root;
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kCurrentVersionKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

struct ReleaseCase {
  const char* name;
  const char* key;
  std::string value;
};

class OsReleaseTest : public ::testing::TestWithParam<ReleaseCase> {
 protected:
  testsupport::TempRoot m_root;
};

TEST_P(OsReleaseTest, ReadsPlainAndQuotedValues) {
  const std::string file = m_root.Path() + "/os-release";
  std::ofstream(file) << "NAME=\"Some Linux\"\nPRETTY_NAME='Some Linux 12 (code)'\nID=some\nVERSION_ID=\"12\"\n"
                         "# PRETTY=comment\nEMPTY=\nHALF=\"open\n";
  const ReleaseCase& c = GetParam();
  EXPECT_EQ(platform::OsReleaseValue(file.c_str(), c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Keys, OsReleaseTest,
                         ::testing::Values(ReleaseCase{"DoubleQuoted", "NAME", "Some Linux"},
                                           ReleaseCase{"SingleQuoted", "PRETTY_NAME", "Some Linux 12 (code)"},
                                           ReleaseCase{"Plain", "ID", "some"}, ReleaseCase{"Empty", "EMPTY", ""},
                                           ReleaseCase{"UnclosedQuoteKept", "HALF", "\"open"},
                                           ReleaseCase{"PrefixIsNotTheKey", "PRETTY", ""},
                                           ReleaseCase{"Missing", "BUILD_ID", ""}),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
