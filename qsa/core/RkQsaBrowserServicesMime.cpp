// The central object as owner of the MIME filter of the host's browser window: a caught response is named for the
// host, handed to its MIME callbacks or its window callback, and its transfer shown through its status callback.
#include <limits>
#include <string>

#include "orvekqsa/IRkQsaBrowserCallbacks.h"
#include "orvekqsa/QsaHostCallbacks.h"
#include "platform/kernel/Clock.h"
#include "qsa/base/ByteSize.h"
#include "qsa/base/FileNames.h"
#include "qsa/base/MessagePump.h"
#include "qsa/base/UrlHelpers.h"
#include "qsa/core/RkQsa.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// Turns a caught transfer into calls on the host. The start opens the host's status display and
// stores the response's header lines, progress is throttled and shown as text and percentage, and
// the end closes the display, may reload the host's page and empties the header lines. File names
// come from those lines or else from the URL, so a name must be taken before the end is reported.
// The page address used for reloading and for target names is the one stored by the last completed
// navigation.
constexpr UINT IDS_TRANSFER_TITLE = 97;
constexpr UINT IDS_TRANSFER_STATUS = 98;
constexpr LPCWSTR kNameParameter = u"fName=";
constexpr LPCWSTR kSizeParameter = u"fSize=";
constexpr LPCWSTR kHeaderFileName = u"filename=";
constexpr LPCWSTR kNoTimeLeft = u"00:00:00";

}  // namespace

// Reads leading digits and stops at the first other character: "12ab" gives 12, and a missing or
// non-numeric value gives 0, which callers treat as an unknown size.
INT64 CRkQsa::UrlSizeParameter(const CString& url) {
  const CString text = GetUrlParameterValue(url, kSizeParameter);
  INT64 size = 0;
  for (int i = 0; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    const int digit = text[i] - u'0';
    // A size past the largest one is no size the page can mean.
    if (size > (std::numeric_limits<INT64>::max() - digit) / 10) return 0;
    // Cannot overflow, since the test above ran first: with 922337203685477580 so far, a next
    // digit 7 just fits the INT64 maximum, while 8 makes the result 0.
    size = size * 10 + digit;
  }
  return size;
}

CString CRkQsa::UrlFileName(const CString& url) {
  CString name = GetFileNameFromUrl(url, kNameParameter);
  if (!name.IsEmpty()) MakeValidFileName(name);
  return name;
}

// The first header line with the marker decides, even if nothing follows it: the name is then
// empty and the URL is not consulted. "attachment; filename=a.txt" gives "a.txt". The search is
// case-sensitive.
CString CRkQsa::ResponseName(const CString& url) const {
  for (INT_PTR i = 0; i < m_MimeHeaderLines.GetSize(); ++i) {
    const CString& line = m_MimeHeaderLines[i];
    const int at = line.Find(kHeaderFileName);
    if (at < 0) continue;
    CString name = line.Mid(at + static_cast<int>(std::char_traits<char16_t>::length(kHeaderFileName)));
    name.Trim();
    if (!name.IsEmpty()) MakeValidFileName(name);
    return name;
  }
  return UrlFileName(url);
}

