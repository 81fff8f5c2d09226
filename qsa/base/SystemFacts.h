// Facts about the machine and its user for the log header, the host's user data and the feature services: product,
// OS version and bitness, processor, memory, names, elevation and the first network adapter's address. No state;
// a fact the system refuses comes back empty (or false).
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows NT\CurrentVersion's ProductId and ProductName (string types only).
CString GetWindowsProductId();
CString GetWindowsProductName();
// The product name (at most 255 characters) followed by ", 64-Bit", ", 32-Bit" or ", IPF" by processor
// architecture; empty when the version cannot be asked.
CString GetOsVersionText();
// text := "major.minor.build"; the product type (1 workstation, 2 domain controller, 3 server; 0 when unknown).
BYTE GetOsVersionNumber(CString& text);
// The reported major version is at least major; for 10 also when the product name says Windows 10.
BOOL IsOsVersionAtLeast(int major);
// Whether the process token is elevated; TRUE whenever the system cannot say.
BOOL IsProcessElevated();
// The registry's processor name with every run of three blanks taken out.
CString GetProcessorName();
ULONGLONG GetTotalPhysicalMemory();
// The total physical memory as byte-size text.
CString GetPhysicalMemoryText();
// Empty when the system knows no user name.
CString GetUserNameText();
// "n/a" when the system knows no computer name.
CString GetComputerNameText();
// "XX:XX:XX:XX:XX:XX" of the first network adapter; empty without one. Logged with its first address.
CString GetMacAddress();
// out := text with its terminator in the code page, at most size bytes; out, or null for a null argument, a size
// below 1 or a failed conversion.
char* WideToMultiByte(char* out, LPCWSTR text, int size, UINT codePage);
