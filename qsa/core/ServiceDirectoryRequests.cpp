// The two requests of the service API: the directory of a service (get_service_urls) and a login key for the
// stored account (create_login_key), with the start address's redirect document that names where they go.
#include <cstring>
#include <functional>
#include <string>

#include "platform/mfc/CException.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/Base64Coder.h"
#include "qsa/base/LanguageTable.h"
#include "qsa/base/Md5Digest.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkUserDataEx.h"
#include "qsa/core/ServiceDirectoryAddress.h"
#include "qsa/transport/RkHttpFile.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kSection[] = u"userdata";
// The modes of the account password in the login-key request (setting `upass_crp`).
constexpr WCHAR kPasswordMd5[] = u"$0$";
constexpr WCHAR kPasswordBase64[] = u"$1$";
// LoadXML of the redirect document: interactive, with the online check.
constexpr DWORD kRedirectLoadMode = HTTPFILE_MODE_INTERACTIVE | HTTPFILE_MODE_CHECK_ONLINE;

// Hashes the bytes that CAnsiBuffer makes of the text, not its UTF-16 units. A failed digest or
// hex conversion gives an empty string, and the callers then write an empty element instead of
// stopping the request.
CString Md5Hex(const CString& text) {
  CAnsiBuffer bytes;
  bytes.Assign(text.GetString());
  BYTE digest[kMd5DigestBytes] = {};
  char hex[kMd5HexBufferChars] = {};
  if (!Md5Digest(bytes, digest) || !Md5DigestToHex(digest, hex, sizeof hex)) return CString();
  return CString(hex);
}

CString Base64Text(const CString& text) {
  CAnsiBuffer bytes;
  bytes.Assign(text.GetString());
  const int length = static_cast<int>(bytes.GetLength());
  // Room for four characters per started group of three bytes, two for a line break after each
  // full line, and the final NUL. Five bytes make (5 + 2) / 3 = 2 groups, so 8 characters before
  // any breaks.
  std::string out(4 * ((length + 2) / 3) + 2 * (length / CBase64Coder::kBytesPerLine) + 1, '\0');
  CBase64Coder::Encode(reinterpret_cast<const BYTE*>(bytes.Get()), out.data(), length);
  CString result(out.c_str());
  // The encoder's line breaks are taken out so that the value stays one unbroken run inside its
  // XML element.
  result.Remove(u'\r');
  result.Remove(u'\n');
  return result;
}

// The password element's text by setting `upass_crp`: MD5 digits, "$1$" and Base64, or nothing.
CString PasswordText(const CString& password) {
  // Without the setting the Base64 form applies. A value other than the two known forms gives an
  // empty password element, and the request is still built.
  const CString form = ReadSettingString(kSection, u"upass_crp", kPasswordBase64);
  if (form == kPasswordMd5) return Md5Hex(password);
  // Only this form carries its marker in front of the value; the MD5 digits go out without "$0$".
  if (form == kPasswordBase64) return CString(kPasswordBase64) + Base64Text(password);
  return CString();
}

using RequestBody = std::function<void(IXMLDOMDocument*, IXMLDOMElement*)>;

// The indent is a line break plus one tab per nesting level: two tabs for children of the request
// element, three for those inside language_key.
CComPtr<IXMLDOMElement> AddTextElement(IXMLDOMElement* parent, LPCWSTR name, const CString& text, LPCWSTR indent) {
  CComPtr<IXMLDOMElement> element;
  XmlAddElement(parent, name, &element, true, indent);
  XmlSetText(element, text.GetString());
  return element;
}

