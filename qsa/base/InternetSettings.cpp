// The Internet_Settings getters over the application's settings store.
#include "qsa/base/InternetSettings.h"

#include "qsa/base/SettingsAccess.h"

namespace {

int ReadInternetSetting(LPCWSTR key, int defaultValue) {
  return ReadSettingInt(kInternetSettingsSectionName, key, defaultValue, TRUE, 0);
}

}  // namespace

int GetInternetBufferSize() { return ReadInternetSetting(u"BufferSize", kDefaultInternetBufferSize); }

int GetInternetRetries() { return ReadInternetSetting(u"Retries", kDefaultInternetRetries); }

int GetInternetTimeout() { return ReadInternetSetting(u"Timeout", kDefaultInternetTimeout); }
