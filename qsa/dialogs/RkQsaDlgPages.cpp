// The album page dialog's navigation and the component's own pages: the resource pages with their placeholders
// filled, and the error page of an exception.
#include <typeinfo>
#include <vector>

#include "platform/com/SafeArray.h"
#include "platform/inet/UrlCrack.h"
#include "platform/mfc/AfxResource.h"
#include "platform/system/Module.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/dialogs/RkQsaDlg.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

// Moves the embedded browser to web addresses and to pages in the component's resources, and shows
// exceptions as such pages. ShowErrorPage picks a page and its arguments; ShowResourcePage loads
// it, replaces the placeholders, writes the text back into the document and hands it to
// OnDocumentComplete, so that the page can give commands. SetConnectionErrorPage has to run before
// ShowErrorPage, as it only stores the page name and arguments in the exception.
// NavigateToResource and IsOwnResourcePage take the module path from the same helper, so the
// addresses one builds are recognised by the other.
constexpr DWORD kModulePathChars = 8192;
constexpr int kReadyPasses = 2000;
constexpr int kMaxMessageChars = 4096;
constexpr UINT IDS_SERVER_UNREACHABLE = 38;
constexpr UINT IDS_NO_CONNECTION_STATUS = 39;

CString ResourceModuleFile() {
  std::vector<WCHAR> path(kModulePathChars + 1, 0);
  // The returned length excludes the terminating null and is 0 on failure, which gives an empty
  // path.
  const DWORD length = GetModuleFileNameW(AfxGetResourceHandle(), path.data(), kModulePathChars);
  return CString(path.data(), static_cast<int>(length));
}

// Page arguments are text: markup in an address or a server's status text stays text on the page.
CString HtmlEscape(const CString& text) {
  CString escaped;
  // A single pass over the input, so the ampersands of inserted entities are not escaped a second
  // time.
  for (int i = 0; i < text.GetLength(); ++i) {
    const WCHAR c = text[i];
    switch (c) {
      case u'&': escaped += u"&amp;"; break;
      case u'<': escaped += u"&lt;"; break;
      case u'>': escaped += u"&gt;"; break;
      case u'"': escaped += u"&quot;"; break;
      case u'\'': escaped += u"&#39;"; break;
      default: escaped += c; break;
    }
  }
  return escaped;
}

// The text is for display in the error page; schemes not listed get a placeholder prefix.
CString SchemeText(INTERNET_SCHEME scheme) {
  switch (scheme) {
    case INTERNET_SCHEME_FTP: return u"ftp://";
    case INTERNET_SCHEME_HTTP: return u"http://";
    case INTERNET_SCHEME_FILE: return u"file://";
    case INTERNET_SCHEME_HTTPS: return u"https://";
    default: return u"unk://";
  }
}

}  // namespace

void CRkQsaDlg::Navigate2(LPCWSTR url, LPCWSTR target) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"m_Msie.Navigate2() url='%s' target='%s'", url, target);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_Msie hwnd=0x%08lx", m_BrowserHost);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"m_Msie lpunknown=0x%08lx", m_Msie.p);
  if (!m_Msie) return;
  CComVariant address(url);
  CComVariant flags;
  CComVariant frame;
  // An empty target leaves the variant empty, which makes the browser use its current window
  // instead of looking for a named frame.
  if (target != nullptr && *target != 0) frame = target;
  CComVariant none;
  m_Msie->Navigate2(&address, &flags, &frame, &none, &none);
  scope.SetExitText(LOG_DEBUG, u"Navigate okay");
}

void CRkQsaDlg::NavigateToResource(LPCWSTR name) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsaDlg::NavigateToResource(name='%s')", name);
  const CString module = ResourceModuleFile();
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"ModuleFileName=%s", module.GetString());
  CString url;
  url.Format(u"res://%s/%s", module.GetString(), name);
  Navigate2(url.GetString(), u"");
  scope.SetExitText(LOG_DEBUG, u"Navigate okay");
}

// Compares without regard to case and demands at least one character after the prefix, so the bare
// module address does not count. The closing slash in the prefix rules out a module whose path
// merely starts with the same text, such as x.dll2 beside x.dll.
bool CRkQsaDlg::IsOwnResourcePage(const CString& url) const {
  CString prefix;
  prefix.Format(u"res://%s/", ResourceModuleFile().GetString());
  return url.GetLength() > prefix.GetLength() && _wcsnicmp(url.GetString(), prefix.GetString(), prefix.GetLength()) == 0;
}

