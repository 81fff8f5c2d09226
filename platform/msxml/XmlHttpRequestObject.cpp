#include "platform/msxml/XmlHttpRequestObject.h"

#include <iconv.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

#include "platform/com/ClassTable.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Stream.h"
#include "platform/inet/WinInet.h"
#include "platform/msxml/DomDocument.h"
#include "platform/msxml/DomDocumentObject.h"
#include "platform/types/LastError.h"
#include "platform/types/WideCrt.h"
#include "platform/types/WideString.h"

namespace {

enum : LONG { kUninitialized = 0, kOpened = 1, kCompleted = 4 };

// The most bytes one InternetReadFile call is asked for.
constexpr DWORD kReadChunkBytes = 64u * 1024u;
// The longest header text (in characters) read back from one HttpQueryInfoW call.
constexpr DWORD kMaxHeaderChars = 256u * 1024u;

struct InternetHandleCloser {
  void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetHandleCloser>;

HRESULT LastErrorResult() {
  const DWORD error = GetLastError();
  return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT HandOut(std::u16string_view text, BSTR* target) {
  *target = BstrFromView(text);
  return *target == nullptr ? E_OUTOFMEMORY : S_OK;
}

// A string argument that may be left out (VT_EMPTY, VT_ERROR) or null.
bool OptionalText(const VARIANT& value, std::u16string* text) {
  text->clear();
  if (value.vt == VT_EMPTY || value.vt == VT_ERROR || value.vt == VT_NULL) return true;
  if (value.vt != VT_BSTR) return false;
  *text = BstrView(value.bstrVal);
  return true;
}

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

// A header of the answer as text, asked for its size first; empty when the server sent none or sent more than
// kMaxHeaderChars characters of it.
std::u16string QueryText(HINTERNET request, DWORD level) {
  DWORD bytes = 0;
  if (HttpQueryInfoW(request, level, nullptr, &bytes, nullptr) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      bytes > kMaxHeaderChars * sizeof(WCHAR)) {
    return std::u16string();
  }
  std::u16string text(bytes / sizeof(WCHAR) + 1, u'\0');
  bytes = static_cast<DWORD>(text.size() * sizeof(WCHAR));
  if (!HttpQueryInfoW(request, level, text.data(), &bytes, nullptr)) return std::u16string();
  text.resize(bytes / sizeof(WCHAR));
  return text;
}

// The body bytes of a send argument: a BSTR as UTF-8, a byte array as it is, a DOM document as its xml in UTF-8.
HRESULT BodyBytes(const VARIANT& body, std::string* bytes) {
  bytes->clear();
  if (body.vt == VT_EMPTY || body.vt == VT_ERROR || body.vt == VT_NULL) return S_OK;
  if (body.vt == VT_BSTR) {
    *bytes = Utf16ToUtf8(BstrView(body.bstrVal));
    return S_OK;
  }
  if (body.vt == (VT_ARRAY | VT_UI1)) {
    if (body.parray == nullptr) return S_OK;
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(body.parray, &data);
    if (FAILED(hr)) return hr;
    bytes->assign(static_cast<const char*>(data), body.parray->rgsabound[0].cElements);
    return SafeArrayUnaccessData(body.parray);
  }
  if ((body.vt == VT_DISPATCH || body.vt == VT_UNKNOWN) && body.punkVal != nullptr) {
    CComPtr<IXMLDOMDocument> document;
    if (FAILED(body.punkVal->QueryInterface(IID_IXMLDOMDocument, reinterpret_cast<void**>(&document)))) {
      return E_INVALIDARG;
    }
    CComBSTR xml;
    const HRESULT hr = document->get_xml(&xml.m_str);
    if (FAILED(hr)) return hr;
    *bytes = Utf16ToUtf8(BstrView(xml.m_str));
    return S_OK;
  }
  return E_INVALIDARG;
}

// The charset parameter of a Content-Type value, or empty.
std::string CharsetOf(std::u16string_view contentType) {
  const std::string type = Utf16ToUtf8(contentType);
  std::string lower(type.size(), '\0');
  for (size_t i = 0; i < type.size(); ++i)
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(type[i])));
  const size_t at = lower.find("charset=");
  if (at == std::string::npos) return std::string();
  std::string charset = type.substr(at + 8);
  charset = charset.substr(0, charset.find_first_of("; \t"));
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
    charset = charset.substr(1, charset.size() - 2);
  return charset;
}

// Decodes bytes of a named charset with iconv; false when the charset is unknown or the bytes do not fit it.
bool DecodeCharset(const std::string& charset, const std::string& bytes, std::u16string* text) {
  iconv_t converter = iconv_open("UTF-16LE", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(bytes.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outAt = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) return false;
  text->resize((out.size() - outLeft) / sizeof(WCHAR));
  std::memcpy(text->data(), out.data(), text->size() * sizeof(WCHAR));
  return true;
}

std::u16string DecodeBody(std::u16string_view contentType, const std::string& bytes) {
  const std::string charset = CharsetOf(contentType);
  std::u16string text;
  if (charset.empty() || !DecodeCharset(charset, bytes, &text)) {
    std::string_view utf8 = bytes;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    return Utf8ToUtf16(utf8);
  }
  if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);
  return text;
}

SAFEARRAY* ByteArray(const std::string& bytes) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (array == nullptr || bytes.empty()) return array;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) {
    SafeArrayDestroy(array);
    return nullptr;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  SafeArrayUnaccessData(array);
  return array;
}

