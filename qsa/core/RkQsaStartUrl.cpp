// The address the album pages start at.
#include <cstddef>
#include <cstring>

#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkQsa.h"

namespace {

// The album service's retail information document, where no other start address is known.
constexpr LPCWSTR kRetailInfoUrl = u"http://www.orvek.com/service/start_zem/retail_info.xml";
// The service id of the album service in the service directory, and the room for its alias.
constexpr DWORD kAlbumService = 5;
constexpr DWORD kAliasChars = 128;

// The album address of a record; the record is packed, so it is copied out first.
CString AlbumAddressOf(const TServiceUrls& record) {
  constexpr size_t kChars = sizeof(record.serviceUrl) / sizeof(WCHAR);
  WCHAR address[kChars + 1] = {};
  std::memcpy(address, reinterpret_cast<const BYTE*>(&record) + offsetof(TServiceUrls, serviceUrl),
              sizeof(record.serviceUrl));
  return CString(address);
}

}  // namespace

void CRkQsa::GetStartUrl(CString& url, bool askMandator, bool askDirectory) {
  if (askMandator) {
    CString mandator;
    GetImpersonatedMandator(mandator);
    if (!mandator.IsEmpty()) {
      try {
        url = GetRegisteredMandatorUrl(mandator);
        if (!url.IsEmpty()) return;
      } catch (CException* unregistered) {
        unregistered->Delete();
      }
    }
  }
  // A configured start address wins over every other, so the service directory is not asked for one then.
  url = ReadSettingString(u"qsa", u"starturl", u"");
  if (!url.IsEmpty()) return;
  CString fallback = AlbumAddressOf(m_ServiceUrls);
  if (fallback.IsEmpty() && askDirectory) {
    WCHAR alias[kAliasChars] = {};
    TServiceUrls record = {};
    record.cbSize = sizeof record;
    if (SUCCEEDED(GetServiceAlias(kAlbumService, alias, kAliasChars)) &&
        SUCCEEDED(GetServiceURL(m_pCallback, &record, alias))) {
      fallback = AlbumAddressOf(record);
    }
  }
  url = fallback.IsEmpty() ? CString(kRetailInfoUrl) : fallback;
}
