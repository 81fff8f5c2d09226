// The engage request: what the central object tells the album service before its pages show, the host program
// with its languages and connection, the collected albums, export and podcast preferences and a login key.
#include "orvekqsa/IRkQsaHostCallbacks.h"
#include "platform/mfc/AfxResource.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/LanguageTable.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/VersionInfo.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/core/RkQsaEngageXml.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr UINT IDS_QSA_PRODUCT_NAME = 3;
constexpr UINT IDS_INTERNAL_ERROR = 67;
// The service whose login key the request carries, and the longest alias asked for it.
constexpr DWORD kLoginKeyService = 5;
constexpr DWORD kAliasChars = 256;

// The connection speeds the settings give, each only when set.
void WriteConnection(IXMLDOMElement* clientInfo) {
  const LONG down = ReadSettingInt(u"qsa", u"speed_download", -1);
  const LONG up = ReadSettingInt(u"qsa", u"speed_upload", -1);
  // Negative means not set, and 0 counts as a speed. With a download speed of 6000 and no upload
  // speed, the element is written with the down attribute alone.
  if (down < 0 && up < 0) return;
  CComPtr<IXMLDOMElement> connection = EngageAddElement(clientInfo, u"connection");
  if (down >= 0) XmlSetAttribute(connection, u"down", EngageNumber(down));
  if (up >= 0) XmlSetAttribute(connection, u"up", EngageNumber(up));
}

// The largest page the screen holds, when the album pages ask: the service lays its pages out to it.
void WriteMaxBrowserSize(IXMLDOMElement* clientInfo, CRkQsaDlgBase* running) {
  auto* pages = dynamic_cast<CRkQsaDlg*>(running);
  SIZE size{};
  // The cast gives null both when no dialog is running and when the running one is of another
  // kind, so this one test covers both before the size is asked.
  if (pages == nullptr || !pages->GetMaxBrowserSize(size)) return;
  CComPtr<IXMLDOMElement> maxSize = EngageAddElement(clientInfo, u"maxiesize");
  XmlSetAttribute(maxSize, u"height", EngageNumber(size.cy));
  XmlSetAttribute(maxSize, u"width", EngageNumber(size.cx));
}

}  // namespace

// Builds the tree from the root down: first the action and this component's own version, then one
// Write method for each remaining part, each hanging its elements below the request element. The
// caller's pointer is set only at the very end; if a step throws before that, it keeps its old
// value and the smart pointer releases the unfinished document.
void CRkQsa::QSA_CreateEngageRequest(IXMLDOMDocument** result) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_CreateEngageRequest(this=0x%08lx, doc=0x%08lx)",
                            this, result);
  // The code below uses result without a further test, so it relies on ThrowError not returning.
  // The same holds for the other checks here.
  if (result == nullptr) ThrowError(nullptr, __LINE__, E_POINTER, IDS_INTERNAL_ERROR);
  CComPtr<IXMLDOMDocument> document;
  const HRESULT hr = CreateXmlDomDocument(document);
  if (FAILED(hr)) ThrowError(nullptr, __LINE__, hr, IDS_XML_MISSING);
  CComPtr<IXMLDOMElement> root;
  XmlNewDocument(document, u"zem", &root, u"UTF-8");
  // Only the default action has an engage request; any other is refused as an invalid argument
  // before the request element is made.
  if (m_Action != QSA_ACTION_DEFAULT) ThrowError(nullptr, __LINE__, E_INVALIDARG, IDS_INTERNAL_ERROR);
  CComPtr<IXMLDOMElement> request = EngageAddElement(root, u"request");
  XmlSetAttribute(EngageAddElement(request, u"action"), u"value", u"qsa");
  CComPtr<IXMLDOMElement> qsaVersion = EngageAddElement(EngageAddElement(request, u"qsainfo"), u"version");
  CString productName;
  productName.LoadString(IDS_QSA_PRODUCT_NAME);
  XmlSetAttribute(qsaVersion, u"prodid", productName);
  XmlSetAttribute(qsaVersion, u"value", GetProductVersion(GetModulePath(AfxGetInstanceHandle())));
  WriteClientInfo(document, request);
  WriteLanguages(document, request);
  // An abort makes WriteAlbums stop early without an error, so the parts below are still added and
  // the caller still receives a document, with fewer albums in it.
  WriteAlbums(document, request);
  WriteExportInfo(document, request);
  WritePodcastInfo(document, request);
  WriteLoginKey(document, request);
  // Logging has to come before Detach, which empties the smart pointer and hands its reference to
  // the caller, who then has to release the document.
  LogXmlDocument(g_pBasicLog, LOG_DEBUG, u"Created XML content:", document, kXmlLogIndentUnit);
  *result = document.Detach();
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", S_OK);
}

// Names the host program, its version and its client id as GetProductInfo reports them. The record
// starts zeroed, so a field that is not filled in reads as an empty text or as 0.
void CRkQsa::WriteClientInfo(IXMLDOMDocument*, IXMLDOMElement* request) {
  CComPtr<IXMLDOMElement> clientInfo = EngageAddElement(request, u"clientinfo");
  TQsaProductInfo product = {};
  GetProductInfo(&product, nullptr);
  CComPtr<IXMLDOMElement> version = EngageAddElement(clientInfo, u"version");
  XmlSetAttribute(version, u"prodid", FieldText(product.productName, sizeof product.productName / sizeof(WCHAR)));
  const DWORD numbers[4] = {product.version[0], product.version[1], product.version[2], product.version[3]};
  CString text;
  text.Format(u"%ld.%ld.%ld.%ld", numbers[0], numbers[1], numbers[2], numbers[3]);
  XmlSetAttribute(version, u"value", text);
  XmlSetAttribute(EngageAddElement(clientInfo, u"clientid"), u"value",
                  FieldText(product.clientGuid, sizeof product.clientGuid / sizeof(WCHAR)));
  CString mandator;
  GetImpersonatedMandator(mandator);
  // The element appears only when there is a mandator to work as; its absence tells the service
  // that there is none.
  if (!mandator.IsEmpty()) XmlSetAttribute(EngageAddElement(clientInfo, u"workas"), u"mandant", mandator);
  WriteConnection(clientInfo);
  WriteMaxBrowserSize(clientInfo, m_pActiveDlg);
}

