// The system information calls against uname, sysconf and /proc/meminfo, the records' size rules, the computer
// name's buffer rules, and the system library that hands out the functions by name.
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/system/DiskSpace.h"
#include "platform/system/Module.h"
#include "platform/system/SystemInfo.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "support/TempRoot.h"

namespace {

utsname Uname() {
  utsname names{};
  EXPECT_EQ(uname(&names), 0);
  return names;
}

ULONGLONG MemTotalBytes() {
  std::ifstream in("/proc/meminfo");
  std::string key;
  ULONGLONG kibibytes = 0;
  in >> key >> kibibytes;
  EXPECT_EQ(key, "MemTotal:");
  return kibibytes * 1024;
}

TEST(GetVersionEx, BothRecordsHoldTheKernelRelease) {
  const utsname names = Uname();
  unsigned major = 0, minor = 0, patch = 0;
  std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  extended.wReserved = 0x55;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)));
  EXPECT_EQ(extended.dwMajorVersion, major);
  EXPECT_EQ(extended.dwMinorVersion, minor);
  EXPECT_EQ(extended.dwBuildNumber, patch);
  EXPECT_EQ(extended.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(Utf16ToUtf8(extended.szCSDVersion), names.release);
  EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);
  EXPECT_EQ(extended.wReserved, 0);
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(plain.dwMajorVersion, major);
  EXPECT_EQ(plain.dwOSVersionInfoSize, sizeof plain);
}

TEST(GetVersionEx, OtherSizesAndNullAreRefused) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW) - 1;
  EXPECT_FALSE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(info.dwMajorVersion, 0u);
  EXPECT_FALSE(GetVersionExW(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemInfo, ArchitecturesOfTheBuildAndTheMachine) {
  SYSTEM_INFO built{};
  GetSystemInfo(&built);
  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  const std::string machine = Uname().machine;
  if (machine == "x86_64") {
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64);
  } else if (machine == "aarch64") {
    EXPECT_EQ(native.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_ARM64);
  }
  EXPECT_EQ(built.wProcessorArchitecture,
            sizeof(void*) == 8 ? native.wProcessorArchitecture : built.wProcessorArchitecture);
  EXPECT_EQ(native.dwNumberOfProcessors, static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)));
  EXPECT_EQ(native.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_NE(native.dwActiveProcessorMask, 0u);
}

TEST(GlobalMemoryStatus, PhysicalMemoryIsMeminfos) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(status.ullTotalPhys, MemTotalBytes());
  EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
  EXPECT_GT(status.ullAvailPhys, 0u);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GE(status.ullTotalPageFile, status.ullTotalPhys);
  EXPECT_GT(status.ullAvailVirtual, 0u);
  EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);
}

TEST(GlobalMemoryStatus, WrongLengthIsRefused) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status - 8;
  EXPECT_FALSE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(GlobalMemoryStatusEx(nullptr));
}

TEST(ComputerName, IsTheNodeNameWithTheBufferRules) {
  const std::u16string node = Utf8ToUtf16(Uname().nodename);
  DWORD size = 0;
  EXPECT_FALSE(GetComputerNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  EXPECT_EQ(size, node.size() + 1);
  std::u16string buffer(size, u'x');
  DWORD tooSmall = size - 1;
  EXPECT_FALSE(GetComputerNameW(buffer.data(), &tooSmall));
  EXPECT_EQ(tooSmall, size);
  ASSERT_TRUE(GetComputerNameW(buffer.data(), &size));
  EXPECT_EQ(size, node.size());
  EXPECT_EQ(std::u16string(buffer.c_str()), node);
  EXPECT_FALSE(GetComputerNameW(buffer.data(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemLibrary, HandsOutItsFunctionsByName) {
  const HMODULE resident = GetModuleHandleW(u"kernel32.dll");
  ASSERT_NE(resident, nullptr);
  EXPECT_EQ(GetProcAddress(resident, "GetNativeSystemInfo"), reinterpret_cast<FARPROC>(&GetNativeSystemInfo));
  EXPECT_EQ(GetProcAddress(resident, "GetDiskFreeSpaceExW"), reinterpret_cast<FARPROC>(&GetDiskFreeSpaceExW));
  EXPECT_EQ(GetProcAddress(resident, "GetDiskFreeSpaceW"), reinterpret_cast<FARPROC>(&GetDiskFreeSpaceW));
  EXPECT_EQ(GetProcAddress(resident, "NoSuchFunction"), nullptr);
  const HMODULE loaded = LoadLibraryW(u"Kernel32.dll");
  EXPECT_EQ(loaded, resident);
  EXPECT_TRUE(FreeLibrary(loaded));
  EXPECT_EQ(GetModuleHandleW(u"KERNEL32"), resident);
}

struct ProcValueCase {
  const char* name;
  const char* key;
  std::string value;
};

class ProcFileValueTest : public ::testing::TestWithParam<ProcValueCase> {
 protected:
  testsupport::TempRoot m_root;
};

TEST_P(ProcFileValueTest, ReadsTheFirstBlocksTrimmedValue) {
  const std::string file = m_root.Path() + "/cpuinfo";
  std::ofstream(file) << "processor\t: 0\nmodel name\t:  Some CPU  @ 2.0GHz \nflags\t\t:\ncpu MHz : 1996.2\n\n"
                         "processor\t: 1\nmodel name\t: Other\nstepping : 3\n";
  const ProcValueCase& c = GetParam();
  EXPECT_EQ(platform::ProcFileValue(file.c_str(), c.key), c.value);
}

INSTANTIATE_TEST_SUITE_P(Keys, ProcFileValueTest,
                         ::testing::Values(ProcValueCase{"Trimmed", "model name", "Some CPU  @ 2.0GHz"},
                                           ProcValueCase{"EmptyValue", "flags", ""},
                                           ProcValueCase{"BlanksAroundTheColon", "cpu MHz", "1996.2"},
                                           ProcValueCase{"OnlyInTheSecondBlock", "stepping", ""},
                                           ProcValueCase{"Missing", "vendor_id", ""},
                                           ProcValueCase{"PrefixIsNotTheKey", "model", ""}),
                         [](const ::testing::TestParamInfo<ProcValueCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ProcFileValue, MissingFileGivesEmpty) { EXPECT_EQ(platform::ProcFileValue("/proc/no-such-file", "x"), ""); }

}  // namespace

namespace {

TEST(GetVersionEx, AReportedVersionComesInsteadOfTheKernelRelease) {
  struct Case {
    DWORD major, minor, build;
  };
  for (const Case& c : {Case{6, 1, 7601}, Case{10, 0, 19045}}) {
    platform::SetReportedVersion(c.major, c.minor, c.build);
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info)));
    EXPECT_EQ(info.dwMajorVersion, c.major);
    EXPECT_EQ(info.dwMinorVersion, c.minor);
    EXPECT_EQ(info.dwBuildNumber, c.build);
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.szCSDVersion[0], 0);
    EXPECT_EQ(info.wProductType, VER_NT_WORKSTATION);
  }
  platform::ClearReportedVersion();
  OSVERSIONINFOW plain{};
  plain.dwOSVersionInfoSize = sizeof plain;
  ASSERT_TRUE(GetVersionExW(&plain));
  EXPECT_EQ(Utf16ToUtf8(plain.szCSDVersion), Uname().release);
}

}  // namespace
