// The album service's answer to the engage request and the page token of the first page's address.
#include <cstring>

#include "orvekqsa/IRkQsaAlbums.h"
#include "platform/types/WideCrt.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/Md5Digest.h"
#include "qsa/base/RkQsaException.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/core/RkQsa.h"
#include "qsa/core/RkQsaAlbumInterfaces.h"
#include "qsa/transport/XmlHelperRead.h"
#include "qsa_helper/BasicLogLog.h"
#include "qsa_helper/BasicLogScopeLog.h"

namespace {

constexpr UINT IDS_CREATING_THUMBNAILS = 15;
constexpr UINT IDS_INTERNAL_ERROR = 67;
constexpr UINT IDS_SERVICE_ERROR = 77;
constexpr WCHAR kDefaultServiceError[] = u"Server error. Please retry recently. Sorry.";

// A decimal integer of the answer; fallback for a text that is none, so that a garbled status never reads as
// success.
LONG ReadNumber(const CString& text, LONG fallback) {
  const WCHAR* digits = text.GetString();
  // One leading minus is allowed, but a minus alone is no number because nothing follows it. "-1"
  // gives -1, while "+1", "1.5" and " 1" give the fallback.
  if (*digits == u'-') ++digits;
  if (*digits == 0) return fallback;
  for (const WCHAR* c = digits; *c != 0; ++c) {
    if (*c < u'0' || *c > u'9') return fallback;
  }
  return _wtol(text);
}

}  // namespace

void CRkQsa::ThrowErrorText(int line, HRESULT hr, UINT messageId, LPCWSTR text) {
  {
    // The inner block lets go of the lock before the throw. The stored error text is emptied under
    // it, so that the text of an earlier failure does not remain beside the new one.
    CSingleLock hold(&m_LastErrorLock, TRUE);
    m_LastError.Empty();
  }
  // The exception is thrown by pointer in the MFC manner, so whoever catches it has to delete it
  // or pass it on.
  throw new CRkQsaException(nullptr, line, hr, messageId, text);
}

// Checks the status first, then reads the rest of the answer, has the thumbnails written if the
// service wants them, and last puts the page token into the address. pageUrl is assigned only
// after these steps, so an answer with an error leaves it unchanged.
void CRkQsa::QSA_HandleEngageResponse(CString& pageUrl, IXMLDOMDocument* response) {
  C_BasicLog_ScopeLog scope(LOG_DEBUG, g_pBasicLog, u"CRkQsa::QSA_HandleEngageResponse(this=0x%08lx, doc=0x%08lx)",
                            this, response);
  if (response == nullptr) ThrowError(nullptr, __LINE__, E_POINTER, IDS_INTERNAL_ERROR);
  // Only a status of exactly 0 is success. A missing attribute and a text that is no number both
  // read as -1 and so take the error path.
  if (ReadNumber(XmlGetXPathText(response, u"zem/response/@status", u"-1"), -1) != 0) {
    const CString error = XmlGetXPathText(response, u"zem/response/error", kDefaultServiceError);
    ThrowErrorText(__LINE__, E_FAIL, IDS_SERVICE_ERROR, error);
  }
  const CString serverId = XmlGetXPathText(response, u"zem/response/serverinfo/serverid/@value", u"");
  CComPtr<IXMLDOMNode> thumbnail;
  CComBSTR thumbnailPath(u"zem/response/thumbnail");
  // selectSingleNode answers S_FALSE when nothing matches, which SUCCEEDED accepts, so the node
  // itself has to be tested too. The element's presence alone asks for thumbnails; a missing
  // maxwidth or maxheight becomes -1.
  const bool thumbnails = SUCCEEDED(response->selectSingleNode(thumbnailPath, &thumbnail)) && thumbnail;
  const LONG maxWidth = ReadNumber(XmlGetXPathText(response, u"zem/response/thumbnail/@maxwidth", u"-1"), -1);
  const LONG maxHeight = ReadNumber(XmlGetXPathText(response, u"zem/response/thumbnail/@maxheight", u"-1"), -1);
  const CString address = XmlGetXPathText(response, u"zem/response/url/@value", u"");
  SetRefreshUrl(XmlGetXPathText(response, u"zem/response/refresh_url/@value", u""));
  if (thumbnails) {
    CB_SetAddInfoRes(IDS_CREATING_THUMBNAILS);
    CB_WriteFilesToTemp(ThumbnailRestrictions(maxWidth, maxHeight));
  }
  CString token;
  MakeStartUrlToken(token, CString(), serverId);
  pageUrl = address;
  // Every "#" in the address is a placeholder: "a?t=#" becomes "a?t=" followed by the token. An
  // address without one stays as it is.
  pageUrl.Replace(u"#", token);
  TQsaProductInfo product = {};
  GetProductInfo(&product, nullptr);
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Client-ID: %s",
            FieldText(product.clientGuid, sizeof product.clientGuid / sizeof(WCHAR)).GetString());
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"Server-ID: %s", serverId.GetString());
  LogPrintf(g_pBasicLog, LOG_DEBUG, u"StartURL : %s", pageUrl.GetString());
  scope.SetExitText(LOG_DEBUG, u"HRESULT = 0x%08lx", S_OK);
}

_TCBUploadRestrict CRkQsa::ThumbnailRestrictions(LONG maxWidth, LONG maxHeight) {
  _TCBUploadRestrict limits = {};
  limits.size = kUploadRestrictSize;
  limits.format = QSA_FILETYPE_JPG;
  limits.purpose = QSA_PURPOSE_THUMBNAIL;
  // The limits this request does not set are filled with -1, the same value a missing maximum
  // arrives with, since the zeroed record would otherwise state a limit of 0.
  limits.minWidth = limits.minHeight = limits.minSize = limits.maxSize = limits.quality = -1;
  limits.minBitrate = limits.maxBitrate = limits.channels = limits.sampleRate = -1;
  limits.frameRate = limits.videoBitrate = -1;
  limits.maxWidth = maxWidth;
  limits.maxHeight = maxHeight;
  limits.aspectRatio = 0.0;
  return limits;
}

void CRkQsa::MakeStartUrlToken(CString& token, const CString& prefix, const CString& suffix) {
  TQsaProductInfo product = {};
  GetProductInfo(&product, nullptr);
  const CString salt = ReadSettingString(u"qsa", kPageTokenSaltKey, kPageTokenSaltDefault);
  // The order of the four parts is fixed, because another order gives another digest. For the
  // first page the prefix is empty and the suffix is the server id, so the token depends on the
  // client, the server's answer and the salt setting.
  const CString text =
      prefix + FieldText(product.clientGuid, sizeof product.clientGuid / sizeof(WCHAR)) + suffix + salt;
  CAnsiBuffer bytes;
  bytes.Assign(text);
  BYTE digest[kMd5DigestBytes] = {};
  char hex[kMd5HexBufferChars] = {};
  // The digest of an empty text is the fixed one of no bytes, which Md5Digest leaves to its caller.
  static constexpr BYTE kEmptyDigest[kMd5DigestBytes] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                                         0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  if (!Md5Digest(bytes, digest)) std::memcpy(digest, kEmptyDigest, sizeof digest);
  Md5DigestToHex(digest, hex, sizeof hex);
  token = CString(hex);
}