// The version-free classes, which the table needs under class ids of their own.
// {F6D90F16-9C73-11D3-B32E-00C04F990BB4}
constexpr CLSID kClsidXmlHttp = {0xF6D90F16, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
// {ED8C108E-4349-11D2-91A4-00C04F7969E8}
constexpr CLSID kClsidXmlHttpRequest = {0xED8C108E, 0x4349, 0x11D2, {0x91, 0xA4, 0x00, 0xC0, 0x4F, 0x79, 0x69, 0xE8}};

// Every ProgID makes the same object: the layer has one HTTP engine, and the component uses each object from one
// thread.
const ComClassEntry kClasses[] = {
    {CLSID_XMLHTTP60, u"Msxml2.XMLHTTP.6.0", CreateXmlHttpRequest},
    {CLSID_XMLHTTP40, u"Msxml2.XMLHTTP.4.0", CreateXmlHttpRequest},
    {kClsidXmlHttp, u"Msxml2.XMLHTTP", CreateXmlHttpRequest},
    {kClsidXmlHttpRequest, u"Microsoft.XMLHTTP", CreateXmlHttpRequest},
    {CLSID_ServerXMLHTTP60, u"Msxml2.ServerXMLHTTP.6.0", CreateXmlHttpRequest},
};

// The classes enter the COM class table as the library loads.
const bool g_registered = (RegisterComClasses(kClasses, std::size(kClasses)), true);

}  // namespace

HRESULT XmlHttpRequestObject::open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) {
  const std::u16string_view verb = BstrView(method);
  const std::u16string_view target = BstrView(url);
  if (verb.empty() || target.empty() || HasLineBreak(verb)) return E_INVALIDARG;
  if (async.vt == VT_BOOL && async.boolVal != VARIANT_FALSE) return E_NOTIMPL;
  if (async.vt != VT_BOOL && async.vt != VT_EMPTY && async.vt != VT_ERROR) return E_INVALIDARG;
  std::u16string userName, secret;
  if (!OptionalText(user, &userName) || !OptionalText(password, &secret)) return E_INVALIDARG;
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = 1;
  const std::u16string text(target);
  if (!InternetCrackUrlW(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts)) return LastErrorResult();
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return HRESULT_FROM_WIN32(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  }
  abort();
  m_method = verb;
  m_url = text;
  m_user = userName;
  m_password = secret;
  Enter(kOpened);
  return S_OK;
}

