// The album session: log-in with the mandant and the service addresses, the keep-alive worker, log-out.
#include "qsa/album/AlbumAccessRequests.h"
#include "qsa/album/RkXmlApi.h"
#include "qsa/album/XmlApiSlotGuard.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/Base64Coder.h"
#include "qsa/base/SettingsAccess.h"
#include "qsa/base/UserAgent.h"
#include "qsa/transport/XmlHelper.h"

namespace {

// The album site used when the service list names none.
constexpr WCHAR kDefaultAlbumSiteUrl[] = u"https://album.orvek.example";
constexpr WCHAR kMandantSection[] = u"main";
constexpr WCHAR kMandantOverrideKey[] = u"override_mandator";

// Null counts as empty, so the log-in can test its arguments in one go.
bool IsEmptyText(const WCHAR* text) { return text == nullptr || text[0] == 0; }

// The bytes CBase64Coder::Encode writes for length input bytes, the terminating zero included.
size_t Base64Size(size_t length) { return 4 * ((length + 2) / 3) + 2 * (length / CBase64Coder::kBytesPerLine) + 1; }

// The Base64 text of a password, held only while the log-in request is built and sent and wiped when it goes.
class CPasswordText {
 public:
  // Copying is ruled out so that the buffers wiped in the destructor have no second owner.
  CPasswordText(const CPasswordText&) = delete;
  CPasswordText& operator=(const CPasswordText&) = delete;
  explicit CPasswordText(const WCHAR* password) {
    m_ansi.Assign(password);
    // The size is settled before anything is encoded. A password of 10 bytes that is shorter than
    // one Base64 line needs 4 * 4 + 0 + 1 = 17 bytes; each full line adds two more.
    m_fits = Base64Size(m_ansi.GetLength()) <= sizeof m_encoded;
  }
  ~CPasswordText() {
    Wipe(m_text);
    WipeBytes(m_encoded, sizeof m_encoded);
    if (m_ansi.Get() != nullptr) WipeBytes(const_cast<char*>(m_ansi.Get()), m_ansi.GetLength());
  }
  // FALSE when the Base64 form would not fit the password buffer.
  bool Fits() const { return m_fits; }
  // Call this only when Fits returns true, because the encoder is not given the buffer's size. The
  // returned reference points into this object and ends with it.
  const CString& Encode() {
    CBase64Coder::Encode(reinterpret_cast<const BYTE*>(m_ansi.Get()), m_encoded, static_cast<int>(m_ansi.GetLength()));
    m_text = CString(m_encoded);
    return m_text;
  }

 private:
  // The volatile access keeps the compiler from dropping writes to memory that is not read again.
  static void WipeBytes(volatile char* bytes, size_t length) {
    for (size_t i = 0; i < length; ++i) bytes[i] = 0;
  }
  static void Wipe(CString& text) {
    const int length = text.GetLength();
    volatile WCHAR* const characters = text.GetBuffer();
    for (int i = 0; i < length; ++i) characters[i] = 0;
    text.ReleaseBuffer(0);
  }

  CAnsiBuffer m_ansi;
  char m_encoded[kPasswordBase64Capacity] = {};
  CString m_text;
  bool m_fits = false;
};

// The text of a service entry's url element; found is false when the list has no such entry.
HRESULT ReadServiceUrl(IXMLDOMDocument* serviceList, LPCWSTR test, bool& found, CString& url) {
  // A missing entry is not an error: the result is S_OK, found is false and url keeps whatever it
  // held before.
  CComPtr<IXMLDOMNode> service;
  const HRESULT hr = XmlFindServiceNode(serviceList, test, &service);
  if (FAILED(hr)) return hr;
  found = service != nullptr;
  if (found) url = XmlSelectNodeText(service, u"url", nullptr);
  return S_OK;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CRkXmlApi::Login(IUnknown* callback, const WCHAR* serviceUrl, const WCHAR* loginName,
                                           const WCHAR* password) {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    // A callback that is already set means a log-in has taken place, so a second one is refused
    // until the callback is cleared.
    if (GetNotifyCallback() != nullptr || callback == nullptr || IsEmptyText(serviceUrl) || IsEmptyText(loginName) ||
        IsEmptyText(password)) {
      return E_FAIL;
    }
    CPasswordText secret(password);
    if (!secret.Fits()) return E_INVALIDARG;
    if (m_internetSession == nullptr) m_internetSession = std::make_unique<CRkInternetSession>(GetUserAgent());
    // The callback has to be set before DetermineMandant, which asks it for the mandant.
    SetNotifyCallback(callback, true);
    m_loginName = loginName;
    m_serviceUrl = serviceUrl;
    DetermineMandant();
    // The log-in request goes out with an empty session id, since the service assigns one only in
    // its answer.
    m_transport->SetSession(m_serviceUrl, CString());
    CComPtr<IXMLDOMDocument> request;
    CComPtr<IXMLDOMDocument> response;
    HRESULT hr = BuildLoginRequest(&request, m_transport->GetMandant(), m_loginName, secret.Encode());
    if (SUCCEEDED(hr)) hr = Exchange(request, response);
    if (SUCCEEDED(hr)) {
      m_sessionId = XmlGetXPathText(response, u"zem/response/session_id", u"");
      // The transport must know the new id before the service list is requested, as that request
      // already belongs to the session.
      m_transport->SetSession(m_serviceUrl, m_sessionId);
      // The pointer is emptied because the next builder writes to its address.
      request.Release();
      hr = BuildServiceListRequest(&request);
      if (SUCCEEDED(hr)) hr = Exchange(request, response);
    }
    if (SUCCEEDED(hr)) hr = ReadServiceAddresses(response);
    if (FAILED(hr)) {
      // Clearing the callback lets a later log-in pass the first check.
      SetNotifyCallback(nullptr, true);
      return hr;
    }
    m_loggedIn = TRUE;
    m_keepAlive = std::make_unique<CXmlApiKeepAlive>(m_transport);
    if (FAILED(m_keepAlive->Start())) {
      m_keepAlive.reset();
      return E_FAIL;
    }
    return S_OK;
  });
}

