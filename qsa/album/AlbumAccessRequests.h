// Request documents of the album service's session and account kinds: service list, log-in, log-out, session
// refresh, used limits, HTML export code, website and user details.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "qsa/album/RkAlbum.h"

// The setting (section `xmlapi`) that names the partner of HTML export codes, and its default.
inline constexpr WCHAR kAlbumApiSection[] = u"xmlapi";
inline constexpr WCHAR kPartnerKey[] = u"partner";
inline constexpr WCHAR kPartnerDefault[] = u"yelb_f_myspace";

HRESULT BuildServiceListRequest(IXMLDOMDocument** document);
// passwordBase64 is the password as it is sent: its Base64 text.
HRESULT BuildLoginRequest(IXMLDOMDocument** document, const CString& mandant, const CString& loginName,
                          const CString& passwordBase64);
HRESULT BuildLogoutRequest(IXMLDOMDocument** document);
HRESULT BuildRefreshSessionRequest(IXMLDOMDocument** document);
HRESULT BuildUsedLimitsRequest(IXMLDOMDocument** document);
// The album must be cached: E_FAIL for null.
HRESULT BuildHtmlExportCodeRequest(IXMLDOMDocument** document, const CRkAlbum* album);
HRESULT BuildWebsiteRequest(IXMLDOMDocument** document);
HRESULT BuildUserDetailRequest(IXMLDOMDocument** document);