// Cuts the query and ensures one closing slash, but keeps the last path segment: "shop/page?x=1"
// becomes "shop/page/". An empty address becomes "/".
CString CRkQsa::HostPageFolder() const {
  const int query = m_HostBrowserUrl.Find(u'?');
  CString folder = query >= 0 ? m_HostBrowserUrl.Left(query) : m_HostBrowserUrl;
  if (folder.IsEmpty() || folder[folder.GetLength() - 1] != u'/') folder += u"/";
  return folder;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyResultDocument(CString, IXMLDOMDocument*) { return S_OK; }

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyResponseStart(CString url) {
  const auto mime = AskBrowserCallback<IRkQsaCB_WebBrowserMimeEvents>(IID_IRkQsaCB_WebBrowserMimeEvents);
  if (!mime) return E_NOTIMPL;
  const CString name = ResponseName(url);
  const CString shown = name.IsEmpty() ? HostPageFolder() : name;
  const INT64 size = UrlSizeParameter(url);
  const HRESULT hr = mime->QSA_OnResponseStart(shown.GetString(), size);
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
            u"*callback* NotifyResponseStart(this=0x%08lx, ICallback=0x%08lx, name=%s, size=%I64d) -> hres=0x%08lx",
            this, mime.p, RedactSecrets(shown).GetString(), size, hr);
  return hr;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyTransferStart(CString url, INT64 total, CStringArray* headerLines) {
  m_NetStats.Reset();
  ReleaseHostStatusCallback();
  // Detach moves the reference into the member, which owns it until ReleaseHostStatusCallback; the
  // one of an earlier transfer was released just before.
  m_pHostStatusCallback = AskBrowserCallback<IRkQsaCB_ActionStatusInfo>(IID_IRkQsaCB_ActionStatusInfo).Detach();
  if (total == 0) total = UrlSizeParameter(url);
  if (m_pHostStatusCallback != nullptr) {
    // The display's maximum is 100 because ReportTransferStatus sends percentages.
    const HRESULT hr = m_pHostStatusCallback->QSA_OpenStatus(100);
    LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
              u"*callback* QSA_OpenStatus(this=0x%08lx, ICallback=0x%08lx, maxValue=100) -> hres=0x%08lx", this,
              m_pHostStatusCallback, hr);
  }
  m_NetStats.Start(total);
  m_NetStats.SetStart(GetCurrentTime64());
  if (headerLines != nullptr) m_MimeHeaderLines.Copy(*headerLines);
  // E_FAIL means just that there is no status display; the statistics and header lines are set up
  // all the same, so later naming works.
  return m_pHostStatusCallback != nullptr ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyTransferProgress(CString url, INT64 received, INT64 total) {
  m_NetStats.Update(received);
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // milliseconds.
  const DWORD passed = GetTickCount() - m_NetStats.GetTickCount();
  if (passed <= m_NetStats.GetCallbackInterval() || m_pHostStatusCallback == nullptr) {
    return S_OK;
  }
  // The interval restarts with a report, not with a skipped call, so frequent small updates cannot
  // postpone the display forever.
  m_NetStats.SetTickCount(GetTickCount());
  if (total == 0) total = UrlSizeParameter(url);
  return ReportTransferStatus(url, received, total);
}

// Needs a status callback, which NotifyTransferProgress has checked. The result is that of the
// last host call made, so a failed text update is hidden when a percentage follows.
HRESULT CRkQsa::ReportTransferStatus(const CString& url, INT64 received, INT64 total) {
  // Only a known total that is not passed yet leaves a time to wait.
  const bool known = total > 0 && received <= total;
  const CString remaining = known ? m_NetStats.FormatRemainingTime() : CString(kNoTimeLeft);
  CString status;
  status.Format(IDS_TRANSFER_STATUS, UrlFileName(url).GetString(), FormatByteSize(received).GetString(),
                FormatByteSize(total).GetString(), remaining.GetString());
  CString text;
  text.Format(IDS_TRANSFER_TITLE, status.GetString());
  HRESULT hr = m_pHostStatusCallback->QSA_SetAddInfo(text.GetString());
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
            u"*callback* QSA_SetAddInfo(this=0x%08lx, ICallback=0x%08lx, str=%s) -> hres=0x%08lx", this,
            m_pHostStatusCallback, text.GetString(), hr);
  // Without a total there is no share to show; a total passed gives a share above 100, as received.
  const INT64 percent = total <= 0 ? 0 : received > INT64_MAX / 100 ? received / total * 100 : received * 100 / total;
  // Whole-number division: 50 of 200 bytes gives 25, but 1 of 200 gives 0, and then the display's
  // position is left alone.
  if (percent != 0) {
    hr = m_pHostStatusCallback->QSA_SetStatus(percent);
    LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
              u"*callback* QSA_SetStatus(this=0x%08lx, ICallback=0x%08lx, curValue=%I64d) -> hres=0x%08lx", this,
              m_pHostStatusCallback, percent, hr);
  }
  return hr;
}

void CRkQsa::ReleaseHostStatusCallback() {
  if (m_pHostStatusCallback == nullptr) return;
  m_pHostStatusCallback->Release();
  m_pHostStatusCallback = nullptr;
}

