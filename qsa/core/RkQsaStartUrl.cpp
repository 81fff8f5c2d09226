// The address the album pages start at.
#include <cstddef>
#include <cstring>

#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkQsa.h"

namespace {

// The album service's retail information document, where no other start address is known.
constexpr LPCWSTR kRetailInfoUrl = u"http://www.orvek.com/service/start_zem/retail_info.xml";

}  // namespace

void CRkQsa::GetStartUrl(CString& url) {
  constexpr size_t kChars = sizeof(m_ServiceUrls.serviceUrl) / sizeof(WCHAR);
  WCHAR cached[kChars + 1] = {};
  std::memcpy(cached, reinterpret_cast<const BYTE*>(&m_ServiceUrls) + offsetof(TServiceUrls, serviceUrl),
              sizeof(m_ServiceUrls.serviceUrl));
  url = ReadSettingString(u"qsa", u"starturl", cached[0] != 0 ? cached : kRetailInfoUrl);
}
