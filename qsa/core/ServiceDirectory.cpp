// The service directory of the user data: the cache key of a mandator, language and alias, the cached document,
// the fetch from the service API, the addresses handed out for an alias and the purge of old entries.
#include <iterator>

#include "platform/mfc/CWinApp.h"
#include "platform/registry/Registry.h"
#include "platform/types/ErrorCodes.h"
#include "qsa/base/LanguageTable.h"
#include "qsa/base/Registry.h"
#include "qsa/base/RegistryTimestamp.h"
#include "qsa/base/RkIniParser.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/TextHelpers.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/core/RkCommunityBase.h"
#include "qsa/core/RkUserDataEx.h"
#include "qsa/core/ServiceDirectoryAddress.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kCacheRoot[] = u"Software\\Orvek\\Online Services";
constexpr WCHAR kDataValue[] = u"data";
constexpr WCHAR kTimestampValue[] = u"timestamp";
constexpr WCHAR kDefaultTimeSpan[] = u"25,0,0,0";
// The string of the login-name label of plug-in services.
constexpr UINT IDS_LOGIN_NAME_LABEL = 128;
constexpr int kTextCount = 6;

// The fields of TServiceUrls in the order of the texts of GetServiceURL.
enum ETextIndex { kRegister, kPasswordReminder, kService, kWindowTitle, kExtra, kLoginNameLabel };

// The settings-file value of section `web` (no override section, no registry).
CString WebFileSetting(LPCWSTR key, const CString& defaultText) {
  CString value = defaultText;
  // An application object that is not an RkIniParser has no settings file to ask, so the default
  // stands.
  if (auto* settings = dynamic_cast<RkIniParser*>(AfxGetApp())) {
    settings->GetIniFileString(value, u"web", key, defaultText.GetString());
  }
  return value;
}

void AppendKeyPart(CString& key, const CString& part) {
  // Skipping an empty part avoids a doubled backslash; without a language the key simply has one
  // level less.
  if (part.IsEmpty()) return;
  key += u"\\";
  key += part;
}

CString Directory(IXMLDOMDocument* document, LPCWSTR xpath, LPCWSTR defaultText = u"") {
  // Accepting a null document lets the callers run without a directory and end up with empty texts
  // or their defaults.
  return document != nullptr ? XmlGetXPathText(document, xpath, defaultText) : CString(defaultText);
}

// The alias whose directory serves the alias: the album service's for its XML interface and the social network,
// the print service's for the photo book.
CString DirectoryAlias(const WCHAR* alias) {
  // Goes by id, so the comparison ignores case. An alias outside the table is passed through
  // unchanged and is refused later by GetServiceId.
  switch (CRkUserData::IdOf(alias)) {
    case RKSVC_DATALINK:
    case RKSVC_MYSPACE:
      return CRkUserData::AliasOf(RKSVC_QSA);
    case RKSVC_PAGEBINDER:
      return CRkUserData::AliasOf(RKSVC_WLP);
    default:
      return CString(alias != nullptr ? alias : u"");
  }
}

// The pages share their paths; the service address is the one that differs between kinds of
// service and so comes from the caller. Without a document all four texts become empty.
void FillPageTexts(IXMLDOMDocument* document, LPCWSTR servicePath, CString texts[kTextCount]) {
  texts[kRegister] = Directory(document, u"extservices/response/html/register");
  texts[kPasswordReminder] = Directory(document, u"extservices/response/html/password_reminder");
  texts[kService] = Directory(document, servicePath);
  texts[kWindowTitle] = Directory(document, u"extservices/response/window_title");
}

void FillAlbumTexts(IXMLDOMDocument* document, const CString& given, CString texts[kTextCount]) {
  if (document != nullptr) {
    FillPageTexts(document, u"extservices/response/html/portal", texts);
  } else {
    texts[kRegister] = WebFileSetting(u"QsaInfoURL", CString());
    texts[kPasswordReminder] = WebFileSetting(u"QsaRegisterURL", CString());
  }
  if (CRkUserData::IdOf(given) == RKSVC_DATALINK) {
    if (document != nullptr) texts[kService] = Directory(document, u"extservices/response/xml/xmlapi");
    // The directory's address is passed as the default, so a value in the settings file wins and
    // the directory serves as the fallback. The branch below works the same way with its own
    // setting.
    texts[kService] = WebFileSetting(u"SyncURL", texts[kService]);
  } else {
    // Replaces the portal address that FillPageTexts put there, even when this path yields
    // nothing.
    if (document != nullptr) texts[kService] = Directory(document, u"extservices/response/xml/retail");
    texts[kService] = ReadSettingString(u"qsa", u"starturl", texts[kService].GetString());
  }
}

