#include "qsa/base/SystemFacts.h"

#include <memory>
#include <new>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Process.h"
#include "platform/net/Adapters.h"
#include "platform/system/Module.h"
#include "platform/system/ProcessToken.h"
#include "platform/system/SystemInfo.h"
#include "platform/types/CodePage.h"
#include "platform/types/ErrorCodes.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/Registry.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kLogSourceFile[] = u"SystemFacts";
constexpr WCHAR kCurrentVersionKey[] = u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr WCHAR kProcessorKey[] = u"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";
// The OS text is built in a buffer of 256 characters.
constexpr int kOsTextChars = 255;
// User and computer names of up to 256 characters.
constexpr DWORD kNameBufferChars = 257;

void LogDebugReport(int line, const CString& message) {
  if (g_pBasicLog == nullptr) return;
  CString block;
  block.Format(u"LOG_WRITE[File: %s, Line: %d]\n", kLogSourceFile, line);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"%s", block + message);
}

CString MachineString(LPCWSTR key, LPCWSTR name) {
  CString value;
  CRegistry registry(HKEY_LOCAL_MACHINE);
  return registry.ReadString(key, name, value) ? value : CString();
}

// The architecture of the machine, also for a 32-bit program on a 64-bit system when the system can tell.
WORD NativeArchitecture() {
  using NativeSystemInfo = void (*)(LPSYSTEM_INFO);
  SYSTEM_INFO info{};
  const HMODULE kernel = GetModuleHandleW(u"kernel32.dll");
  const auto native =
      kernel != nullptr ? reinterpret_cast<NativeSystemInfo>(GetProcAddress(kernel, "GetNativeSystemInfo")) : nullptr;
  if (native != nullptr) {
    native(&info);
  } else {
    GetSystemInfo(&info);
  }
  return info.wProcessorArchitecture;
}

LPCWSTR BitnessText(WORD architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return u", 64-Bit";
    case PROCESSOR_ARCHITECTURE_IA64:
      return u", IPF";
    case PROCESSOR_ARCHITECTURE_INTEL:
      return u", 32-Bit";
    default:
      return u"";
  }
}

struct HandleCloser {
  void operator()(void* handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

CString GetWindowsProductId() { return MachineString(kCurrentVersionKey, u"ProductId"); }

CString GetWindowsProductName() { return MachineString(kCurrentVersionKey, u"ProductName"); }

CString GetOsVersionText() {
  CString text = GetWindowsProductName().Left(kOsTextChars);
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) return CString();
  text += BitnessText(NativeArchitecture());
  return text.Left(kOsTextChars);
}

BYTE GetOsVersionNumber(CString& text) {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info))) {
    info = OSVERSIONINFOEXW{};
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&info));
  }
  text.Format(u"%d.%d.%d", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
  return info.wProductType;
}

BOOL IsOsVersionAtLeast(int major) {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExW(&info) && static_cast<LONGLONG>(info.dwMajorVersion) >= major) return TRUE;
  if (major != 10) return FALSE;
  CString text = GetOsVersionText();
  text.MakeLower();
  return text.Find(u"windows 10") >= 0;
}

BOOL IsProcessElevated() {
  if (!IsOsVersionAtLeast(6)) return TRUE;
  HANDLE opened = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) return TRUE;
  const ScopedHandle token(opened);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return TRUE;
  return elevation.TokenIsElevated != 0;
}

CString GetProcessorName() {
  CString name = MachineString(kProcessorKey, u"ProcessorNameString");
  name.Replace(u"   ", u"");
  return name;
}

ULONGLONG GetTotalPhysicalMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

CString GetPhysicalMemoryText() { return FormatByteSize(static_cast<INT64>(GetTotalPhysicalMemory())); }

CString GetUserNameText() {
  WCHAR buffer[kNameBufferChars] = {};
  DWORD size = kNameBufferChars;
  return GetUserNameW(buffer, &size) ? CString(buffer) : CString();
}

CString GetComputerNameText() {
  WCHAR buffer[kNameBufferChars] = {};
  DWORD size = kNameBufferChars;
  return GetComputerNameW(buffer, &size) ? CString(buffer) : CString(u"n/a");
}

CString GetMacAddress() {
  ULONG size = sizeof(IP_ADAPTER_INFO);
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[size]);
  if (buffer == nullptr) LogDebugReport(__LINE__, u"Error allocating memory needed to call GetAdaptersinfo\n");
  ULONG status = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  if (status == ERROR_BUFFER_OVERFLOW) {
    buffer.reset(new (std::nothrow) BYTE[size]);
    if (buffer == nullptr) LogDebugReport(__LINE__, u"Error allocating memory needed to call GetAdaptersinfo\n");
    status = GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.get()), &size);
  }
  if (status != ERROR_SUCCESS) return CString();
  const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.get());
  const BYTE* address = first->Address;
  CString text;
  text.Format(u"%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1], address[2], address[3], address[4], address[5]);
  CString report;
  report.Format(u"Address: %S, mac: %s\n", first->IpAddressList.IpAddress.String, text);
  LogDebugReport(__LINE__, report);
  return text;
}

char* WideToMultiByte(char* out, LPCWSTR text, int size, UINT codePage) {
  // A buffer without room is no conversion: the code-page call would only answer the size it needs.
  if (out == nullptr || text == nullptr || size <= 0) return nullptr;
  out[0] = '\0';
  return WideCharToMultiByte(codePage, 0, text, -1, out, size, nullptr, nullptr) != 0 ? out : nullptr;
}