// The document every service-API request shares, its own elements added by body; logged under the title.
HRESULT BuildRequest(IXMLDOMDocument** document, LPCWSTR dtd, LPCWSTR operation, const CString& mandator,
                     LPCWSTR title, const RequestBody& body) {
  // Built in a local pointer and handed over only at the end, so a failure on the way releases the
  // half-built document and leaves the caller's pointer as it was.
  CComPtr<IXMLDOMDocument> made;
  const HRESULT created = CreateXmlDomDocument(made);
  // Success without an object is turned into E_FAIL, so callers can rely on the result alone.
  if (FAILED(created) || !made) return FAILED(created) ? created : E_FAIL;
  // Covers the body callback as well: a CException raised while it adds elements is deleted here
  // and becomes E_FAIL, and does not leave the function.
  try {
    XmlPrepareDocument(made, nullptr);
    CComPtr<IXMLDOMElement> root;
    CString doctype;
    doctype.Format(u"extservices SYSTEM \"%s\"", dtd);
    XmlNewDocumentWithDoctype(made, u"extservices", &root, u"UTF-8", doctype.GetString());
    CComPtr<IXMLDOMElement> request;
    XmlAddElement(root, u"request", &request, true, u"\n\t");
    XmlSetAttribute(request, u"id", operation);
    XmlSetAttribute(request, u"version", u"1.0");
    AddTextElement(request, u"access_user", ReadSettingString(kSection, u"service_api_user", u""), u"\n\t\t");
    // The API password is sent as MD5 digits whatever `upass_crp` says; that setting governs the
    // account password only.
    AddTextElement(request, u"access_pass", Md5Hex(ReadSettingString(kSection, u"service_api_password", u"")),
                   u"\n\t\t");
    AddTextElement(request, u"service_mandant", mandator, u"\n\t\t");
    body(made, request);
    // Whitespace before the closing tags. It has to follow the body, since elements added later
    // would land behind it.
    XmlAppendText(made, u"\n\t", request);
    XmlAppendText(made, u"\n", root);
    LogXmlDocument(g_pBasicLog, LOG_DEBUG, title, made, kXmlLogIndentUnit);
  } catch (CException* raised) {
    raised->Delete();
    return E_FAIL;
  }
  *document = made.Detach();
  return S_OK;
}

// Logs a refused address and nothing more; the caller returns E_ACCESSDENIED itself.
void Refuse(LPCWSTR what, const CString& address) {
  LogPrintf(g_pBasicLog, LOG_ERR, u"UserData: %s '%s' refused: credentials go over https to the start host only", what,
            address);
}

}  // namespace

// Unlike CreateLoginXML, this needs an alias: null is refused before anything is built. The output
// is cleared first, so it is null after a failed build.
HRESULT CRkUserDataEx::CreateGetServicesDataXML(IXMLDOMDocument** document, const WCHAR* alias) {
  if (document == nullptr || alias == nullptr) return E_FAIL;
  *document = nullptr;
  // Only the first desired language counts, and language and country both come from that one
  // identifier, so they form a matching pair.
  TDesiredLanguageList languages{};
  GetDesiredLanguage(&languages, GetHost());
  const CString language = GetLcidLanguagePart(languages.languageIds[0], TRUE);
  const CString country = GetLcidCountryPart(languages.languageIds[0], TRUE);
  const CString aliasText(alias);
  // The callback captures the local texts by reference. That holds because BuildRequest runs it
  // before returning and does not keep it.
  return BuildRequest(document, u"service/request_get_service_urls_10.dtd", u"get_service_urls",
                      GetMandatorKeyPart(alias), u"UserData - CreateGetServicesDataXML: \n",
                      [&](IXMLDOMDocument* made, IXMLDOMElement* request) {
                        AddTextElement(request, u"service_alias", aliasText, u"\n\t\t");
                        CComPtr<IXMLDOMElement> key;
                        XmlAddElement(request, u"language_key", &key, true, u"\n\t\t");
                        AddTextElement(key, u"language", language, u"\n\t\t\t");
                        AddTextElement(key, u"lcountry", country, u"\n\t\t\t");
                        XmlAppendText(made, u"\n\t\t", key);
                      });
}

HRESULT CRkUserDataEx::CreateLoginXML(IXMLDOMDocument** document, const TUserAccount* account, const WCHAR* alias) {
  if (document == nullptr || account == nullptr) return E_FAIL;
  *document = nullptr;
  // The account fields are fixed arrays that may be filled without a terminator, so the length is
  // capped at kUserDataTextChars before copying.
  const CString userName(account->userName, static_cast<int>(wcsnlen(account->userName, kUserDataTextChars)));
  const CString password(account->password, static_cast<int>(wcsnlen(account->password, kUserDataTextChars)));
  return BuildRequest(document, u"access/request_create_login_key_10.dtd", u"create_login_key",
                      GetMandatorKeyPart(alias), u"UserData - CreateLoginXML: \n",
                      [&](IXMLDOMDocument*, IXMLDOMElement* request) {
                        // A null alias leaves the element out altogether, while an empty one still
                        // produces an empty element.
                        if (alias != nullptr) AddTextElement(request, u"service_alias", alias, u"\n\t\t");
                        AddTextElement(request, u"username", userName, u"\n\t\t");
                        AddTextElement(request, u"password", PasswordText(password), u"\n\t\t");
                      });
}

