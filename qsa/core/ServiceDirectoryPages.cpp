// The directory pages of the user data: entries chosen by XPath in a service's directory, with the caller's
// placeholders and the login key filled in, for the communicator and the knowledge base.
#include "platform/types/ErrorCodes.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/core/RkUserDataEx.h"
#include "qsa/core/ServiceDirectoryAddress.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kLoginKeyPlaceholder[] = u"(#LOGINKEY#)";

CString BoundedText(const WCHAR* field, int chars) {
  int length = 0;
  while (length < chars && field[length] != u'\0') ++length;
  return CString(field, length);
}

// The services whose addresses lose the placeholders nobody filled.
bool RemovesLeftovers(DWORD id) {
  return (id >= RKSVC_NONE && id <= RKSVC_QSA) || (id >= RKSVC_WLP && id <= RKSVC_TUNESTORE);
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkUserDataEx::RefreshServiceDirectory(IUnknown* host, TServicePage* pages,
                                                                 TUrlPlaceholder* placeholders, const WCHAR* alias,
                                                                 DWORD flags) {
  StoreHost(host);
  const DWORD givenId = IdOf(alias);
  const CString directoryAlias = givenId == RKSVC_DATALINK || givenId == RKSVC_MYSPACE
                                     ? AliasOf(RKSVC_QSA)
                                     : CString(alias != nullptr ? alias : u"");
  // An alias outside the table is refused before anything is fetched or cached for it.
  DWORD id = 0;
  HRESULT result = GetServiceId(CString(alias != nullptr ? alias : u""), &id);
  if (FAILED(result)) return result;
  CComPtr<IXMLDOMDocument> document;
  result = GetDirectoryDocument(directoryAlias, TRUE, document);
  if (FAILED(result)) return result;
  for (int page = 0; pages != nullptr && page < kServicePageSlots && pages[page].inUse != 0; ++page) {
    CString address = XmlGetXPathText(document, BoundedText(pages[page].xpath, kUserDataTextChars).GetString(), u"");
    if (address.IsEmpty()) continue;
    for (int entry = 0; placeholders != nullptr && entry < kUrlPlaceholderSlots && placeholders[entry].inUse != 0;
         ++entry) {
      const CString name = BoundedText(placeholders[entry].name, 128);
      if (!name.IsEmpty()) {
        address.Replace(name.GetString(), BoundedText(placeholders[entry].value, kUserDataTextChars).GetString());
      }
    }
    if (address.Find(kLoginKeyPlaceholder) >= 0) {
      CString loginKey;
      CreateLoginKey(host, 0, alias, nullptr, flags, &loginKey);
      if (!loginKey.IsEmpty()) address.Replace(kLoginKeyPlaceholder, loginKey.GetString());
    }
    if (RemovesLeftovers(id)) address = RemoveUnresolvedUrlPlaceholders(address.GetString(), TRUE);
    if (!IsWebAddress(address)) {
      LogPrintf(g_pBasicLog, LOG_WARNING, u"UserData: the directory page '%s' is not http or https, dropped", address);
      continue;
    }
    const int count = PrepareBufferForString(pages[page].url, sizeof pages[page].url, address);
    for (int i = 0; i + 1 < count; ++i) pages[page].url[i] = address[i];
  }
  return S_OK;
}
