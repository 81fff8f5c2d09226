// The system facts against the real machine (uname, /proc/meminfo, the user database, getifaddrs), the registry
// facts with values written into a temporary machine hive, and the code-page copy.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sched.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "SettingsTestSupport.h"
#include "platform/registry/Registry.h"
#include "platform/types/CodePage.h"
#include "platform/types/WideString.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/Registry.h"
#include "qsa/base/SystemFacts.h"

namespace {

using settingstest::Text;

constexpr char16_t kCurrentVersionKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char16_t kProcessorKey[] = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

std::string Utf8(const CString& text) { return Utf16ToUtf8(Text(text)); }

void SetMachineValue(const char16_t* key, const char16_t* name, DWORD type, const std::u16string& text) {
  const std::u16string data = text + u'\0';
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, type, data.data(),
                            static_cast<DWORD>(data.size() * sizeof(char16_t))),
            ERROR_SUCCESS);
}

void SetMachineNumber(const char16_t* key, const char16_t* name) {
  const DWORD number = 7;
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, name, REG_DWORD, &number, sizeof number), ERROR_SUCCESS);
}

// The value of a "key: value" line of a /proc file, or of the first processor's block of cpuinfo.
std::string ProcValue(const char* file, const std::string& key) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) break;
    if (line.compare(0, key.size(), key) != 0) continue;
    const size_t colon = line.find(':');
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    return start == std::string::npos ? std::string() : line.substr(start);
  }
  return {};
}

std::string OsReleaseName() {
  std::ifstream in("/etc/os-release");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("PRETTY_NAME=")) {
      std::string value = line.substr(12);
      if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return "Linux";
}

utsname Uname() {
  utsname names{};
  EXPECT_EQ(uname(&names), 0);
  return names;
}

// What the OS text appends for this machine's architecture.
std::string Bitness() {
  const std::string machine = Uname().machine;
  if (machine == "x86_64") return ", 64-Bit";
  if (machine == "ia64") return ", IPF";
  return machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86" ? ", 32-Bit" : "";
}

class SystemFactsTest : public ::testing::Test {
 protected:
  testsupport::TempRoot m_root;
};

TEST_F(SystemFactsTest, ProductFactsComeFromTheMachineOnAFreshSystem) {
  std::string machineId;
  std::getline(std::ifstream("/etc/machine-id"), machineId);
  EXPECT_EQ(Utf8(GetWindowsProductName()), OsReleaseName());
  EXPECT_EQ(Utf8(GetWindowsProductId()), machineId);
  std::string processor = ProcValue("/proc/cpuinfo", "model name");
  if (processor.empty()) processor = Uname().machine;
  for (size_t run = processor.find("   "); run != std::string::npos; run = processor.find("   ", run)) {
    processor.erase(run, 3);
  }
  EXPECT_EQ(Utf8(GetProcessorName()), processor);
}

struct RegistryFactCase {
  const char* name;
  DWORD type;
  std::u16string stored;
  std::u16string productName;
  std::u16string processorName;
};

class RegistryFactTest : public SystemFactsTest, public ::testing::WithParamInterface<RegistryFactCase> {};

TEST_P(RegistryFactTest, StringValuesCountAndTripleBlanksGo) {
  const RegistryFactCase& c = GetParam();
  SetMachineValue(kCurrentVersionKey, u"ProductName", c.type, c.stored);
  SetMachineValue(kCurrentVersionKey, u"ProductId", c.type, c.stored);
  SetMachineValue(kProcessorKey, u"ProcessorNameString", c.type, c.stored);
  EXPECT_EQ(Text(GetWindowsProductName()), c.productName);
  EXPECT_EQ(Text(GetWindowsProductId()), c.productName);
  EXPECT_EQ(Text(GetProcessorName()), c.processorName);
}

INSTANTIATE_TEST_SUITE_P(
    Values, RegistryFactTest,
    ::testing::Values(
        RegistryFactCase{"FiveBlanksLeaveTwo", REG_SZ, u"Intel(R)     Core", u"Intel(R)     Core", u"Intel(R)  Core"},
        RegistryFactCase{"ThreeBlanksLeaveNone", REG_SZ, u"Intel(R)   Core", u"Intel(R)   Core", u"Intel(R)Core"},
        RegistryFactCase{"SixBlanksLeaveNone", REG_EXPAND_SZ, u"A      B", u"A      B", u"AB"},
        RegistryFactCase{"LinkCounts", REG_LINK, u"x   y", u"x   y", u"xy"},
        RegistryFactCase{"BinaryDoesNotCount", REG_BINARY, u"Intel", u"", u""}),
    [](const ::testing::TestParamInfo<RegistryFactCase>& info) { return std::string(info.param.name); });