// Finds the address for service requests in two steps: the start address is loaded, and its
// redirect document names the target. With credentials set, any address that breaks the https or
// same-host rule ends the call with E_ACCESSDENIED; without, an unusable address is replaced by
// the default start address.
HRESULT CRkUserDataEx::ResolveServiceApi(CRkHttpFile& http, BOOL credentials, CString& address) {
  CString start = ReadSettingString(kSection, u"starturl", kDefaultStartUrl);
  if (!IsWebAddress(start)) {
    if (credentials) {
      Refuse(u"start address", start);
      return E_ACCESSDENIED;
    }
    start = kDefaultStartUrl;
  }
  // Checked before the load, because the redirect document decides where the credentials go and so
  // must itself arrive over https.
  if (credentials && !IsHttpsAddress(start)) {
    Refuse(u"start address", start);
    return E_ACCESSDENIED;
  }
  CComPtr<IXMLDOMDocument> redirect;
  const HRESULT loaded = http.LoadXML(start, &redirect.p, kRedirectLoadMode);
  if (FAILED(loaded) || !redirect) return FAILED(loaded) ? loaded : E_FAIL;
  address = XmlGetXPathText(redirect, u"service_api/redirect/@url", kDefaultStartUrl);
  // Server and port must both match the start address: a redirect from port 443 to 8443 on the
  // same server is refused.
  if (credentials && !IsSameHttpsHost(start, address)) {
    Refuse(u"service address", address);
    return E_ACCESSDENIED;
  }
  // Matters only without credentials, since an address that passed the same-host check is already
  // a web address.
  if (!IsWebAddress(address)) address = kDefaultStartUrl;
  return S_OK;
}

// Reads the stored account, resolves the service address, builds the request, sends it and takes
// the key from the response. Each step returns its own failure at once, and loginKey is written
// only after the last one succeeds.
HRESULT STDMETHODCALLTYPE CRkUserDataEx::CreateLoginKey(IUnknown* host, DWORD mode, const WCHAR* alias,
                                                        const WCHAR* key, DWORD flags, CString* loginKey) {
  StoreHost(host);
  if (loginKey == nullptr) return E_POINTER;
  TUserAccount account{};
  account.cbSize = sizeof account;
  HRESULT result = ReadUserData(host, &account, mode, alias, key, flags);
  if (FAILED(result)) return result;
  CRkHttpFile http;
  CString address;
  result = ResolveServiceApi(http, TRUE, address);
  if (FAILED(result)) return result;
  // The data link service asks for its key under the QSA alias, although the account above was
  // read under the caller's own alias.
  const CString requestAlias = IdOf(alias) == RKSVC_DATALINK ? AliasOf(RKSVC_QSA) : CString(alias != nullptr ? alias : u"");
  CComPtr<IXMLDOMDocument> request;
  // Null is passed on as null and not as the empty requestAlias, so that CreateLoginXML omits the
  // alias element.
  result = CreateLoginXML(&request.p, &account, alias != nullptr ? requestAlias.GetString() : nullptr);
  // The request now holds what it needs. Clearing comes before the result check so that a failed
  // build wipes the structure too.
  std::memset(&account, 0, sizeof account);
  if (FAILED(result)) return result;
  CComPtr<IXMLDOMDocument> response;
  result = http.SendXML(address, request, &response.p);
  if (FAILED(result) || !response) return FAILED(result) ? result : E_FAIL;
  // A delivered response can still report a service error, so it is checked before the key is
  // read.
  result = CheckServiceResponse(response);
  if (FAILED(result)) return result;
  *loginKey = XmlGetXPathText(response, u"extservices/response/loginkey", u"");
  // A response without the key element also ends here, with an empty text. Callers therefore test
  // the key as well as the result, as RefreshServiceDirectory does.
  return S_OK;
}
