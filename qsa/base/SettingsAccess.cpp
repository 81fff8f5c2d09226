#include "qsa/base/SettingsAccess.h"

#include "platform/mfc/CWinApp.h"
#include "qsa/base/RkIniParser.h"

namespace {

RkIniParser* CurrentSettings() { return dynamic_cast<RkIniParser*>(AfxGetApp()); }

}  // namespace

int ReadSettingInt(LPCWSTR section, LPCWSTR key, int defaultValue, BOOL writeBack, int index) {
  RkIniParser* settings = CurrentSettings();
  return settings != nullptr ? settings->GetInt(section, key, defaultValue, writeBack, index) : defaultValue;
}

CString ReadSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, BOOL writeBack, int index) {
  CString value(defaultText);
  if (RkIniParser* settings = CurrentSettings()) settings->GetString(value, section, key, defaultText, writeBack, index);
  return value;
}
