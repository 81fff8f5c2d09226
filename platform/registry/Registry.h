// The Windows registry functions over hives kept in SQLite databases below $ORVEK_ROOT/registry: HKEY_CURRENT_USER
// is user.db, HKEY_LOCAL_MACHINE machine.db, HKEY_USERS users.db; HKEY_CLASSES_ROOT is HKLM\Software\Classes and
// HKEY_CURRENT_CONFIG is HKLM\System\CurrentControlSet\Hardware Profiles\Current. HKEY_PERFORMANCE_DATA and
// HKEY_DYN_DATA have no store: every call on them fails with ERROR_INVALID_HANDLE. Results are Win32 error codes
// returned directly (the last error is left alone), as the Windows functions do.
#pragma once

#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

typedef LONG LSTATUS;
typedef DWORD REGSAM;
typedef DWORD ACCESS_MASK;

// Predefined keys, sign-extended as on 64-bit Windows.
#define ORVEK_PREDEFINED_HKEY(n) \
  (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG_PTR>(static_cast<LONG>(n)))))
#define HKEY_CLASSES_ROOT ORVEK_PREDEFINED_HKEY(0x80000000u)
#define HKEY_CURRENT_USER ORVEK_PREDEFINED_HKEY(0x80000001u)
#define HKEY_LOCAL_MACHINE ORVEK_PREDEFINED_HKEY(0x80000002u)
#define HKEY_USERS ORVEK_PREDEFINED_HKEY(0x80000003u)
#define HKEY_PERFORMANCE_DATA ORVEK_PREDEFINED_HKEY(0x80000004u)
#define HKEY_CURRENT_CONFIG ORVEK_PREDEFINED_HKEY(0x80000005u)
#define HKEY_DYN_DATA ORVEK_PREDEFINED_HKEY(0x80000006u)

// Value types.
#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_LITTLE_ENDIAN 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_RESOURCE_LIST 8u
#define REG_FULL_RESOURCE_DESCRIPTOR 9u
#define REG_RESOURCE_REQUIREMENTS_LIST 10u
#define REG_QWORD 11u
#define REG_QWORD_LITTLE_ENDIAN 11u

// Access rights. The WOW64 view bits are accepted and ignored: there is one view.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_CREATE_LINK 0x0020u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_WOW64_RES 0x0300u
#define KEY_READ 0x20019u
#define KEY_EXECUTE 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// RegCreateKeyEx options and dispositions. Volatile keys are stored like the others.
#define REG_OPTION_RESERVED 0x0000u
#define REG_OPTION_NON_VOLATILE 0x0000u
#define REG_OPTION_VOLATILE 0x0001u
#define REG_OPTION_CREATE_LINK 0x0002u
#define REG_OPTION_BACKUP_RESTORE 0x0004u
#define REG_OPTION_OPEN_LINK 0x0008u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// RegGetValue flags.
#define RRF_RT_REG_NONE 0x00000001u
#define RRF_RT_REG_SZ 0x00000002u
#define RRF_RT_REG_EXPAND_SZ 0x00000004u
#define RRF_RT_REG_BINARY 0x00000008u
#define RRF_RT_REG_DWORD 0x00000010u
#define RRF_RT_REG_MULTI_SZ 0x00000020u
#define RRF_RT_REG_QWORD 0x00000040u
#define RRF_RT_DWORD (RRF_RT_REG_BINARY | RRF_RT_REG_DWORD)
#define RRF_RT_QWORD (RRF_RT_REG_BINARY | RRF_RT_REG_QWORD)
#define RRF_RT_ANY 0x0000ffffu
#define RRF_SUBKEY_WOW6464KEY 0x00010000u
#define RRF_SUBKEY_WOW6432KEY 0x00020000u
#define RRF_NOEXPAND 0x10000000u
#define RRF_ZEROONFAILURE 0x20000000u

// Limits of names and data, as Windows documents them for names; value data has the layer's own cap.
#define REG_MAX_KEY_NAME_CHARS 255u
#define REG_MAX_VALUE_NAME_CHARS 16383u
#define REG_MAX_VALUE_DATA_BYTES (32u * 1024u * 1024u)

struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Opening: a null or empty sub key opens a new handle to hKey's own key (RegOpenKeyW and RegCreateKeyW hand back
// hKey itself in that case, as Windows does). Sub keys are backslash-separated paths matched without regard to case.
LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition);
LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
// Every write is committed when the call returns, so there is nothing left to flush.
LSTATUS RegFlushKey(HKEY hKey);

// Values. Data is stored and returned byte for byte: a string keeps exactly the terminator the writer included.
LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                     LPDWORD pcbData);
LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData, DWORD cbData);
LSTATUS RegSetKeyValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValueName, DWORD dwType, LPCVOID lpData, DWORD cbData);
LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
LSTATUS RegDeleteKeyValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValueName);

// Deletion. RegDeleteKeyW refuses a key that has subkeys (ERROR_ACCESS_DENIED); RegDeleteTreeW removes everything
// below, and the key itself unless lpSubKey is null. Handles still open on a deleted key answer ERROR_KEY_DELETED.
LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM samDesired, DWORD Reserved);
LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);

// Enumeration in a stable order: names sorted without regard to case. The end is ERROR_NO_MORE_ITEMS.
LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName);
LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Name lengths are in characters without the terminator, data lengths in bytes; keys have no class and no
// security descriptor here, so those come back as 0.
LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime);
