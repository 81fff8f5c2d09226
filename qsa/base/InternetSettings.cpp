// The Internet_Settings getters over the application's settings store.
#include "qsa/base/InternetSettings.h"

#include "platform/mfc/CWinApp.h"
#include "qsa/base/RkIniParser.h"

namespace {

// The default when no settings store exists yet (before the application object or after it is gone).
int ReadInternetSetting(LPCWSTR key, int defaultValue) {
  auto* settings = dynamic_cast<RkIniParser*>(AfxGetApp());
  return settings != nullptr ? settings->GetInt(kInternetSettingsSectionName, key, defaultValue, TRUE, 0)
                             : defaultValue;
}

}  // namespace

int GetInternetBufferSize() { return ReadInternetSetting(u"BufferSize", kDefaultInternetBufferSize); }

int GetInternetRetries() { return ReadInternetSetting(u"Retries", kDefaultInternetRetries); }

int GetInternetTimeout() { return ReadInternetSetting(u"Timeout", kDefaultInternetTimeout); }
