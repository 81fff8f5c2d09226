// The account operations of the album client: user website, used limits, website information, HTML export code
// and the album manager page.
#include "qsa/album/RkXmlApi.h"

#include <cstring>

#include "qsa/album/AlbumAccessRequests.h"
#include "qsa/album/AlbumManagerPage.h"
#include "qsa/album/AlbumRequestExchange.h"
#include "qsa/album/AlbumResponseText.h"
#include "qsa/album/HtmlExportCode.h"
#include "qsa/album/MediaTransferNames.h"
#include "qsa/album/XmlApiSlotGuard.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/UserAgent.h"
#include "qsa/transport/ServerVisit.h"
#include "qsa/transport/XmlHelperRead.h"

namespace {

constexpr WCHAR kFlashWebsiteType[] = u"flash";

// Copies the text with its terminating zero: DISP_E_BUFFERTOOSMALL, and nothing copied, when it does not fit.
HRESULT CopyOut(const CString& text, WCHAR* buffer, DWORD size) {
  // The size counts the terminating zero, so a text of 5 characters needs a size of at least 6; a
  // size of 0 fails for any text.
  if (static_cast<DWORD>(text.GetLength()) >= size) return DISP_E_BUFFERTOOSMALL;
  for (int i = 0; i <= text.GetLength(); ++i) buffer[i] = text[i];
  return S_OK;
}

}  // namespace

// Helpers that work on the client's private session values, which its friend declaration opens to
// them.
struct XmlApiAccountSteps {
  // The user's website: the session's, else the one the user details name, kept for the session.
  static HRESULT ReadWebsite(CRkXmlApi& api) {
    // An address already held for the session spares the request.
    if (!api.m_websiteUrl.IsEmpty()) return S_OK;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(*api.m_transport, BuildUserDetailRequest, response);
    if (FAILED(hr)) return hr;
    api.m_websiteUrl = XmlGetXPathText(response, u"zem/response/user/website", u"");
    return hr;
  }

  // FALSE when no dialog could be shown (none is registered in this process).
  static BOOL ShowAlbumManagerPage(const CString& url) {
    // The configured size and the configured offset are added per axis: 800 by 600 with an offset
    // of 16 by 39 opens at 816 by 639.
    SIZE size = ParseDialogSize(ReadSettingString(kAlbumApiSection, kAlbumManagerSizeKey, kAlbumManagerSizeDefault));
    const SIZE frame =
        ParseDialogSize(ReadSettingString(kAlbumApiSection, kAlbumManagerOffsetKey, kAlbumManagerOffsetDefault));
    size.cx += frame.cx;
    size.cy += frame.cy;
    CString title;
    title.LoadString(IDS_ALBUM_MANAGER_TITLE);
    IRkServerVisit* const visit = GetServerVisit();
    return visit != nullptr ? visit->VisitModal(url, size, title, GetInternetExplorerUserAgent()) : FALSE;
  }
};

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetUserDetail(WCHAR* buffer, DWORD bufferSize) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (buffer == nullptr) return E_INVALIDARG;
    // The address is tested after this step on every call, whether it was just read or already
    // stored. The buffer size is judged last, so after DISP_E_BUFFERTOOSMALL a retry with a larger
    // buffer finds the address stored and sends no new request.
    const HRESULT hr = XmlApiAccountSteps::ReadWebsite(*this);
    if (FAILED(hr)) return hr;
    // The host may open the address in a browser.
    if (!IsWebUrl(m_websiteUrl)) return E_FAIL;
    return CopyOut(m_websiteUrl, buffer, bufferSize);
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetUsedLimits(TUsedLimits* limits) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (limits == nullptr) return E_POINTER;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(*m_transport, BuildUsedLimitsRequest, response);
    // The caller's record is written only past this point, so a failed request leaves its figures
    // as they were.
    if (FAILED(hr)) return hr;
    limits->nSpaceMax = ReadResponseNumber(response, u"zem/response/limit/space/max", u"0");
    limits->nSpaceUsed = ReadResponseNumber(response, u"zem/response/limit/space/used", u"0");
    limits->nTrafficMax = ReadResponseNumber(response, u"zem/response/limit/traffic/max", u"0");
    limits->nTrafficUsed = ReadResponseNumber(response, u"zem/response/limit/traffic/used", u"0");
    return hr;
  });
}

// Combines the service's answer with the cached record: the response decides about the flash flag,
// while the other fields come from m_websiteInfo as the constructor or SetWebsiteInfo left them.
HRESULT STDMETHODCALLTYPE CRkXmlApi::GetWebsiteInfo(TWebsiteInfo* website) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    if (website == nullptr) return E_POINTER;
    CComPtr<IXMLDOMDocument> response;
    const HRESULT hr = BuildAndSend(*m_transport, BuildWebsiteRequest, response);
    if (FAILED(hr)) return hr;
    // The comparison ignores case, so "Flash" and "FLASH" match as well.
    if (XmlGetXPathText(response, u"zem/response/website/type", u"").CompareNoCase(kFlashWebsiteType) == 0) {
      m_websiteInfo.bFlashWebsite = 1;
    }
    std::memcpy(website, &m_websiteInfo, sizeof m_websiteInfo);
    return hr;
  });
}

// Works on the cached record alone: it sends nothing to the service and needs no log-in. The whole
// record is replaced, and GetWebsiteInfo starts from it the next time.
HRESULT STDMETHODCALLTYPE CRkXmlApi::SetWebsiteInfo(const TWebsiteInfo* website) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (website == nullptr) return E_POINTER;
    std::memcpy(&m_websiteInfo, website, sizeof m_websiteInfo);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::GetHtmlExportCode(DWORD albumId, WCHAR* buffer, DWORD bufferSize) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    // The archive's id is refused before anything is sent.
    if (!m_loggedIn || albumId == kArchiveId) return E_FAIL;
    if (buffer == nullptr) return E_INVALIDARG;
    // Looks in the cache as it stands; this operation does not load the tree.
    const CRkAlbum* const album = m_folders.FindAlbum(albumId);
    CComPtr<IXMLDOMDocument> response;
    // BuildAndSend calls a builder with the request alone, so the lambda carries the album along.
    const HRESULT hr = BuildAndSend(
        *m_transport, [album](IXMLDOMDocument** request) { return BuildHtmlExportCodeRequest(request, album); },
        response);
    if (FAILED(hr)) return hr;
    CString html;
    // A decoding failure is reported as plain E_FAIL, whatever code the decoder gave, and the
    // caller's buffer is not touched.
    if (FAILED(DecodeHtmlExportCode(XmlGetXPathText(response, u"zem/response/html_code", u""), html))) return E_FAIL;
    return CopyOut(html, buffer, bufferSize);
  });
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::ShowAlbumManager() {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    if (!m_loggedIn) return E_FAIL;
    // A configured page takes precedence; the address used for the session's service is handed
    // over as the default.
    const CString page = ReadSettingString(kAlbumApiSection, kAlbumManagerUrlKey, m_serviceUrl.GetString());
    const CString url = BuildAlbumManagerUrl(page, m_sessionId);
    // The page may come from the settings, so the finished address is checked before a dialog is
    // asked to open it.
    if (url.IsEmpty() || !IsWebUrl(url)) return E_FAIL;
    return XmlApiAccountSteps::ShowAlbumManagerPage(url) ? S_OK : E_FAIL;
  });
}