void CRkQsa::WriteLanguages(IXMLDOMDocument*, IXMLDOMElement* request) {
  TDesiredLanguageList languages = {};
  // The result is not looked at. The list starts zeroed, so a call that fills in nothing leaves a
  // count of 0 and the request gets no langinfo element.
  GetDesiredLanguage(&languages, nullptr);
  // The count is cut to the number of slots because it indexes the fixed languageIds array below.
  const DWORD count = languages.count < kDesiredLanguageSlots ? languages.count : kDesiredLanguageSlots;
  if (count == 0) return;
  CComPtr<IXMLDOMElement> langInfo = EngageAddElement(request, u"langinfo");
  for (DWORD i = 0; i < count; ++i) {
    CComPtr<IXMLDOMElement> lcid = EngageAddElement(langInfo, u"lcid");
    // The order in the list is the order of preference, and the priority counts from 1: the first
    // language gets prio 1, the second prio 2. The id is written as eight hex digits, so 0x0407
    // becomes "00000407".
    XmlSetAttribute(lcid, u"prio", EngageNumber(static_cast<LONG>(i + 1)));
    CString value;
    value.Format(u"%08lx", languages.languageIds[i]);
    XmlSetAttribute(lcid, u"value", value);
  }
}

void CRkQsa::WriteExportInfo(IXMLDOMDocument*, IXMLDOMElement* request) {
  TQsaExportInfo info = {};
  // Without an answer from the host the whole element is left out, rather than written with zeros
  // that would read as real preferences.
  if (FAILED(CB_GetExportInfo(&info))) return;
  CComPtr<IXMLDOMElement> exportInfo = EngageAddElement(request, u"exportinfo");
  XmlSetAttribute(exportInfo, u"mp3_high_quality", EngageNumber(static_cast<LONG>(info.mp3HighQuality)));
  _TCBAlbumExEntry entries[kAlbumExEntryCount];
  // The extended entries take the place of the basic flash value. That value is written only when
  // the host cannot give the entries; otherwise the attributes after mp3_high_quality come from
  // the entries alone.
  if (!AskExtTypes(m_pCallback, entries)) {
    XmlSetAttribute(exportInfo, u"flash", EngageNumber(static_cast<LONG>(info.flash)));
    return;
  }
  for (const _TCBAlbumExEntry& entry : entries) {
    const DWORD enabled = entry.enabled;
    const DWORD value = entry.value;
    if (enabled == 0) continue;
    CString text;
    text.Format(u"0x%08lx", value);
    // The entry's name becomes the attribute's name, so it has to be a valid XML name. Entries
    // that are not enabled were skipped above; an enabled one with value 3 is written as
    // "0x00000003".
    XmlSetAttribute(exportInfo, FieldText(entry.name, sizeof entry.name / sizeof(WCHAR)), text);
  }
}

void CRkQsa::WritePodcastInfo(IXMLDOMDocument* document, IXMLDOMElement* request) {
  TQsaPodcastInfo info = {};
  if (FAILED(CB_GetPodcastInfo(&info))) return;
  CComPtr<IXMLDOMElement> podcast = EngageAddElement(request, u"podcastinfo");
  XmlSetAttribute(podcast, u"version", u"1.0");
  CComPtr<IXMLDOMElement> langInfo = EngageAddElement(podcast, u"langinfo");
  // The record's language is an index into the language table, not a language id, and has to be
  // turned into a code first.
  XmlSetAttribute(langInfo, u"id", GetLanguageCodeByIndex(info.language));
  XmlSetAttribute(langInfo, u"encoding", u"UTF-8");
  EngageAddTextIfAny(document, podcast, u"title", FieldText(info.title, sizeof info.title / sizeof(WCHAR)));
  EngageAddTextIfAny(document, podcast, u"description",
                     FieldText(info.description, sizeof info.description / sizeof(WCHAR)));
  EngageAddTextIfAny(document, podcast, u"copyright", FieldText(info.rights, sizeof info.rights / sizeof(WCHAR)));
  EngageAddTextIfAny(document, podcast, u"author", FieldText(info.author, sizeof info.author / sizeof(WCHAR)));
  EngageAddTextIfAny(document, podcast, u"image", FieldText(info.imageUrl, sizeof info.imageUrl / sizeof(WCHAR)));
}

// The login key is optional. A host without the account interface, a missing alias, a failed
// creation and an empty key each end the method quietly, and the request goes out without the
// element.
void CRkQsa::WriteLoginKey(IXMLDOMDocument* document, IXMLDOMElement* request) {
  CComQIPtr<IRkQsaCB_UserAccount> account(m_pCallback);
  if (!account) return;
  WCHAR alias[kAliasChars] = {};
  if (FAILED(GetServiceAlias(kLoginKeyService, alias, kAliasChars))) return;
  CString key;
  if (FAILED(CreateLoginKey(account, 0, alias, nullptr, 1, &key)) || key.IsEmpty()) return;
  EngageAddTextIfAny(document, request, u"loginkey", key);
}
