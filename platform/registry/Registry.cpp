#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/registry/KeyHandleTable.h"
#include "platform/registry/RegistryHive.h"
#include "platform/types/WideString.h"

namespace {

// Generic and standard rights a caller may ask for, mapped onto the key rights they stand for.
constexpr REGSAM kDelete = 0x00010000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kGenericExecute = 0x20000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericRead = 0x80000000u;

// The longest sub-key path and value name looked at; anything longer cannot name a key or a value.
constexpr size_t kMaxSubKeyPathChars = 32767;

REGSAM GrantedAccess(REGSAM desired) {
  REGSAM granted =
      desired & ~(KEY_WOW64_RES | kMaximumAllowed | kGenericAll | kGenericExecute | kGenericWrite | kGenericRead);
  if (desired & (kMaximumAllowed | kGenericAll)) granted |= KEY_ALL_ACCESS;
  if (desired & (kGenericRead | kGenericExecute)) granted |= KEY_READ;
  if (desired & kGenericWrite) granted |= KEY_WRITE;
  return granted;
}

bool Allows(const RegistryKeyRef& ref, REGSAM needed) { return (ref.access & needed) == needed; }

// The text of a name argument up to its terminator, looked at no further than `cap` characters.
std::u16string_view Text(LPCWSTR text, size_t cap) {
  if (text == nullptr) return {};
  size_t length = 0;
  while (length <= cap && text[length] != u'\0') ++length;
  return std::u16string_view(text, length);
}

// Splits a sub key at its backslashes. A trailing backslash is allowed; a leading one or an empty component is not.
LONG SplitPath(LPCWSTR subKey, RegistryPath* path) {
  path->clear();
  const std::u16string_view text = Text(subKey, kMaxSubKeyPathChars);
  if (text.size() > kMaxSubKeyPathChars) return ERROR_INVALID_PARAMETER;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find(u'\\', start), text.size());
    if (end == start) return ERROR_BAD_PATHNAME;
    if (end - start > REG_MAX_KEY_NAME_CHARS) return ERROR_INVALID_PARAMETER;
    path->emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return ERROR_SUCCESS;
}

// Splits the sub-key path and resolves the handle it is relative to.
LONG SplitAndResolve(HKEY hKey, LPCWSTR subKey, RegistryPath* path, RegistryKeyRef* key) {
  const LONG status = SplitPath(subKey, path);
  if (status != ERROR_SUCCESS) return status;
  return KeyHandleTable::Instance().Resolve(hKey, key);
}

// Resolves hKey and the key at lpSubKey below it, without giving out a handle.
LONG OpenRef(HKEY hKey, LPCWSTR subKey, REGSAM access, RegistryKeyRef* ref) {
  RegistryPath path;
  RegistryKeyRef parent;
  LONG status = SplitAndResolve(hKey, subKey, &path, &parent);
  if (status != ERROR_SUCCESS) return status;
  if (path.empty()) {
    *ref = std::move(parent);
    return ref->hive->KeyExists(ref->key);
  }
  int64_t key = 0;
  status = parent.hive->OpenKey(parent.key, path, &key);
  if (status != ERROR_SUCCESS) return status;
  ref->hive = std::move(parent.hive);
  ref->key = key;
  ref->access = GrantedAccess(access);
  ref->predefined = false;
  return ERROR_SUCCESS;
}