void FillSocialTexts(IXMLDOMDocument* document, CString texts[kTextCount]) {
  // While the community is disabled all texts stay empty; GetServiceURL then adds just the window
  // title.
  if (!CRkCommunityBase::IsCommunityEnabled(u"ms")) return;
  if (document != nullptr) {
    // The upload page states its window size as attributes; missing ones become 700 and 600. Both
    // are put into the address as the parameters width and height, so the one text carries address
    // and size.
    const CString width = Directory(document, u"extservices/response/html/myspace_upload_register/@width", u"700");
    const CString height = Directory(document, u"extservices/response/html/myspace_upload_register/@height", u"600");
    CString address = Directory(document, u"extservices/response/html/myspace_upload_register");
    address = SetUrlParameter(address.GetString(), u"width", width.GetString(), 1);
    texts[kRegister] = SetUrlParameter(address.GetString(), u"height", height.GetString(), 1);
    texts[kPasswordReminder] = Directory(document, u"extservices/response/html/password_reminder");
    texts[kService] = Directory(document, u"extservices/response/xml/xmlapi");
    texts[kWindowTitle] = u"MySpace";
    texts[kExtra] = texts[kRegister];
  }
  // Outside the block above on purpose of order: the setting overrides the directory's address and
  // also works when there is no document.
  texts[kService] = WebFileSetting(u"SyncURL", texts[kService]);
}

// Empty texts leave their fields; addresses that are not http or https are not handed out.
void WriteTexts(TServiceUrls& record, CString texts[kTextCount]) {
  WCHAR* fields[kTextCount] = {record.registerUrl, record.passwordReminderUrl, record.serviceUrl,
                               record.windowTitle, record.extraUrl, record.loginNameLabel};
  for (int index = 0; index < kTextCount; ++index) {
    // The title and the login label are plain texts and skip the address test.
    const bool address = index != kWindowTitle && index != kLoginNameLabel;
    if (address && !texts[index].IsEmpty() && !IsWebAddress(texts[index])) {
      LogPrintf(g_pBasicLog, LOG_WARNING, u"UserData: the directory address '%s' is not http or https, dropped",
                texts[index]);
      continue;
    }
    // One size serves all six fields, so they must be as large as registerUrl; a smaller field
    // would be overrun.
    const int count = PrepareBufferForString(fields[index], sizeof record.registerUrl, texts[index]);
    for (int i = 0; i + 1 < count; ++i) fields[index][i] = texts[index][i];
  }
}

}  // namespace

// The map holds plain pointers, so the plug-ins and their libraries must be released here, before
// the members are destroyed.
CRkUserDataEx::~CRkUserDataEx() { UnloadCommunityPlugins(); }

CString CRkUserDataEx::GetLanguageCode() {
  TDesiredLanguageList languages{};
  // A virtual call: the base version leaves the list zeroed, and an overriding object supplies the
  // languages for the stored host.
  GetDesiredLanguage(&languages, GetHost());
  const LCID first = languages.languageIds[0];
  const CString language = GetLcidLanguagePart(first, TRUE);
  const CString country = GetLcidCountryPart(first, TRUE);
  if (language.IsEmpty() && country.IsEmpty()) return CString();
  return language + u"-" + country;
}

// Mandator and language are part of the path, so changing either leads to a separate cache entry,
// such as orvek\de-DE\qsa beside orvek\en-US\qsa. No trailing backslash is added, unlike in
// BuildAccountKey.
CString CRkUserDataEx::BuildServiceKey(const WCHAR* alias) {
  CString key = kCacheRoot;
  AppendKeyPart(key, GetMandatorKeyPart(alias));
  AppendKeyPart(key, GetLanguageCode());
  AppendKeyPart(key, CString(alias != nullptr ? alias : u""));
  return key;
}

