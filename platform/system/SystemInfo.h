// The system information calls: the version record (the kernel's release from uname), the processor architecture
// and count, the memory status (/proc/meminfo) and the computer's name (uname's node name).
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
typedef OSVERSIONINFOEXW* LPOSVERSIONINFOEXW;

#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 1
#define VER_NT_DOMAIN_CONTROLLER 2
#define VER_NT_SERVER 3

// The record whose dwOSVersionInfoSize is sizeof(OSVERSIONINFOW) or sizeof(OSVERSIONINFOEXW) is filled: the kernel
// release "major.minor.patch-rest" gives the three numbers and szCSDVersion the whole release text; a workstation
// of the NT platform without service pack. A version set with platform::SetReportedVersion comes instead of the
// release, with an empty szCSDVersion. Any other size fails with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExW(LPOSVERSIONINFOW info);

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;

// The architecture this program was built for.
void GetSystemInfo(LPSYSTEM_INFO info);
// The architecture of the machine (uname's machine), which a 32-bit program on a 64-bit system tells apart.
void GetNativeSystemInfo(LPSYSTEM_INFO info);

struct MEMORYSTATUSEX {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  ULONGLONG ullTotalPhys;
  ULONGLONG ullAvailPhys;
  ULONGLONG ullTotalPageFile;
  ULONGLONG ullAvailPageFile;
  ULONGLONG ullTotalVirtual;
  ULONGLONG ullAvailVirtual;
  ULONGLONG ullAvailExtendedVirtual;
};
typedef MEMORYSTATUSEX* LPMEMORYSTATUSEX;

// dwLength must be sizeof(MEMORYSTATUSEX) (else ERROR_INVALID_PARAMETER). Physical memory is MemTotal and
// MemAvailable, the page file adds swap; the virtual figures are the process's address space.
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status);

#define MAX_COMPUTERNAME_LENGTH 15

// The node name. *size counts WCHARs: on entry the room, on success the characters without the terminator, on
// ERROR_BUFFER_OVERFLOW the room needed with it.
BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size);

namespace platform {

// The Windows version GetVersionExW answers from now on, as a host that wants the component to take one road or
// another sets it (6.1, 10.0); ClearReportedVersion goes back to the kernel release.
void SetReportedVersion(DWORD major, DWORD minor, DWORD build);
void ClearReportedVersion();

// The value of one "key: value" line of a /proc file (meminfo, cpuinfo: the first processor's), trimmed; empty when
// the file or the key is missing.
std::string ProcFileValue(const char* file, const char* key);

}  // namespace platform