// Shows a resource page with its placeholders filled from args, where args[0] belongs to number 1.
// Without a browser or a readable page body it returns without an error.
void CRkQsaDlg::ShowResourcePage(LPCWSTR name, const CString* args, int count) {
  if (!m_Msie) return;
  const auto waitForPage = [this] {
    READYSTATE state = READYSTATE_UNINITIALIZED;
    // The browser loads through window messages on this thread, so the wait has to pump them. The
    // pass limit ends the wait for a page that never completes, and the caller then carries on
    // with what is there.
    for (int pass = 0; pass < kReadyPasses; ++pass) {
      PumpMessages(0, 0);
      VARIANT_BOOL busy = VARIANT_FALSE;
      if (SUCCEEDED(m_Msie->get_ReadyState(&state)) && state == READYSTATE_COMPLETE &&
          SUCCEEDED(m_Msie->get_Busy(&busy)) && busy == VARIANT_FALSE) {
        return;
      }
    }
  };
  CComPtr<IDispatch> shown;
  CComPtr<IHTMLDocument2> html;
  if (SUCCEEDED(m_Msie->get_Document(&shown)) && shown) {
    shown->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&html));
  }
  // Gives a browser that has no HTML document yet a blank one first.
  if (!html) Navigate2(u"about:blank", u"");
  NavigateToResource(name);
  waitForPage();
  CComPtr<IDispatch> dispatch;
  CComPtr<IHTMLDocument2> document;
  CComPtr<IHTMLElement> body;
  CComBSTR inner;
  if (FAILED(m_Msie->get_Document(&dispatch)) || !dispatch ||
      FAILED(dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document))) ||
      FAILED(document->get_body(&body)) || !body || FAILED(body->get_innerHTML(&inner))) {
    return;
  }
  CString text(inner.m_str != nullptr ? inner.m_str : u"");
  text.Replace(u"%%qsa%dll%%", ResourceModuleFile().GetString());
  for (int n = 1; n <= count; ++n) {
    CString placeholder;
    // Doubled percent signs print as one, so n = 1 gives %%qsa%1%%. The loop ends at the first
    // number missing from the page, so a page has to number its placeholders without gaps.
    placeholder.Format(u"%%%%qsa%%%d%%%%", n);
    if (text.Find(placeholder.GetString()) < 0) break;
    text.Replace(placeholder.GetString(), HtmlEscape(args[n - 1]).GetString());
  }
  CComVariant self(u"_self");
  CComVariant none;
  CComPtr<IDispatch> window;
  HRESULT hr = document->open(CComBSTR(u"text/html"), self, none, none, &window);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"IHTMLDocument2::open hres=0x%08lx", hr);
  if (SUCCEEDED(hr)) {
    // The write method takes an array of variants. The array owns the string stored in its one
    // slot, so SafeArrayDestroy frees that too.
    SAFEARRAY* texts = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"sfArray=0x%08lx", texts);
    VARIANT* slot = nullptr;
    hr = SafeArrayAccessData(texts, reinterpret_cast<void**>(&slot));
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"SafeArrayAccessData hres=0x%08lx", hr);
    if (SUCCEEDED(hr)) {
      slot->vt = VT_BSTR;
      slot->bstrVal = SysAllocString(text.GetString());
      // Access has to end before the array is destroyed, because a locked array cannot be freed.
      LogPrintf(g_pBasicLog, LOG_DEBUG, u"SafeArrayUnaccessData hres=0x%08lx", SafeArrayUnaccessData(texts));
      LogPrintf(g_pBasicLog, LOG_DEBUG, u"IHTMLDocument2::write hres=0x%08lx", document->write(texts));
    }
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"SafeArrayDestroy hres=0x%08lx", SafeArrayDestroy(texts));
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"IHTMLDocument2::close hres=0x%08lx", document->close());
  }
  waitForPage();
  m_Msie->Refresh();
  CComVariant empty(u"");
  // Set just for this direct call: the empty address and the origin then do not matter to
  // MayGiveCommands, while events that arrive during the waits above are checked in the usual way.
  m_InResourcePage = true;
  try {
    OnDocumentComplete(m_Msie, &empty);
  } catch (CException*) {
    // The flag has to be cleared on this path as well, or later pages could all give commands.
    m_InResourcePage = false;
    throw;
  }
  m_InResourcePage = false;
}

void CRkQsaDlg::SetConnectionErrorPage(CException* error, IXMLHTTPRequest* request) {
  auto* qsa = dynamic_cast<CRkQsaException*>(error);
  if (qsa == nullptr) return;
  qsa->m_strMessage = LoadText(IDS_SERVER_UNREACHABLE);
  qsa->m_strPageName = u"error_qsa_no_connect.html";
  CString start;
  if (m_pPageOwner != nullptr) m_pPageOwner->GetStartUrl(start, true, true);
  WCHAR host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  URL_COMPONENTSW parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = INTERNET_MAX_HOST_NAME_LENGTH;
  if (InternetCrackUrlW(start.GetString(), 0, 0, &parts)) {
    qsa->m_strPageArgs[0].Format(u"%s%s:%ld", SchemeText(parts.nScheme).GetString(), host,
                                 static_cast<LONG>(parts.nPort));
  }
  // This text stays if there is no request or if its status cannot be read.
  qsa->m_strPageArgs[1] = LoadText(IDS_NO_CONNECTION_STATUS);
  LONG status = 0;
  CComBSTR statusText;
  if (request != nullptr && SUCCEEDED(request->get_statusText(&statusText)) && SUCCEEDED(request->get_status(&status))) {
    qsa->m_strPageArgs[1].Format(u"%ld %s", status, statusText.m_str != nullptr ? statusText.m_str : u"");
  }
}

// Foreign exceptions get the fallback page with message and type name. A CRkQsaException uses the
// page named in it, else the extended page if it has a message, else the number page. E_FAIL, for
// example, appears as 80004005. The exception is not deleted here.
void CRkQsaDlg::ShowErrorPage(CException* error) {
  auto* qsa = dynamic_cast<CRkQsaException*>(error);
  if (qsa == nullptr) {
    CString args[2];
    WCHAR message[kMaxMessageChars + 1] = {};
    error->GetErrorMessage(message, kMaxMessageChars);
    args[0] = message;
    for (const char* c = typeid(*error).name(); *c != 0; ++c) args[1] += static_cast<WCHAR>(*c);
    ShowResourcePage(u"error_qsa_fallback.html", args, 2);
    return;
  }
  if (!qsa->m_strPageName.IsEmpty()) {
    ShowResourcePage(qsa->m_strPageName.GetString(), qsa->m_strPageArgs, CRkExceptionFields::kPageArgCount);
    return;
  }
  CString args[2];
  args[0].Format(u"%08lx", qsa->m_hr);
  args[1] = qsa->m_strMessage;
  ShowResourcePage(args[1].IsEmpty() ? u"error_qsa_number.html" : u"error_qsa_extended.html", args, 2);
}
