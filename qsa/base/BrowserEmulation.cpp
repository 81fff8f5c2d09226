/*
 * Tells the embedded browser control which version to behave as, through a registry value named
 * after the host program, and switches script-error reporting. The mode comes from the settings,
 * with the installed browser's version supplying the default. Applying and removing build the key
 * and value name with the same two helpers, so a removal finds the earlier value as long as the
 * subkey setting has not changed between them.
 */
#include "qsa/base/BrowserEmulation.h"

#include "platform/mfc/CString.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/Registry.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/UserAgent.h"

namespace {

constexpr WCHAR kSection[] = u"ie";
constexpr WCHAR kDefaultEmulationKey[] =
    u"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr WCHAR kMainKey[] = u"Software\\Microsoft\\Internet Explorer\\Main\\";

// The major version: the decimal digits at the start of the version's first two characters.
int MajorVersion() {
  CString version;
  CString build;
  GetInternetExplorerVersion(version, build);
  int major = 0;
  // Stops at the first character that is no digit: "9.0" gives 9, "11.0" gives 11, and an empty
  // version gives 0.
  for (int i = 0; i < version.GetLength() && i < 2 && version[i] >= u'0' && version[i] <= u'9'; ++i) {
    major = major * 10 + (version[i] - u'0');
  }
  return major;
}

// Version 9 gives 9000, and 11 or later gives 11000. Below 8, which includes an unknown version's
// 0, the result is 0, meaning no value at all.
DWORD DefaultMode(int major) {
  if (major >= 11) return 11000;
  if (major >= 8 && major <= 10) return static_cast<DWORD>(major) * 1000;
  return 0;
}

CString EmulationKey() { return ReadSettingString(kSection, u"emulation_subkey", kDefaultEmulationKey, FALSE, 0); }

// The host program's file name with its extension: the value the browser looks its mode up by.
CString EmulationValueName() { return GetFileNameFromPath(GetHostExecutablePath(), TRUE); }

void DeleteEmulationValue(const CString& key, const CString& valueName) {
  if (!key.IsEmpty() && !valueName.IsEmpty()) CRegistry::DeleteKeyOrValue(key, valueName, HKEY_CURRENT_USER);
}

}  // namespace

void ApplyBrowserEmulation() {
  const DWORD mode = static_cast<DWORD>(
      ReadSettingInt(kSection, u"emulation_mode", static_cast<int>(DefaultMode(MajorVersion())), FALSE, 0));
  const CString key = EmulationKey();
  const CString valueName = EmulationValueName();
  if (mode != 0) {
    CRegistry(HKEY_CURRENT_USER).WriteDword(key, valueName, &mode);
  } else {
    // Deleting matters here, as a value from an earlier call would otherwise keep its mode in
    // force.
    DeleteEmulationValue(key, valueName);
  }
}

void RemoveBrowserEmulation() { DeleteEmulationValue(EmulationKey(), EmulationValueName()); }

void SetScriptDebuggerOptions(bool quiet) {
  // These switches belong to the user rather than to one program, unlike the emulation value, so
  // they also affect the browser outside the host.
  CRegistry user(HKEY_CURRENT_USER);
  const WCHAR* everyError = quiet ? u"no" : u"yes";
  user.WriteString(kMainKey, u"Error Dlg Displayed On Every Error", everyError);
  user.WriteString(kMainKey, u"Disable Script Debugger", quiet ? u"yes" : u"no");
  user.WriteString(kMainKey, u"DisableScriptDebuggerIE", everyError);
}