// Ends a transfer, also when none was shown. The status display is closed before the reload,
// because the reload pumps messages and may take a while; the host hears of the end after both.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyTerminateReport(BOOL completed) {
  LogTextInPieces(CString(u"NotifyTerminateReport(URL: ") + m_HostBrowserUrl + u")\n");
  CloseHostTransferStatus();
  m_NetStats.Reset();
  if (completed && m_pHostBrowser != nullptr && !m_HostBrowserUrl.IsEmpty()) ReloadHostPage();
  HRESULT hr = S_OK;
  if (const auto mime = AskBrowserCallback<IRkQsaCB_WebBrowserMimeEvents>(IID_IRkQsaCB_WebBrowserMimeEvents)) {
    hr = mime->QSA_OnTerminateReport();
    LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
              u"*callback* NotifyTerminateReport(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx", this, mime.p, hr);
  }
  // Otherwise the next response could take its file name from this one's headers.
  m_MimeHeaderLines.RemoveAll();
  return hr;
}

void CRkQsa::CloseHostTransferStatus() {
  if (m_pHostStatusCallback == nullptr) return;
  HRESULT hr = m_pHostStatusCallback->QSA_SetAddInfo(u"");
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
            u"*callback* QSA_SetAddInfo(this=0x%08lx, ICallback=0x%08lx, str=) -> hres=0x%08lx", this,
            m_pHostStatusCallback, hr);
  hr = m_pHostStatusCallback->QSA_CloseStatus();
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
            u"*callback* QSA_CloseStatus(this=0x%08lx, ICallback=0x%08lx) -> hres=0x%08lx", this, m_pHostStatusCallback,
            hr);
  ReleaseHostStatusCallback();
}

// The caller has made sure of a browser and an address. A page still loading is stopped first so
// that the new navigation does not compete with it.
void CRkQsa::ReloadHostPage() {
  VARIANT_BOOL busy = VARIANT_FALSE;
  if (m_pHostBrowserControl != nullptr && SUCCEEDED(m_pHostBrowserControl->get_Busy(&busy)) && busy != VARIANT_FALSE) {
    m_pHostBrowserControl->Stop();
  }
  m_pHostBrowser->Navigate(m_HostBrowserUrl);
  // Messages handled here can call back into this object before the reload returns.
  PumpMessages(0, 0);
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyData(CString url, const BYTE* data, INT64 size) {
  // Must come before NotifyTerminateReport, which empties the header lines the name may come from.
  const CString name = ResponseName(url);
  NotifyTerminateReport(TRUE);
  const CString target = name.IsEmpty() ? url : HostPageFolder() + name;
  const auto window = AskBrowserCallback<IRkQsaCB_WebBrowserWindow>(IID_IRkQsaCB_WebBrowserWindow);
  if (!window) return S_OK;
  const HRESULT hr = window->QSA_OnData(target.GetString(), data, size);
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
            u"*callback* NotifyData(this=0x%08lx, ICallback=0x%08lx, name=%s, size=%I64d) -> hres=0x%08lx", this,
            window.p, RedactSecrets(target).GetString(), size, hr);
  return hr;
}

// Without MIME callbacks nothing is ended here, unlike NotifyData, which ends the transfer before
// it looks for its window callback.
HRESULT STDMETHODCALLTYPE CRkQsa::NotifyResponseComplete() {
  if (!AskBrowserCallback<IRkQsaCB_WebBrowserMimeEvents>(IID_IRkQsaCB_WebBrowserMimeEvents)) return E_NOTIMPL;
  return NotifyTerminateReport(TRUE);
}

HRESULT STDMETHODCALLTYPE CRkQsa::NotifyDataChunk(const BYTE* data, DWORD size) {
  const auto mime = AskBrowserCallback<IRkQsaCB_WebBrowserMimeEvents>(IID_IRkQsaCB_WebBrowserMimeEvents);
  if (!mime) return E_NOTIMPL;
  const HRESULT hr = mime->QSA_OnDataChunk(data, size);
  LogPrintf(g_pBasicLog, BrowserCallbackLevel(hr),
            u"*callback* NotifyDataChunk(this=0x%08lx, ICallback=0x%08lx, size=%lu) -> hres=0x%08lx", this, mime.p,
            size, hr);
  return hr;
}
