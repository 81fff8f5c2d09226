#include "qsa/base/HiddenWords.h"

#include "platform/mfc/CString.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/RkHook.h"
#include "qsa/base/RkInternetSettings.h"
#include "qsa/base/RkSystemManager.h"
#include "qsa/base/SettingsAccess.h"

void ResetBrowserAndSettings() {
  ResetInternetExplorer();
  OpenHomePageInInternetExplorer();
  CWinApp* app = AfxGetApp();
  if (app == nullptr) return;
  for (const WCHAR* section : {u"logging", u"Internet_Settings", u"mobile_sync"}) {
    app->WriteProfileString(section, nullptr, nullptr);
  }
  app->WriteProfileInt(u"newsfeed", u"isAllowed", 1);
}

void CRkSystemManager::RegisterMagicWords() {
  const CString word = ReadSettingString(u"Internet_Settings", u"HookMagic", kInternetSettingsWord, FALSE, 0);
  CRkHook::RegisterMagicWord(word, ShowInternetSettingsDialog);
  CRkHook::RegisterMagicWord(kResetWord, ResetBrowserAndSettings);
}
