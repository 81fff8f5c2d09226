// The class library's application object as the component uses it: its names, its registry profile below
// HKEY_CURRENT_USER\Software\<company>\<profile name>, the start and exit hooks, and the message box that every box
// of the component passes through. One application object is current at a time; AfxGetApp answers it. It is also
// the thread object (AfxGetThread) of the thread that made it.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/CWinThread.h"
#include "platform/types/BaseTypes.h"

class CWinApp : public CWinThread {
 public:
  // Without a name the application is named after the component's module file, without its extension.
  explicit CWinApp(LPCWSTR appName = nullptr);
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;
  ~CWinApp() override;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // Shows a box (MessageBoxW) with the application name as its caption; returns the ID* of the button chosen.
  virtual int DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId);

  // Puts the profile into the registry: company key, and the application name as profile name.
  void SetRegistryKey(LPCWSTR company);

  // HKEY_CURRENT_USER\Software\<company>\<profile name>, created when missing; the caller closes it. Null before
  // SetRegistryKey or when the key cannot be had.
  HKEY GetAppRegistryKey();
  // The section's key below the profile key (an empty section is the profile key itself), created when missing.
  HKEY GetSectionKey(LPCWSTR section);

  // Reads never create keys. A missing value, or one of another type, gives the default; so does a string value of
  // more than kMaxProfileValueBytes. An empty entry names the key's unnamed value.
  CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr);
  CString GetProfileStringW(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr) {
    return GetProfileString(section, entry, defaultValue);
  }
  // A REG_DWORD value; anything else gives the default.
  UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue);
  // A null entry deletes the section's key with everything below it, a null value deletes the entry; deleting
  // what is not there succeeds. Otherwise writes a REG_SZ value, creating the keys.
  BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
  // Writes a REG_DWORD value, creating the keys.
  BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);

  // The largest profile string read, in bytes.
  static constexpr DWORD kMaxProfileValueBytes = 1024 * 1024;

  // Views of the names the object keeps; change them through the setters.
  LPCWSTR m_pszAppName = nullptr;
  LPCWSTR m_pszExeName = nullptr;
  LPCWSTR m_pszRegistryKey = nullptr;
  LPCWSTR m_pszProfileName = nullptr;

 protected:
  void SetAppNameText(LPCWSTR name);
  void SetProfileNameText(LPCWSTR name);

 private:
  // The profile key's path below HKEY_CURRENT_USER, with the section appended when it is not empty; empty before
  // SetRegistryKey.
  CString ProfileKeyPath(LPCWSTR section) const;

  CString m_appName;
  CString m_exeName;
  CString m_registryKey;
  CString m_profileName;
};

// The current application object, null when there is none.
CWinApp* AfxGetApp();
// The current application's name; empty when there is no application.
LPCWSTR AfxGetAppName();