BOOL CRkUserDataEx::ReadCachedServiceData(const WCHAR* alias, IXMLDOMDocument** document) {
  if (document == nullptr) return FALSE;
  CString xml;
  // An empty value counts as not cached, so the caller may fetch again.
  if (!CRegistry(HKEY_CURRENT_USER).ReadString(BuildServiceKey(alias).GetString(), kDataValue, xml) || xml.IsEmpty()) {
    return FALSE;
  }
  CComPtr<IXMLDOMDocument> loaded;
  if (FAILED(CreateXmlDomDocument(loaded)) || !loaded) return FALSE;
  VARIANT_BOOL parsed = VARIANT_FALSE;
  // The preparation can throw an MFC exception; it is deleted here and turned into a cache miss.
  try {
    XmlPrepareDocument(loaded, nullptr);
  } catch (CException* raised) {
    raised->Delete();
    return FALSE;
  }
  const CComBSTR text(xml.GetString());
  // loadXML reports malformed text with S_FALSE, which FAILED lets pass, so the parse flag must be
  // tested as well.
  if (FAILED(loaded->loadXML(text.m_str, &parsed)) || parsed != VARIANT_TRUE) return FALSE;
  *document = loaded.Detach();
  return TRUE;
}

BOOL CRkUserDataEx::StoreServiceData(const WCHAR* alias, const CString& xml) {
  const CString key = BuildServiceKey(alias);
  // The data goes first: a timestamp is written only for data that was stored.
  if (!CRegistry(HKEY_CURRENT_USER).WriteString(key.GetString(), kDataValue, xml.GetString())) return FALSE;
  return WriteRegistryTimestamp(key.GetString(), kTimestampValue, HKEY_CURRENT_USER);
}

// Decides whether a missing directory may be fetched. The album aliases qualify only under the
// default mandator. Otherwise ids 3, 4 and 6 to 14 qualify, while the empty alias (1), unknown
// ones (0) and the ids from 15 up rely on the cache or a plug-in.
BOOL CRkUserDataEx::ShouldQueryServiceApi(const WCHAR* alias) {
  const DWORD id = IdOf(alias);
  if (id == RKSVC_DATALINK || id == RKSVC_QSA) return GetMandatorKeyPart(alias).CompareNoCase(kDefaultMandator) == 0;
  return id == RKSVC_TUVLEK || id == RKSVC_FAMREC || (id >= RKSVC_PAGECRAFT && id <= RKSVC_TUNESTORE);
}

HRESULT CRkUserDataEx::GetDirectoryDocument(const WCHAR* alias, BOOL fetch, CComPtr<IXMLDOMDocument>& document) {
  // The calls below write straight into document.p, which would leak a pointer still held there.
  document.Release();
  // The age of the entry is not looked at here; old entries disappear through
  // PurgeExpiredServiceCache.
  if (ReadCachedServiceData(alias, &document.p)) return S_OK;
  if (!fetch) return S_FALSE;
  return FetchServiceDirectory(alias, document);
}