HRESULT XmlHttpRequestObject::setRequestHeader(BSTR header, BSTR value) {
  if (m_state != kOpened) return E_UNEXPECTED;
  const std::u16string_view name = BstrView(header);
  const std::u16string_view content = BstrView(value);
  if (name.empty() || HasLineBreak(name) || HasLineBreak(content) || name.find(u':') != std::u16string_view::npos) {
    return E_INVALIDARG;
  }
  m_requestHeaders.emplace_back(name, content);
  return S_OK;
}

HRESULT XmlHttpRequestObject::getResponseHeader(BSTR header, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  if (m_state != kCompleted) return E_UNEXPECTED;
  const std::u16string_view name = BstrView(header);
  if (name.empty()) return E_INVALIDARG;
  std::u16string joined;
  bool found = false;
  for (size_t at = 0; at < m_responseHeaders.size();) {
    const size_t end = m_responseHeaders.find(u"\r\n", at);
    const std::u16string_view line = std::u16string_view(m_responseHeaders).substr(at, end - at);
    at = end == std::u16string::npos ? m_responseHeaders.size() : end + 2;
    const size_t colon = line.find(u':');
    if (colon != name.size() || _wcsnicmp(line.data(), name.data(), name.size()) != 0) continue;
    std::u16string_view content = line.substr(colon + 1);
    while (!content.empty() && (content.front() == u' ' || content.front() == u'\t')) content.remove_prefix(1);
    if (found) joined += u", ";
    joined += content;
    found = true;
  }
  if (!found) return S_FALSE;
  return HandOut(joined, value);
}

HRESULT XmlHttpRequestObject::getAllResponseHeaders(BSTR* headers) {
  if (headers == nullptr) return E_POINTER;
  *headers = nullptr;
  if (m_state != kCompleted) return E_UNEXPECTED;
  return HandOut(m_responseHeaders, headers);
}

HRESULT XmlHttpRequestObject::send(VARIANT body) {
  if (m_state != kOpened) return E_UNEXPECTED;
  std::string bytes;
  HRESULT hr = BodyBytes(body, &bytes);
  if (FAILED(hr)) return hr;
  hr = Exchange(bytes);
  if (FAILED(hr)) return hr;
  Enter(kCompleted);
  return S_OK;
}