// The sources rank from weakest to strongest: the built-in default, the host's answer, then the
// override from the settings. The result is kept for the client's lifetime; ClearSession does not
// reset it, so a later log-in uses the same mandant.
void CRkXmlApi::DetermineMandant() {
  if (m_mandantKnown) return;
  CString mandant(kDefaultMandant);
  CComQIPtr<IRkQsaCB_TransferStatus> transfer(GetNotifyCallback());
  if (transfer != nullptr) {
    WCHAR buffer[kMandantCapacity] = {};
    if (transfer->QSA_GetMandant(buffer, kMandantCapacity) == S_OK) {
      // The last character is set to zero so that the text ends inside the buffer whatever the
      // host wrote.
      buffer[kMandantCapacity - 1] = 0;
      mandant = buffer;
    }
  }
  m_transport->SetMandant(ReadSettingString(kMandantSection, kMandantOverrideKey, mandant));
  m_mandantKnown = true;
}

HRESULT CRkXmlApi::ReadServiceAddresses(IXMLDOMDocument* serviceList) {
  bool found = false;
  CString url;
  HRESULT hr = ReadServiceUrl(serviceList, u"name='smhu'", found, url);
  if (FAILED(hr)) return hr;
  // Only this address has a fallback, used for a missing entry as well as for an empty one.
  if (!found || url.IsEmpty()) url = kDefaultAlbumSiteUrl;
  // One trailing slash is cut off, so "a/b/" becomes "a/b".
  if (url.GetLength() > 0 && url[url.GetLength() - 1] == u'/') url = url.Left(url.GetLength() - 1);
  m_albumSiteUrl = url;
  hr = ReadServiceUrl(serviceList, u"name='website'", found, url);
  if (FAILED(hr)) return hr;
  // The test is needed because url still holds the previous entry's address when this one is
  // missing.
  if (found) m_websiteUrl = url;
  hr = ReadServiceUrl(serviceList, u"name='mediapool'", found, url);
  if (FAILED(hr)) return hr;
  if (found) m_mediaPoolUrl = url;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE CRkXmlApi::Logout() {
  return RunGuardedSlot(this, __func__, u"" __FILE__, __LINE__, [&]() -> HRESULT {
    // The worker is stopped and joined first, so no refresh can run alongside the log-out or after
    // it.
    if (m_keepAlive != nullptr) m_keepAlive->Stop();
    m_keepAlive.reset();
    HRESULT hr = S_OK;
    if (m_loggedIn) {
      CComPtr<IXMLDOMDocument> request;
      CComPtr<IXMLDOMDocument> response;
      hr = BuildLogoutRequest(&request);
      if (SUCCEEDED(hr)) hr = Exchange(request, response);
    }
    // The local session is cleared even when the log-out request failed; the caller still gets
    // that failure.
    ClearSession();
    return hr;
  });
}

// The transport object stays and only loses its address and session id, so the next log-in can use
// it again. The tree and the cached folders go too, because they belong to the account that has
// logged out.
void CRkXmlApi::ClearSession() {
  SetNotifyCallback(nullptr, true);
  m_internetSession.reset();
  m_loginName.Empty();
  m_serviceUrl.Empty();
  m_albumSiteUrl.Empty();
  m_websiteUrl.Empty();
  m_mediaPoolUrl.Empty();
  m_sessionId.Empty();
  m_transport->SetSession(CString(), CString());
  m_treeDocument.Release();
  m_folders.RemoveAll();
  m_loggedIn = FALSE;
}