TEST_F(SystemFactsTest, NumberValuesDoNotCount) {
  SetMachineNumber(kCurrentVersionKey, u"ProductName");
  SetMachineNumber(kProcessorKey, u"ProcessorNameString");
  EXPECT_EQ(Text(GetWindowsProductName()), u"");
  EXPECT_EQ(Text(GetProcessorName()), u"");
  EXPECT_EQ(Utf8(GetOsVersionText()), Bitness());
}

TEST_F(SystemFactsTest, OsVersionTextIsTheProductWithTheBitness) {
  EXPECT_EQ(Utf8(GetOsVersionText()), OsReleaseName() + Bitness());
  SetMachineValue(kCurrentVersionKey, u"ProductName", REG_SZ, std::u16string(300, u'w'));
  EXPECT_EQ(Text(GetOsVersionText()), std::u16string(255, u'w'));
}

TEST_F(SystemFactsTest, OsVersionNumberIsTheKernelRelease) {
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_GE(std::sscanf(Uname().release, "%u.%u.%u", &major, &minor, &patch), 2);
  CString text;
  EXPECT_EQ(GetOsVersionNumber(text), 1);
  EXPECT_EQ(Utf8(text), std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch));
  EXPECT_TRUE(IsOsVersionAtLeast(static_cast<int>(major)));
  EXPECT_TRUE(IsOsVersionAtLeast(-1));
  if (major + 1 != 10) {
    EXPECT_FALSE(IsOsVersionAtLeast(static_cast<int>(major) + 1));
  }
}

struct TenCase {
  const char* name;
  std::u16string productName;
  bool atLeastTen;
};

class WindowsTenTest : public SystemFactsTest, public ::testing::WithParamInterface<TenCase> {};

TEST_P(WindowsTenTest, ProductNameDecidesForTenOnly) {
  unsigned major = 0;
  std::sscanf(Uname().release, "%u", &major);
  if (major >= 10) GTEST_SKIP() << "the reported version is 10 or more already";
  const TenCase& c = GetParam();
  SetMachineValue(kCurrentVersionKey, u"ProductName", REG_SZ, c.productName);
  EXPECT_EQ(IsOsVersionAtLeast(10) != FALSE, c.atLeastTen);
  EXPECT_FALSE(IsOsVersionAtLeast(11));
}

INSTANTIATE_TEST_SUITE_P(Names, WindowsTenTest,
                         ::testing::Values(TenCase{"WindowsTen", u"Windows 10 Pro", true},
                                           TenCase{"AnyCase", u"Microsoft WINDOWS 10 Enterprise", true},
                                           TenCase{"WindowsSeven", u"Windows 7 Professional", false},
                                           TenCase{"NoBlank", u"Windows10", false}),
                         [](const ::testing::TestParamInfo<TenCase>& info) { return std::string(info.param.name); });

TEST_F(SystemFactsTest, ElevatedMeansSuperuser) { EXPECT_EQ(IsProcessElevated() != FALSE, geteuid() == 0); }

TEST_F(SystemFactsTest, MemoryIsTheTotalOfMeminfo) {
  const ULONGLONG total = std::stoull(ProcValue("/proc/meminfo", "MemTotal")) * 1024;
  EXPECT_EQ(GetTotalPhysicalMemory(), total);
  EXPECT_EQ(Text(GetPhysicalMemoryText()), Text(FormatByteSize(static_cast<INT64>(total))));
}

TEST_F(SystemFactsTest, UserAndComputerNamesAreTheSystemsOnes) {
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(Utf8(GetUserNameText()), user->pw_name);
  EXPECT_EQ(Utf8(GetComputerNameText()), Uname().nodename);
}

