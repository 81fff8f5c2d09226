#include "qsa/transport/XmlHelperFactory.h"

#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CWinApp.h"
#include "qsa/base/BrowserLaunch.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa_helper/BasicLogScopeLog.h"

const WCHAR kXmlDomDocumentKey[] = u"xmlname_domdoc";
const WCHAR kXmlDomDocumentDefault[] = u"Msxml2.DOMDocument.6.0;Msxml2.DOMDocument.4.0";
const WCHAR kXmlHttpKey[] = u"xmlname_xmlhttp";
const WCHAR kXmlHttpDefault[] = u"Msxml2.XMLHTTP.6.0;Msxml2.XMLHTTP.4.0";
const WCHAR kXmlDownloadUrlKey[] = u"xml_download_url";
const WCHAR kXmlDownloadUrlDefault[] = u"https://www.microsoft.com/download/details.aspx?id=3988";

namespace {

constexpr WCHAR kSettingsSection[] = u"main";

// One ProgID: its object answering iid into *object, or a failure with *object null.
HRESULT TryProgId(REFIID iid, const CString& progId, void** object) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, object);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Trying '%s' -> obj=0x%08lx hres=0x%08lx", progId, *object, hr);
  if (SUCCEEDED(hr) && *object != nullptr) return hr;
  if (*object != nullptr) static_cast<IUnknown*>(*object)->Release();
  *object = nullptr;
  return FAILED(hr) ? hr : E_FAIL;
}

bool IsHttpAddress(const CString& address) {
  const CString start = address.Left(8);
  return start.Left(7).CompareNoCase(u"http://") == 0 || start.CompareNoCase(u"https://") == 0;
}

// Tells the user that no XML object could be made and opens the download page.
void ReportMissingXmlService() {
  CString text;
  text.LoadString(IDS_XML_MISSING);
  if (CWinApp* app = AfxGetApp()) {
    app->DoMessageBox(text, MB_OK, IDS_XML_MISSING);
  } else {
    AfxMessageBox(text, MB_OK, IDS_XML_MISSING);
  }
  const CString address = ReadXmlSetting(kXmlDownloadUrlKey, kXmlDownloadUrlDefault);
  if (IsHttpAddress(address)) {
    OpenUrlInDefaultBrowser(address);
  } else {
    LogPrintf(g_pBasicLog, LOG_ERR, u"Download page '%s' is not an http or https address; not opened", address);
  }
}

}  // namespace

CString ReadXmlSetting(LPCWSTR key, LPCWSTR defaultText) {
  return ReadSettingString(kSettingsSection, key, defaultText, FALSE, 0);
}

HRESULT CoCreateCOMObjectByIid(REFIID iid, LPCWSTR typeName, LPCWSTR progIdList, void** object) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CoCreateCOMObject type='%s' objNameList='%s'", typeName,
                            progIdList);
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  const CString list(progIdList);
  HRESULT hr = E_FAIL;
  int start = 0;
  while (start < list.GetLength()) {
    int end = list.Find(u';', start);
    if (end < 0) end = list.GetLength();
    if (end > start) {
      hr = TryProgId(iid, list.Mid(start, end - start), object);
      if (SUCCEEDED(hr)) break;
    }
    start = end + 1;
  }
  scope.SetExitText(LOG_DEBUG, u"HRES=0x%08lx -> Obj=0x%08lx", hr, *object);
  if (FAILED(hr)) ReportMissingXmlService();
  return hr;
}

HRESULT CreateXmlDomDocument(CComPtr<IXMLDOMDocument>& document) {
  return CoCreateCOMObject(document, ReadXmlSetting(kXmlDomDocumentKey, kXmlDomDocumentDefault));
}