// Resolves an open handle and checks that it was opened with the rights an operation needs.
LONG Use(HKEY hKey, REGSAM needed, RegistryKeyRef* ref) {
  const LONG status = KeyHandleTable::Instance().Resolve(hKey, ref);
  if (status != ERROR_SUCCESS) return status;
  return Allows(*ref, needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Copies a value's bytes by the rules of RegQueryValueExW and RegEnumValueW: a null buffer asks for the size,
// a short one gets ERROR_MORE_DATA with the size needed.
LONG CopyData(const std::string& data, LPBYTE buffer, LPDWORD size) {
  if (size == nullptr) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(data.size());
  if (buffer != nullptr && *size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (buffer != nullptr && needed > 0) std::memcpy(buffer, data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Copies a name with its terminator when it fits in `capacity` characters (terminator included).
LONG CopyName(const std::u16string& name, LPWSTR buffer, LPDWORD capacity) {
  if (name.size() + 1 > *capacity) return ERROR_MORE_DATA;
  std::copy(name.begin(), name.end(), buffer);
  buffer[name.size()] = u'\0';
  *capacity = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

std::u16string FromBytes(const std::string& data) {
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), text.size() * 2);
  return text;
}

std::string ToBytes(std::u16string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// Replaces each %NAME% by the environment variable's value; unknown names stay as they are.
std::string ExpandEnvironment(const std::string& data) {
  std::u16string text = FromBytes(data);
  text.resize(std::min(text.find(u'\0'), text.size()));
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find(u'%', pos);
    const size_t close = open == std::u16string::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string::npos) {
      out.append(text, pos);
      break;
    }
    out.append(text, pos, open - pos);
    const std::u16string name = text.substr(open + 1, close - open - 1);
    const char* value = name.empty() ? nullptr : std::getenv(Utf16ToUtf8(name).c_str());
    out += value ? Utf8ToUtf16(value) : text.substr(open, close - open + 1);
    pos = close + 1;
  }
  out.push_back(u'\0');
  return ToBytes(out);
}

// Adds the terminators RegGetValueW guarantees: one NUL after a string, two after a multi-string.
std::string Terminated(std::string data, DWORD type) {
  if (data.size() % 2) data.push_back('\0');
  const size_t needed = type == REG_MULTI_SZ ? 2 : 1;
  auto endsWithNuls = [&]() {
    if (data.size() < needed * 2) return false;
    for (size_t i = data.size() - needed * 2; i < data.size(); ++i) {
      if (data[i] != '\0') return false;
    }
    return true;
  };
  while (!endsWithNuls()) data.append(2, '\0');
  return data;
}

DWORD TypeFlag(DWORD type) {
  switch (type) {
    case REG_NONE: return RRF_RT_REG_NONE;
    case REG_SZ: return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ: return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY: return RRF_RT_REG_BINARY;
    case REG_DWORD: return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ: return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD: return RRF_RT_REG_QWORD;
    default: return 0;
  }
}

// Checks the value against RegGetValueW's type restriction and turns it into the data the caller receives.
LONG Restrict(DWORD flags, RegistryValue* value) {
  const DWORD allowed = flags & RRF_RT_ANY;
  if (value->type == REG_EXPAND_SZ && !(flags & RRF_NOEXPAND)) {
    value->type = REG_SZ;
    value->data = ExpandEnvironment(value->data);
  }
  const DWORD flag = TypeFlag(value->type);
  if (allowed != RRF_RT_ANY && (flag == 0 || !(allowed & flag))) return ERROR_UNSUPPORTED_TYPE;
  // A restriction to one number size accepts binary data only of exactly that size.
  if ((allowed == RRF_RT_DWORD || allowed == RRF_RT_REG_DWORD) && value->data.size() != 4) {
    return ERROR_DATATYPE_MISMATCH;
  }
  if ((allowed == RRF_RT_QWORD || allowed == RRF_RT_REG_QWORD) && value->data.size() != 8) {
    return ERROR_DATATYPE_MISMATCH;
  }
  if (value->type == REG_SZ || value->type == REG_EXPAND_SZ || value->type == REG_MULTI_SZ) {
    value->data = Terminated(std::move(value->data), value->type);
  }
  return ERROR_SUCCESS;
}

LONG GetValue(HKEY hkey, LPCWSTR subKey, LPCWSTR valueName, DWORD flags, LPDWORD type, PVOID data, LPDWORD size) {
  if ((flags & RRF_RT_ANY) == 0) return ERROR_INVALID_PARAMETER;
  if ((flags & RRF_RT_REG_EXPAND_SZ) && !(flags & RRF_NOEXPAND) && (flags & RRF_RT_ANY) != RRF_RT_ANY) {
    return ERROR_INVALID_PARAMETER;
  }
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  RegistryKeyRef ref;
  LONG status = OpenRef(hkey, subKey, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  if (!Allows(ref, KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  RegistryValue value;
  status = ref.hive->QueryValue(ref.key, Text(valueName, REG_MAX_VALUE_NAME_CHARS), &value);
  if (status != ERROR_SUCCESS) return status;
  status = Restrict(flags, &value);
  if (status != ERROR_SUCCESS) return status;
  if (type != nullptr) *type = value.type;
  return CopyData(value.data, static_cast<LPBYTE>(data), size);
}

}  // namespace

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  RegistryKeyRef ref;
  const LONG status = OpenRef(hKey, lpSubKey, samDesired, &ref);
  if (status != ERROR_SUCCESS) return status;
  ref.access = GrantedAccess(samDesired);
  *phkResult = KeyHandleTable::Instance().Add(std::move(ref));
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  if (lpSubKey == nullptr || *lpSubKey == u'\0') {
    RegistryKeyRef ref;
    const LONG status = KeyHandleTable::Instance().Resolve(hKey, &ref);
    if (status != ERROR_SUCCESS) return status;
    *phkResult = hKey;
    return ERROR_SUCCESS;
  }
  return RegOpenKeyExW(hKey, lpSubKey, 0, kMaximumAllowed, phkResult);
}

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                        const LPSECURITY_ATTRIBUTES, PHKEY phkResult, LPDWORD lpdwDisposition) {
  if (phkResult == nullptr || lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  *phkResult = nullptr;
  RegistryPath path;
  RegistryKeyRef parent;
  LONG status = SplitAndResolve(hKey, lpSubKey, &path, &parent);
  if (status != ERROR_SUCCESS) return status;
  int64_t key = 0;
  bool isNew = false;
  status = parent.hive->OpenKey(parent.key, path, &key);
  if (status == ERROR_FILE_NOT_FOUND) {
    if (!Allows(parent, KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    status = parent.hive->CreateKey(parent.key, path, &key, &isNew);
  }
  if (status != ERROR_SUCCESS) return status;
  if (lpdwDisposition != nullptr) *lpdwDisposition = isNew ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  RegistryKeyRef ref{std::move(parent.hive), key, GrantedAccess(samDesired), false};
  *phkResult = KeyHandleTable::Instance().Add(std::move(ref));
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  if (phkResult == nullptr) return ERROR_INVALID_PARAMETER;
  if (lpSubKey == nullptr || *lpSubKey == u'\0') return RegOpenKeyW(hKey, lpSubKey, phkResult);
  return RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kMaximumAllowed, nullptr, phkResult,
                         nullptr);
}

LSTATUS RegCloseKey(HKEY hKey) { return KeyHandleTable::Instance().Close(hKey); }

LSTATUS RegFlushKey(HKEY hKey) {
  RegistryKeyRef ref;
  const LONG status = KeyHandleTable::Instance().Resolve(hKey, &ref);
  return status == ERROR_SUCCESS ? ref.hive->Flush(ref.key) : status;
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
  if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr)) return ERROR_INVALID_PARAMETER;
  RegistryKeyRef ref;
  LONG status = Use(hKey, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  RegistryValue value;
  status = ref.hive->QueryValue(ref.key, Text(lpValueName, REG_MAX_VALUE_NAME_CHARS), &value);
  if (status != ERROR_SUCCESS) return status;
  if (lpType != nullptr) *lpType = value.type;
  return CopyData(value.data, lpData, lpcbData);
}

LSTATUS RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                     LPDWORD pcbData) {
  const DWORD capacity = pcbData != nullptr ? *pcbData : 0;
  const LONG status = GetValue(hkey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
  if (status != ERROR_SUCCESS && (dwFlags & RRF_ZEROONFAILURE) && pvData != nullptr) {
    std::memset(pvData, 0, capacity);
  }
  return status;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
  if (lpData == nullptr && cbData != 0) return ERROR_NOACCESS;
  if (cbData > REG_MAX_VALUE_DATA_BYTES) return ERROR_INVALID_PARAMETER;
  const std::u16string_view name = Text(lpValueName, REG_MAX_VALUE_NAME_CHARS);
  if (name.size() > REG_MAX_VALUE_NAME_CHARS) return ERROR_INVALID_PARAMETER;
  RegistryKeyRef ref;
  const LONG status = Use(hKey, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  const std::string_view data(reinterpret_cast<const char*>(lpData), lpData != nullptr ? cbData : 0);
  return ref.hive->SetValue(ref.key, name, dwType, data);
}

LSTATUS RegSetKeyValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValueName, DWORD dwType, LPCVOID lpData, DWORD cbData) {
  if (lpSubKey == nullptr || *lpSubKey == u'\0') {
    return RegSetValueExW(hKey, lpValueName, 0, dwType, static_cast<const BYTE*>(lpData), cbData);
  }
  HKEY key = nullptr;
  LONG status =
      RegCreateKeyExW(hKey, lpSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return status;
  status = RegSetValueExW(key, lpValueName, 0, dwType, static_cast<const BYTE*>(lpData), cbData);
  RegCloseKey(key);
  return status;
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  RegistryKeyRef ref;
  const LONG status = Use(hKey, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  return ref.hive->DeleteValue(ref.key, Text(lpValueName, REG_MAX_VALUE_NAME_CHARS));
}

LSTATUS RegDeleteKeyValueW(HKEY hKey, LPCWSTR lpSubKey, LPCWSTR lpValueName) {
  RegistryKeyRef ref;
  const LONG status = OpenRef(hKey, lpSubKey, KEY_SET_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  if (!Allows(ref, KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  return ref.hive->DeleteValue(ref.key, Text(lpValueName, REG_MAX_VALUE_NAME_CHARS));
}

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  if (lpSubKey == nullptr) return ERROR_INVALID_PARAMETER;
  RegistryPath path;
  RegistryKeyRef ref;
  LONG status = SplitAndResolve(hKey, lpSubKey, &path, &ref);
  if (status != ERROR_SUCCESS) return status;
  // An empty sub key deletes the handle's own key, which needs the right to delete it; a root stays.
  if (path.empty() && (ref.predefined || !Allows(ref, kDelete))) return ERROR_ACCESS_DENIED;
  return ref.hive->DeleteKey(ref.key, path);
}

LSTATUS RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM, DWORD) { return RegDeleteKeyW(hKey, lpSubKey); }

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  RegistryPath path;
  RegistryKeyRef ref;
  LONG status = SplitAndResolve(hKey, lpSubKey, &path, &ref);
  if (status != ERROR_SUCCESS) return status;
  return ref.hive->DeleteTree(ref.key, path, path.empty());
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD, LPWSTR lpClass,
                      LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  if (lpName == nullptr || lpcchName == nullptr) return ERROR_INVALID_PARAMETER;
  RegistryKeyRef ref;
  LONG status = Use(hKey, KEY_ENUMERATE_SUB_KEYS, &ref);
  if (status != ERROR_SUCCESS) return status;
  std::u16string name;
  FILETIME lastWrite{};
  status = ref.hive->EnumKey(ref.key, dwIndex, &name, &lastWrite);
  if (status != ERROR_SUCCESS) return status;
  status = CopyName(name, lpName, lpcchName);
  if (status != ERROR_SUCCESS) return status;
  if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) *lpClass = u'\0';
  if (lpcchClass != nullptr) *lpcchClass = 0;
  if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = lastWrite;
  return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, DWORD cchName) {
  return RegEnumKeyExW(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
      (lpData != nullptr && lpcbData == nullptr)) {
    return ERROR_INVALID_PARAMETER;
  }
  RegistryKeyRef ref;
  LONG status = Use(hKey, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  std::u16string name;
  RegistryValue value;
  status = ref.hive->EnumValue(ref.key, dwIndex, &name, &value);
  if (status != ERROR_SUCCESS) return status;
  status = CopyName(name, lpValueName, lpcchValueName);
  if (status != ERROR_SUCCESS) return status;
  if (lpType != nullptr) *lpType = value.type;
  return CopyData(value.data, lpData, lpcbData);
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                         PFILETIME lpftLastWriteTime) {
  if (lpReserved != nullptr) return ERROR_INVALID_PARAMETER;
  RegistryKeyRef ref;
  LONG status = Use(hKey, KEY_QUERY_VALUE, &ref);
  if (status != ERROR_SUCCESS) return status;
  RegistryKeyInfo info;
  status = ref.hive->QueryInfo(ref.key, &info);
  if (status != ERROR_SUCCESS) return status;
  if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) *lpClass = u'\0';
  if (lpcchClass != nullptr) *lpcchClass = 0;
  if (lpcSubKeys != nullptr) *lpcSubKeys = info.subKeys;
  if (lpcbMaxSubKeyLen != nullptr) *lpcbMaxSubKeyLen = info.maxSubKeyChars;
  if (lpcbMaxClassLen != nullptr) *lpcbMaxClassLen = 0;
  if (lpcValues != nullptr) *lpcValues = info.values;
  if (lpcbMaxValueNameLen != nullptr) *lpcbMaxValueNameLen = info.maxValueNameChars;
  if (lpcbMaxValueLen != nullptr) *lpcbMaxValueLen = info.maxValueBytes;
  if (lpcbSecurityDescriptor != nullptr) *lpcbSecurityDescriptor = 0;
  if (lpftLastWriteTime != nullptr) *lpftLastWriteTime = info.lastWrite;
  return ERROR_SUCCESS;
}