// The hardware address of the adapter that comes first: the lowest-indexed interface that is up with an IPv4
// address, else the lowest-indexed other one; loopback never.
std::string ExpectedMac(std::string* address) {
  ifaddrs* list = nullptr;
  EXPECT_EQ(getifaddrs(&list), 0);
  struct Seen {
    bool up = false;
    std::string ipv4;
    std::string mac = "00:00:00:00:00:00";
  };
  std::map<unsigned, Seen> byIndex;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    Seen& seen = byIndex[if_nametoindex(entry->ifa_name)];
    seen.up = seen.up || (entry->ifa_flags & IFF_UP) != 0;
    if (entry->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      char text[18];
      std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", link->sll_addr[0], link->sll_addr[1],
                    link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
      seen.mac = text;
    } else if (entry->ifa_addr->sa_family == AF_INET && seen.ipv4.empty()) {
      char text[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
      seen.ipv4 = text;
    }
  }
  freeifaddrs(list);
  for (const auto& [index, seen] : byIndex) {
    if (seen.up && !seen.ipv4.empty()) {
      *address = seen.ipv4;
      return seen.mac;
    }
  }
  if (byIndex.empty()) return {};
  *address = byIndex.begin()->second.ipv4.empty() ? "0.0.0.0" : byIndex.begin()->second.ipv4;
  return byIndex.begin()->second.mac;
}

TEST_F(SystemFactsTest, MacAddressIsTheFirstAdaptersAndLogged) {
  settingstest::SettingsApp app;
  settingstest::TakeRingLines(app);
  std::string address;
  const std::string expected = ExpectedMac(&address);
  if (expected.empty()) GTEST_SKIP() << "this machine has no network adapter";
  EXPECT_EQ(Utf8(GetMacAddress()), expected);
  const std::vector<std::u16string> texts = settingstest::TextsAtLevel(settingstest::TakeRingLines(app), u"LOG_DEBUG");
  ASSERT_GE(texts.size(), 2u);
  EXPECT_TRUE(texts[0].starts_with(u"LOG_WRITE[File: SystemFacts, Line: "));
  EXPECT_EQ(Utf16ToUtf8(texts[1]), "Address: " + address + ", mac: " + expected);
}

TEST_F(SystemFactsTest, MacAddressIsEmptyWithoutAdapters) {
  // A child in a network namespace of its own, which holds only a loopback interface.
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(2);
    _exit(GetMacAddress().IsEmpty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no network namespace of its own may be made here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct MultiByteCase {
  const char* name;
  const char16_t* text;
  int size;
  UINT codePage;
  bool converts;
  std::string bytes;
};

class WideToMultiByteTest : public ::testing::TestWithParam<MultiByteCase> {};

TEST_P(WideToMultiByteTest, ConvertsWithTheTerminatorOrAnswersNull) {
  const MultiByteCase& c = GetParam();
  char out[16];
  std::memset(out, 'x', sizeof out);
  char* result = WideToMultiByte(out, c.text, c.size, c.codePage);
  if (!c.converts) {
    EXPECT_EQ(result, nullptr);
    return;
  }
  EXPECT_EQ(result, out);
  EXPECT_EQ(std::string(out), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, WideToMultiByteTest,
                         ::testing::Values(MultiByteCase{"Ansi", u"Gr\u00FC\u00DFe", 16, CP_ACP, true,
                                                         "Gr\xFC\xDF"
                                                         "e"},
                                           MultiByteCase{"Utf8", u"\u00E4", 16, CP_UTF8, true, "\xC3\xA4"},
                                           MultiByteCase{"ExactlyFits", u"abc", 4, CP_ACP, true, "abc"},
                                           MultiByteCase{"TooSmall", u"abcd", 4, CP_ACP, false, ""},
                                           MultiByteCase{"NoRoom", u"abc", 0, CP_ACP, false, ""},
                                           MultiByteCase{"NullText", nullptr, 16, CP_ACP, false, ""}),
                         [](const ::testing::TestParamInfo<MultiByteCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(WideToMultiByte, NullBufferGivesNull) { EXPECT_EQ(WideToMultiByte(nullptr, u"abc", 16, CP_ACP), nullptr); }

TEST(WideToMultiByte, FailedConversionLeavesAnEmptyText) {
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(WideToMultiByte(out, u"abcdef", 4, CP_ACP), nullptr);
  EXPECT_EQ(out[0], '\0');
}

}  // namespace
