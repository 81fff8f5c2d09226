#include "platform/system/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

constexpr ULONGLONG kKibibyte = 1024;

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

WORD ArchitectureOf(std::string_view machine) {
  if (machine == "x86_64") return PROCESSOR_ARCHITECTURE_AMD64;
  if (machine == "aarch64" || machine == "arm64") return PROCESSOR_ARCHITECTURE_ARM64;
  if (machine == "ia64") return PROCESSOR_ARCHITECTURE_IA64;
  if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return PROCESSOR_ARCHITECTURE_INTEL;
  if (machine.starts_with("arm")) return PROCESSOR_ARCHITECTURE_ARM;
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

WORD BuiltArchitecture() {
#if defined(__x86_64__)
  return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
  return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__i386__)
  return PROCESSOR_ARCHITECTURE_INTEL;
#elif defined(__arm__)
  return PROCESSOR_ARCHITECTURE_ARM;
#else
  return PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
}

void FillSystemInfo(LPSYSTEM_INFO info, WORD architecture) {
  if (info == nullptr) return;
  *info = SYSTEM_INFO{};
  const long pageSize = sysconf(_SC_PAGESIZE);
  const long processors = sysconf(_SC_NPROCESSORS_ONLN);
  info->wProcessorArchitecture = architecture;
  info->dwPageSize = pageSize > 0 ? static_cast<DWORD>(pageSize) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<DWORD_PTR>(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<DWORD_PTR>(0x7FFFFFFEFFFF));
  info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  const DWORD maskBits = std::min<DWORD>(info->dwNumberOfProcessors, sizeof(DWORD_PTR) * 8);
  info->dwActiveProcessorMask = maskBits >= sizeof(DWORD_PTR) * 8 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << maskBits) - 1;
  info->dwAllocationGranularity = 0x10000;
}

// A /proc/meminfo figure in bytes ("MemTotal:  16318412 kB"); 0 when missing.
ULONGLONG MemInfoBytes(const char* key) {
  const std::string value = platform::ProcFileValue("/proc/meminfo", key);
  return std::strtoull(value.c_str(), nullptr, 10) * kKibibyte;
}

// The process's address space: the user half of a 64-bit address space, less what the process maps (VmSize).
ULONGLONG AddressSpaceBytes() { return sizeof(void*) == 8 ? (ULONGLONG{1} << 47) - 0x10000 : 0x7FFE0000ull; }

// The version set to be reported instead of the kernel release.
struct ReportedVersion {
  DWORD major;
  DWORD minor;
  DWORD build;
};

// Guards g_reported.
std::mutex g_reportedLock;
std::optional<ReportedVersion> g_reported;

std::optional<ReportedVersion> CurrentReportedVersion() {
  std::lock_guard<std::mutex> hold(g_reportedLock);
  return g_reported;
}

}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD size = info->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOW) && size != sizeof(OSVERSIONINFOEXW)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const std::optional<ReportedVersion> reported = CurrentReportedVersion();
  utsname names{};
  if (!reported && uname(&names) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  if (reported) {
    info->dwMajorVersion = reported->major;
    info->dwMinorVersion = reported->minor;
    info->dwBuildNumber = reported->build;
  } else {
    unsigned major = 0, minor = 0, patch = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
    info->dwMajorVersion = major;
    info->dwMinorVersion = minor;
    info->dwBuildNumber = patch;
    const std::u16string release = Utf8ToUtf16(names.release).substr(0, std::size(info->szCSDVersion) - 1);
    release.copy(info->szCSDVersion, release.size());
  }
  if (size == sizeof(OSVERSIONINFOEXW)) reinterpret_cast<LPOSVERSIONINFOEXW>(info)->wProductType = VER_NT_WORKSTATION;
  return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) { FillSystemInfo(info, BuiltArchitecture()); }

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
  utsname names{};
  FillSystemInfo(info, uname(&names) == 0 ? ArchitectureOf(names.machine) : BuiltArchitecture());
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
  if (status == nullptr || status->dwLength != sizeof(MEMORYSTATUSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONGLONG total = MemInfoBytes("MemTotal");
  if (total == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const ULONGLONG available = std::min(MemInfoBytes("MemAvailable"), total);
  status->ullTotalPhys = total;
  status->ullAvailPhys = available;
  status->dwMemoryLoad = static_cast<DWORD>((total - available) * 100 / total);
  status->ullTotalPageFile = total + MemInfoBytes("SwapTotal");
  status->ullAvailPageFile = available + MemInfoBytes("SwapFree");
  status->ullTotalVirtual = AddressSpaceBytes();
  const ULONGLONG mapped = std::strtoull(platform::ProcFileValue("/proc/self/status", "VmSize").c_str(), nullptr, 10);
  status->ullAvailVirtual = status->ullTotalVirtual - std::min(status->ullTotalVirtual, mapped * kKibibyte);
  status->ullAvailExtendedVirtual = 0;
  return TRUE;
}

BOOL GetComputerNameW(LPWSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  utsname names{};
  if (uname(&names) != 0 || names.nodename[0] == '\0') {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const std::u16string name = Utf8ToUtf16(names.nodename);
  if (buffer == nullptr || *size < name.size() + 1) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = u'\0';
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

namespace platform {

void SetReportedVersion(DWORD major, DWORD minor, DWORD build) {
  std::lock_guard<std::mutex> hold(g_reportedLock);
  g_reported = ReportedVersion{major, minor, build};
}

void ClearReportedVersion() {
  std::lock_guard<std::mutex> hold(g_reportedLock);
  g_reported.reset();
}

std::string ProcFileValue(const char* file, const char* key) {
  std::ifstream in(file);
  const std::string_view wanted(key);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      // A blank line ends the first processor's block of cpuinfo.
      if (Trimmed(line).empty()) break;
      continue;
    }
    if (Trimmed(std::string_view(line).substr(0, colon)) == wanted)
      return Trimmed(std::string_view(line).substr(colon + 1));
  }
  return {};
}

}  // namespace platform