HRESULT XmlHttpRequestObject::Exchange(const std::string& bytes) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = 1;
  parts.dwUrlPathLength = 1;
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(m_url.c_str(), static_cast<DWORD>(m_url.size()), 0, &parts)) return LastErrorResult();
  const std::u16string host(parts.lpszHostName, parts.dwHostNameLength);
  std::u16string path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = u"/";

  const InternetHandle session(InternetOpenW(u"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return LastErrorResult();
  const InternetHandle connection(
      InternetConnectW(session.get(), host.c_str(), parts.nPort, m_user.empty() ? nullptr : m_user.c_str(),
                       m_password.empty() ? nullptr : m_password.c_str(), INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return LastErrorResult();
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  const InternetHandle request(
      HttpOpenRequestW(connection.get(), m_method.c_str(), path.c_str(), nullptr, nullptr, nullptr, flags, 0));
  if (!request) return LastErrorResult();
  std::u16string headerText;
  for (const auto& [name, content] : m_requestHeaders) headerText += name + u": " + content + u"\r\n";
  if (!HttpSendRequestW(request.get(), headerText.empty() ? nullptr : headerText.c_str(),
                        static_cast<DWORD>(headerText.size()), const_cast<char*>(bytes.data()),
                        static_cast<DWORD>(bytes.size()))) {
    return LastErrorResult();
  }

  std::string received;
  char chunk[kReadChunkBytes];
  for (;;) {
    DWORD read = 0;
    if (!InternetReadFile(request.get(), chunk, sizeof(chunk), &read)) return LastErrorResult();
    if (read == 0) break;
    if (received.size() + read > kMaxXmlHttpResponseBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    received.append(chunk, read);
  }

  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoW(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return LastErrorResult();
  }
  m_status = static_cast<LONG>(status);
  m_statusText = QueryText(request.get(), HTTP_QUERY_STATUS_TEXT);
  m_contentType = QueryText(request.get(), HTTP_QUERY_CONTENT_TYPE);
  const std::u16string raw = QueryText(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF);
  const size_t firstLine = raw.find(u"\r\n");
  m_responseHeaders = firstLine == std::u16string::npos ? std::u16string() : raw.substr(firstLine + 2);
  while (m_responseHeaders.size() >= 4 && m_responseHeaders.ends_with(u"\r\n\r\n"))
    m_responseHeaders.resize(m_responseHeaders.size() - 2);
  m_responseBody = std::move(received);
  return S_OK;
}

HRESULT XmlHttpRequestObject::abort() {
  m_state = kUninitialized;
  m_requestHeaders.clear();
  m_status = 0;
  m_statusText.clear();
  m_responseHeaders.clear();
  m_contentType.clear();
  m_responseBody.clear();
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_status(LONG* status) {
  if (status == nullptr) return E_POINTER;
  if (m_state != kCompleted) return E_UNEXPECTED;
  *status = m_status;
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_statusText(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  if (m_state != kCompleted) return E_UNEXPECTED;
  return HandOut(m_statusText, text);
}

HRESULT XmlHttpRequestObject::get_responseXML(IDispatch** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  if (m_state != kCompleted) return E_UNEXPECTED;
  CComPtr<IXMLDOMDocument> loaded;
  HRESULT hr = CreateDomDocument(XmlLibraryVersion::V60, IID_IXMLDOMDocument, reinterpret_cast<void**>(&loaded));
  if (FAILED(hr)) return hr;
  CComVariant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = ByteArray(m_responseBody);
  if (bytes.parray == nullptr) {
    bytes.vt = VT_EMPTY;
    return E_OUTOFMEMORY;
  }
  VARIANT_BOOL successful = VARIANT_FALSE;
  hr = loaded->load(bytes, &successful);
  if (FAILED(hr)) return hr;
  return loaded->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(document));
}

HRESULT XmlHttpRequestObject::get_responseText(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  if (m_state != kCompleted) return E_UNEXPECTED;
  return HandOut(DecodeBody(m_contentType, m_responseBody), text);
}

HRESULT XmlHttpRequestObject::get_responseBody(VARIANT* body) {
  if (body == nullptr) return E_POINTER;
  VariantInit(body);
  if (m_state != kCompleted) return E_UNEXPECTED;
  SAFEARRAY* array = ByteArray(m_responseBody);
  if (array == nullptr) return E_OUTOFMEMORY;
  body->vt = VT_ARRAY | VT_UI1;
  body->parray = array;
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_responseStream(VARIANT* body) {
  if (body == nullptr) return E_POINTER;
  VariantInit(body);
  if (m_state != kCompleted) return E_UNEXPECTED;
  IStream* stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(m_responseBody.data()), static_cast<UINT>(m_responseBody.size()));
  if (stream == nullptr) return E_OUTOFMEMORY;
  body->vt = VT_UNKNOWN;
  body->punkVal = stream;
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_readyState(LONG* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_state;
  return S_OK;
}

HRESULT XmlHttpRequestObject::put_onreadystatechange(IDispatch* handler) {
  m_handler = handler;
  return S_OK;
}

void XmlHttpRequestObject::Enter(LONG state) {
  m_state = state;
  if (!m_handler) return;
  DISPPARAMS none{};
  m_handler->Invoke(DISPID_VALUE, GUID{}, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

HRESULT CreateXmlHttpRequest(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  XmlHttpRequestObject* request = new (std::nothrow) XmlHttpRequestObject();
  if (request == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = request->QueryInterface(iid, object);
  request->Release();
  return hr;
}
