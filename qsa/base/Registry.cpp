#include "qsa/base/Registry.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/WideCrt.h"

namespace {

// How often a value that keeps changing size under a reader is read again before the read gives up.
constexpr int kMaxReadAttempts = 8;

std::atomic<CRegistry::ValueReadHook> g_valueReadHook{nullptr};

// An open key, closed when the scope ends.
class ScopedKey {
 public:
  ScopedKey() = default;
  ~ScopedKey() { Close(); }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;

  PHKEY Out() { return &m_key; }
  HKEY Get() const { return m_key; }
  void Close() {
    if (m_key != nullptr) RegCloseKey(m_key);
    m_key = nullptr;
  }

 private:
  HKEY m_key = nullptr;
};

// The longest names and data of a key's values, which one walk's buffers must hold.
struct ValueLimits {
  DWORD nameChars = 0;
  DWORD dataBytes = 0;
};

bool QueryValueLimits(HKEY key, ValueLimits* limits) {
  return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &limits->nameChars,
                          &limits->dataBytes, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace

CRegistryBuffer::CRegistryBuffer() = default;

CRegistryBuffer::~CRegistryBuffer() = default;

void CRegistryBuffer::Free() {
  m_data.reset();
  m_size = 0;
  m_capacity = 0;
  m_type = REG_NONE;
}

BYTE* CRegistryBuffer::Allocate(DWORD size) {
  Free();
  if (size > REG_MAX_VALUE_DATA_BYTES) return nullptr;
  // A value may be empty; the block still exists, so the read has somewhere to point.
  m_data.reset(new (std::nothrow) BYTE[std::max<DWORD>(size, 1)]());
  if (m_data == nullptr) return nullptr;
  m_size = size;
  m_capacity = size;
  return m_data.get();
}

void CRegistryBuffer::SetString(const WCHAR* text) {
  const size_t length = text != nullptr ? wcslen(text) : 0;
  const size_t bytes = (length + 1) * sizeof(WCHAR);
  if (bytes > REG_MAX_VALUE_DATA_BYTES || Allocate(static_cast<DWORD>(bytes)) == nullptr) {
    Free();
    return;
  }
  if (length > 0) std::memcpy(m_data.get(), text, length * sizeof(WCHAR));
  m_type = REG_SZ;
}

void CRegistryBuffer::SetRead(DWORD size, DWORD type) {
  m_size = std::min(size, m_capacity);
  m_type = type;
}

BOOL CRegistryBuffer::IsString() const { return m_type == REG_SZ || m_type == REG_EXPAND_SZ || m_type == REG_LINK; }

CString CRegistryBuffer::GetText() const {
  if (m_data == nullptr) return CString();
  const size_t chars = m_size / sizeof(WCHAR);
  if (chars == 0) return CString();
  std::vector<WCHAR> text(chars);
  std::memcpy(text.data(), m_data.get(), chars * sizeof(WCHAR));
  const auto end = std::find(text.begin(), text.end(), u'\0');
  return CString(text.data(), static_cast<int>(end - text.begin()));
}

CRegistry::CRegistry(HKEY root) : m_root(root) {}

CRegistry::~CRegistry() = default;

BOOL CRegistry::OnEnumValue(LPCWSTR, LPCWSTR, CRegistryBuffer&, WORD) { return FALSE; }

BOOL CRegistry::OnEnumKey(LPCWSTR, WORD) { return FALSE; }

void CRegistry::SetValueReadHook(ValueReadHook hook) { g_valueReadHook = hook; }

BOOL CRegistry::QueryValueEx(LPCWSTR subKey, LPCWSTR valueName, CRegistryBuffer& buffer, HKEY root, DWORD accessFlags) {
  buffer.Free();
  ScopedKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ | accessFlags, key.Out()) != ERROR_SUCCESS) return FALSE;
  DWORD size = 0;
  if (RegQueryValueExW(key.Get(), valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return FALSE;
  for (int attempt = 0; attempt < kMaxReadAttempts; ++attempt) {
    if (buffer.Allocate(size) == nullptr) break;
    if (const ValueReadHook hook = g_valueReadHook.load()) hook(key.Get(), valueName);
    DWORD type = REG_NONE;
    DWORD read = size;
    const LSTATUS status = RegQueryValueExW(key.Get(), valueName, nullptr, &type, buffer.GetData(), &read);
    if (status == ERROR_SUCCESS) {
      buffer.SetRead(read, type);
      return TRUE;
    }
    // The value grew since its size was asked: read it again with the size it has now.
    if (status != ERROR_MORE_DATA) break;
    size = read;
  }
  buffer.Free();
  return FALSE;
}

BOOL CRegistry::QueryValue(LPCWSTR subKey, LPCWSTR valueName, CRegistryBuffer& buffer) {
  return QueryValueEx(subKey, valueName, buffer, m_root, m_accessFlags);
}

BOOL CRegistry::ReadDword(LPCWSTR subKey, LPCWSTR valueName, DWORD& value) {
  CRegistryBuffer buffer;
  if (!QueryValue(subKey, valueName, buffer)) return FALSE;
  if (buffer.GetType() != REG_DWORD && buffer.GetType() != REG_DWORD_BIG_ENDIAN) return FALSE;
  if (buffer.GetSize() < sizeof(DWORD)) return FALSE;
  const BYTE* bytes = buffer.GetData();
  value = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
          static_cast<DWORD>(bytes[3]) << 24;
  return TRUE;
}

BOOL CRegistry::ReadString(LPCWSTR subKey, LPCWSTR valueName, CString& value) {
  CRegistryBuffer buffer;
  if (!QueryValue(subKey, valueName, buffer) || !buffer.IsString()) return FALSE;
  value = buffer.GetText();
  return TRUE;
}

BOOL CRegistry::WriteDword(LPCWSTR subKey, LPCWSTR valueName, const DWORD* value) {
  if (value == nullptr) return FALSE;
  ScopedKey key;
  if (RegCreateKeyExW(m_root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), nullptr) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  return RegSetValueExW(key.Get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(value), sizeof(DWORD)) ==
         ERROR_SUCCESS;
}

BOOL CRegistry::WriteString(LPCWSTR subKey, LPCWSTR valueName, LPCWSTR text) {
  const WCHAR* stored = text != nullptr ? text : u"";
  const size_t bytes = (wcslen(stored) + 1) * sizeof(WCHAR);
  if (bytes > REG_MAX_VALUE_DATA_BYTES) return FALSE;
  ScopedKey key;
  if (RegCreateKeyExW(m_root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, key.Out(), nullptr) !=
      ERROR_SUCCESS) {
    return FALSE;
  }
  return RegSetValueExW(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(stored),
                        static_cast<DWORD>(bytes)) == ERROR_SUCCESS;
}

BOOL CRegistry::Delete(LPCWSTR subKey, LPCWSTR valueName) { return DeleteKeyOrValue(subKey, valueName, m_root); }

BOOL CRegistry::DeleteKeyOrValue(LPCWSTR subKey, LPCWSTR valueName, HKEY root) {
  ScopedKey key;
  if (RegOpenKeyExW(root, subKey, 0, KEY_READ | KEY_WRITE, key.Out()) != ERROR_SUCCESS) return FALSE;
  if (valueName != nullptr) return RegDeleteValueW(key.Get(), valueName) == ERROR_SUCCESS;
  for (;;) {
    DWORD subKeys = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS) {
      return FALSE;
    }
    if (subKeys == 0) break;
    WCHAR name[REG_MAX_KEY_NAME_CHARS + 1];
    DWORD nameChars = REG_MAX_KEY_NAME_CHARS + 1;
    if (RegEnumKeyExW(key.Get(), 0, name, &nameChars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        !DeleteKeyOrValue(name, nullptr, key.Get())) {
      return FALSE;
    }
  }
  key.Close();
  return RegDeleteKeyW(root, subKey) == ERROR_SUCCESS;
}

BOOL CRegistry::EnumerateKey(LPCWSTR keyPath, HKEY key, DWORD what, WORD depth) {
  ValueLimits limits;
  if (!QueryValueLimits(key, &limits)) return FALSE;
  if ((what & ENUM_VALUES) != 0 && !EnumerateValues(keyPath, key, depth, limits.nameChars, limits.dataBytes)) {
    return FALSE;
  }
  return EnumerateSubKeys(keyPath, key, what, depth);
}

BOOL CRegistry::EnumerateValues(LPCWSTR keyPath, HKEY key, WORD depth, DWORD maxNameChars, DWORD maxDataBytes) {
  ValueLimits limits{maxNameChars, maxDataBytes};
  CRegistryBuffer value;
  std::vector<WCHAR> name(limits.nameChars + 1);
  if (value.Allocate(limits.dataBytes) == nullptr) return FALSE;
  int attempts = 0;
  for (DWORD index = 0;;) {
    DWORD nameChars = static_cast<DWORD>(name.size());
    DWORD type = REG_NONE;
    DWORD size = value.GetCapacity();
    const LSTATUS status = RegEnumValueW(key, index, name.data(), &nameChars, nullptr, &type, value.GetData(), &size);
    if (status == ERROR_NO_MORE_ITEMS) return TRUE;
    // A value or its name grew after the buffers were made: make them as large as the key needs now and read the
    // same index again.
    if (status == ERROR_MORE_DATA && ++attempts < kMaxReadAttempts) {
      if (!QueryValueLimits(key, &limits)) return FALSE;
      name.resize(std::max<size_t>(name.size(), limits.nameChars + 1));
      if (value.Allocate(std::max(size, limits.dataBytes)) == nullptr) return FALSE;
      continue;
    }
    attempts = 0;
    ++index;
    if (status != ERROR_SUCCESS) continue;
    value.SetRead(size, type);
    if (!OnEnumValue(keyPath, name.data(), value, depth)) return FALSE;
  }
}

BOOL CRegistry::EnumerateSubKeys(LPCWSTR keyPath, HKEY key, DWORD what, WORD depth) {
  // Key names have a fixed limit, so one buffer of that size holds every name, also of subkeys added meanwhile.
  WCHAR name[REG_MAX_KEY_NAME_CHARS + 1];
  for (DWORD index = 0;; ++index) {
    DWORD nameChars = REG_MAX_KEY_NAME_CHARS + 1;
    const LSTATUS status = RegEnumKeyExW(key, index, name, &nameChars, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_NO_MORE_ITEMS) return TRUE;
    if (status != ERROR_SUCCESS) continue;
    if ((what & ENUM_KEYS) != 0 && !OnEnumKey(name, depth)) return FALSE;
    ScopedKey subKey;
    if (RegOpenKeyExW(key, name, 0, KEY_READ | m_accessFlags, subKey.Out()) != ERROR_SUCCESS) continue;
    const CString path = CString(keyPath) + u"\\" + name;
    if (!EnumerateKey(path, subKey.Get(), what, static_cast<WORD>(depth + 1))) return FALSE;
  }
}
