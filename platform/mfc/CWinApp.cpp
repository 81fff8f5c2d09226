#include "platform/mfc/CWinApp.h"

#include <atomic>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/system/Module.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageBox.h"

namespace {

// The one current application object.
std::atomic<CWinApp*> g_currentApp{nullptr};

// The characters a profile string is first read into.
constexpr DWORD kFirstReadChars = 256;

// The longest module path the default name is taken from, in characters.
constexpr DWORD kModulePathCap = 32768;

// Closes an open registry key when the scope ends.
class ScopedKey {
 public:
  explicit ScopedKey(HKEY key = nullptr) : m_key(key) {}
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  ~ScopedKey() {
    if (m_key != nullptr) RegCloseKey(m_key);
  }
  HKEY* Out() { return &m_key; }
  HKEY Get() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// The file name of the component's module without folder and extension; empty when it cannot be had.
CString ModuleBaseName() {
  std::vector<WCHAR> path(kModulePathCap);
  const DWORD length = GetModuleFileNameW(platform::ComponentModule(), path.data(), kModulePathCap);
  if (length == 0 || length >= kModulePathCap) return CString();
  CString name(path.data(), static_cast<int>(length));
  name = name.Mid(name.ReverseFind(u'\\') + 1);
  const int dot = name.ReverseFind(u'.');
  return dot > 0 ? name.Left(dot) : name;
}

}  // namespace

CWinApp::CWinApp(LPCWSTR appName) : m_exeName(ModuleBaseName()) {
  m_pszExeName = m_exeName;
  SetAppNameText(appName != nullptr && *appName != 0 ? appName : m_exeName.GetString());
  CWinApp* none = nullptr;
  g_currentApp.compare_exchange_strong(none, this);
  AttachToCurrentThread();
}

CWinApp::~CWinApp() {
  CWinApp* self = this;
  g_currentApp.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT /*promptId*/) {
  return MessageBoxW(nullptr, prompt, m_pszAppName, type);
}

void CWinApp::SetRegistryKey(LPCWSTR company) {
  m_registryKey = company;
  m_pszRegistryKey = m_registryKey;
  SetProfileNameText(m_pszAppName);
}

void CWinApp::SetAppNameText(LPCWSTR name) {
  m_appName = name;
  m_pszAppName = m_appName;
}

void CWinApp::SetProfileNameText(LPCWSTR name) {
  m_profileName = name;
  m_pszProfileName = m_profileName;
}

CString CWinApp::ProfileKeyPath(LPCWSTR section) const {
  if (m_registryKey.IsEmpty() || m_profileName.IsEmpty()) return CString();
  CString path = u"Software\\" + m_registryKey + u"\\" + m_profileName;
  if (section != nullptr && *section != 0) path += u"\\" + CString(section);
  return path;
}

HKEY CWinApp::GetAppRegistryKey() { return GetSectionKey(u""); }

HKEY CWinApp::GetSectionKey(LPCWSTR section) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const CString path = ProfileKeyPath(section);
  if (path.IsEmpty()) return nullptr;
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_READ | KEY_WRITE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    return nullptr;
  }
  return key;
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) {
  const CString fallback(defaultValue);
  const CString path = ProfileKeyPath(section);
  ScopedKey key;
  if (section == nullptr || path.IsEmpty() ||
      RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
    return fallback;
  }
  // Most values fit the first buffer; a longer one is read again into one of its size.
  std::vector<WCHAR> text(kFirstReadChars + 1, 0);
  DWORD type = REG_NONE;
  DWORD bytes = kFirstReadChars * sizeof(WCHAR);
  LSTATUS status = RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
  if (status == ERROR_MORE_DATA && bytes <= kMaxProfileValueBytes) {
    text.assign(bytes / sizeof(WCHAR) + 1, 0);
    status = RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &bytes);
  }
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return fallback;
  // The stored bytes may or may not include a terminator; the text ends at the first one.
  return CString(text.data());
}

UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) {
  const CString path = ProfileKeyPath(section);
  ScopedKey key;
  if (section == nullptr || path.IsEmpty() ||
      RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) {
    return static_cast<UINT>(defaultValue);
  }
  DWORD type = REG_NONE;
  DWORD value = 0;
  DWORD bytes = sizeof value;
  if (RegQueryValueExW(key.Get(), entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof value) {
    return static_cast<UINT>(defaultValue);
  }
  return value;
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (entry == nullptr) {
    const ScopedKey appKey(GetAppRegistryKey());
    if (appKey.Get() == nullptr) return FALSE;
    const LSTATUS status = RegDeleteTreeW(appKey.Get(), section);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return TRUE;
    SetLastError(static_cast<DWORD>(status));
    return FALSE;
  }
  if (value == nullptr) {
    const CString path = ProfileKeyPath(section);
    if (path.IsEmpty()) return FALSE;
    ScopedKey key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_SET_VALUE, key.Out());
    if (status == ERROR_SUCCESS) status = RegDeleteValueW(key.Get(), entry);
    if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return TRUE;
    SetLastError(static_cast<DWORD>(status));
    return FALSE;
  }
  const ScopedKey key(GetSectionKey(section));
  if (key.Get() == nullptr) return FALSE;
  const CString text(value);
  const DWORD bytes = static_cast<DWORD>((text.GetLength() + 1) * sizeof(WCHAR));
  const LSTATUS status =
      RegSetValueExW(key.Get(), entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.GetString()), bytes);
  if (status == ERROR_SUCCESS) return TRUE;
  SetLastError(static_cast<DWORD>(status));
  return FALSE;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ScopedKey key(GetSectionKey(section));
  if (key.Get() == nullptr) return FALSE;
  const DWORD data = static_cast<DWORD>(value);
  const LSTATUS status =
      RegSetValueExW(key.Get(), entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  if (status == ERROR_SUCCESS) return TRUE;
  SetLastError(static_cast<DWORD>(status));
  return FALSE;
}

CWinApp* AfxGetApp() { return g_currentApp.load(); }

LPCWSTR AfxGetAppName() {
  const CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : u"";
}