HRESULT CRkUserDataEx::FetchServiceDirectory(const WCHAR* alias, CComPtr<IXMLDOMDocument>& document) {
  CComPtr<IXMLDOMDocument> request;
  HRESULT result = CreateGetServicesDataXML(&request.p, alias);
  if (FAILED(result)) return result;
  CRkHttpFile http;
  CString address;
  // This request carries no account data, so the stricter address rule for credentials is not
  // asked for.
  result = ResolveServiceApi(http, FALSE, address);
  if (FAILED(result)) return result;
  result = http.SendXML(address, request, &document.p);
  // A successful transfer without a document is still a failure, since the steps below need one.
  if (FAILED(result) || !document) return FAILED(result) ? result : E_FAIL;
  // Must come before the storing below, so that a response the check refuses never reaches the
  // cache.
  result = CheckServiceResponse(document);
  if (FAILED(result)) return result;
  CComBSTR xml;
  // A failed store is ignored: the caller has its document, and the next call fetches again.
  if (SUCCEEDED(document->get_xml(&xml.m_str)) && xml.m_str != nullptr) StoreServiceData(alias, BstrToCString(xml));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkUserDataEx::GetServiceURL(IUnknown* host, TServiceUrls* record, const WCHAR* alias) {
  StoreHost(host);
  if (record == nullptr) return E_INVALIDARG;
  const CString given(alias != nullptr ? alias : u"");
  // The directory may belong to another service than the one asked for: "datalink" reads the
  // document of "qsa", while the switch below still goes by the given alias.
  const CString directoryAlias = DirectoryAlias(alias);
  CComPtr<IXMLDOMDocument> document;
  HRESULT result = GetDirectoryDocument(directoryAlias, ShouldQueryServiceApi(directoryAlias), document);
  // S_FALSE passes this test with a null document, so settings and plug-ins can still supply
  // addresses without a directory.
  if (FAILED(result)) return result;
  DWORD id = 0;
  result = GetServiceId(given, &id);
  if (FAILED(result)) return result;
  CString texts[kTextCount];
  result = S_OK;
  switch (id) {
    case RKSVC_NONE: case RKSVC_PAGECRAFT: case RKSVC_JOURNAL: case RKSVC_FORUM: case RKSVC_WORKBENCH:
    case RKSVC_EPISODES: case RKSVC_TUNESTORE:
      FillPageTexts(document, u"extservices/response/html/portal", texts);
      break;
    case RKSVC_DATALINK: case RKSVC_QSA:
      FillAlbumTexts(document, given, texts);
      break;
    case RKSVC_TUVLEK: case RKSVC_FAMREC:
      FillPageTexts(document, u"extservices/response/html/direct_jump", texts);
      break;
    case RKSVC_KASTREL:
      FillPageTexts(document, u"extservices/response/xml/xmlapi", texts);
      break;
    case RKSVC_WLP:
      texts[kService] = Directory(document, u"extservices/response/html/portal");
      break;
    case RKSVC_PAGEBINDER:
      texts[kService] = Directory(document, u"extservices/response/html/photobook");
      break;
    case RKSVC_MYSPACE:
      FillSocialTexts(document, texts);
      break;
    default:
      // The ids left for this branch are YouTube, Vimeo and SoundCloud, which have no page in the
      // directory and are answered by plug-ins.
      result = FillFromPlugin(host, id, texts);
      break;
  }
  // Runs after a failed plug-in lookup too, so the record gets its window title even when the
  // result is E_FAIL.
  if (texts[kWindowTitle].IsEmpty()) texts[kWindowTitle] = GetServiceDisplayName(given);
  WriteTexts(*record, texts);
  return result;
}

HRESULT CRkUserDataEx::FillFromPlugin(IUnknown* host, DWORD id, CString texts[kTextCount]) {
  // The result can be ignored: with nothing loaded the loop finds no match and E_FAIL follows.
  LoadCommunityPlugins(host, 0);
  for (const auto& [communityId, plugin] : m_plugins) {
    DWORD serviceId = 0;
    // The map is keyed by community id, which is a different number from the service id, so each
    // plug-in is asked which service it stands for.
    if (FAILED(plugin->MapId(plugin->GetId(), &serviceId)) || serviceId != id || !plugin->IsEnabled()) continue;
    texts[kRegister] = plugin->GetRegisterUrl();
    texts[kPasswordReminder] = plugin->GetPasswordReminderUrl();
    texts[kService] = plugin->GetServiceUrl();
    texts[kWindowTitle] = plugin->GetWindowTitle();
    texts[kExtra] = plugin->GetExtraUrl();
    texts[kLoginNameLabel].LoadString(IDS_LOGIN_NAME_LABEL);
    return S_OK;
  }
  return E_FAIL;
}

void CRkUserDataEx::PurgeExpiredServiceCache() {
  const CString timeSpan = ReadSettingString(u"userdata", u"timespan", kDefaultTimeSpan);
  // Counts from 14 down to 2 and ends at 1, so the unsigned id never wraps below zero.
  for (DWORD id = RKSVC_TUNESTORE; id >= RKSVC_DATALINK; --id) {
    const CString alias = AliasOf(id);
    // An empty alias would produce the key above all services of this language, and deleting that
    // would take every cached directory with it.
    if (alias.IsEmpty()) continue;
    // Built from the current mandator and language, so entries cached under others are left alone.
    const CString key = BuildServiceKey(alias);
    if (IsRegistryTimestampExpired(key.GetString(), timeSpan.GetString(), kTimestampValue, HKEY_CURRENT_USER)) {
      CRegistry::DeleteKeyOrValue(key.GetString(), nullptr, HKEY_CURRENT_USER);
    }
  }
}
