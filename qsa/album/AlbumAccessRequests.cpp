/*
 * Each builder here hands BuildAlbumRequest a request kind and a callback, and the callback's
 * HRESULT reports whether the content could be written. The callbacks that write content add
 * elements under request.Request() in the order they are sent and end with CloseRequest. No state
 * is kept between calls, so log-in, refresh and log-out are independent documents whose sequence
 * is up to the caller.
 */
#include "qsa/album/AlbumAccessRequests.h"

#include "qsa/album/AlbumRequestKinds.h"
#include "qsa/base/SettingsAccess.h"

namespace {

// A kind without content: only the line feed after `request`.
HRESULT BuildEmptyRequest(IXMLDOMDocument** document, const TAlbumRequestKind& kind) {
  // The callback succeeds without touching the document and, unlike the other builders' callbacks,
  // does not call CloseRequest. A kind that gains a child element can no longer use this helper.
  return BuildAlbumRequest(document, kind, [](CRkAlbumRequestDocument&) { return S_OK; });
}

}  // namespace

HRESULT BuildServiceListRequest(IXMLDOMDocument** document) {
  return BuildAlbumRequest(document, kRequestServiceList, [](CRkAlbumRequestDocument& request) {
    request.AddText(request.Request(), u"client_type", u"browser", kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildLoginRequest(IXMLDOMDocument** document, const CString& mandant, const CString& loginName,
                          const CString& passwordBase64) {
  // The lambda captures the three strings by reference, so it has to run before this function
  // returns and must not be stored.
  return BuildAlbumRequest(document, kRequestLogin, [&](CRkAlbumRequestDocument& request) {
    IXMLDOMElement* const parent = request.Request();
    request.AddText(parent, u"mandant", mandant, kIndentChild);
    request.AddText(parent, u"login_name", loginName, kIndentChild);
    request.AddText(parent, u"password", passwordBase64, kIndentChild);
    request.AddText(parent, u"client_type", u"retail", kIndentChild);
    request.AddText(parent, u"retail_id", u"0", kIndentChild);
    request.AddText(parent, u"remote_addr", u"127.0.0.1", kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildLogoutRequest(IXMLDOMDocument** document) { return BuildEmptyRequest(document, kRequestLogout); }

HRESULT BuildRefreshSessionRequest(IXMLDOMDocument** document) {
  return BuildAlbumRequest(document, kRequestRefreshSession, [](CRkAlbumRequestDocument& request) {
    request.AddText(request.Request(), u"client_type", u"retail", kIndentChild);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildUsedLimitsRequest(IXMLDOMDocument** document) {
  return BuildAlbumRequest(document, kRequestUsedLimits, [](CRkAlbumRequestDocument& request) {
    // No element is added, yet CloseRequest is called, so this kind is not the same as one built
    // through BuildEmptyRequest.
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildHtmlExportCodeRequest(IXMLDOMDocument** document, const CRkAlbum* album) {
  return BuildAlbumRequest(document, kRequestHtmlExportCode, [album](CRkAlbumRequestDocument& request) {
    // The check stands before the first element is added and before GetRecordId would dereference
    // the album.
    if (album == nullptr) return E_FAIL;
    IXMLDOMElement* const parent = request.Request();
    request.AddText(parent, u"partner", ReadSettingString(kAlbumApiSection, kPartnerKey, kPartnerDefault), nullptr);
    request.AddId(parent, u"album", album->GetRecordId(), nullptr);
    request.CloseRequest();
    return S_OK;
  });
}

HRESULT BuildWebsiteRequest(IXMLDOMDocument** document) {
  // This kind passes the kBare layout explicitly; the other builders here leave the layout
  // argument at its default.
  return BuildAlbumRequest(
      document, kRequestWebsite, [](CRkAlbumRequestDocument&) { return S_OK; }, ERequestLayout::kBare);
}

HRESULT BuildUserDetailRequest(IXMLDOMDocument** document) { return BuildEmptyRequest(document, kRequestUserDetail); }
