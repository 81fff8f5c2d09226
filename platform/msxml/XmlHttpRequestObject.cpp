#include "platform/msxml/XmlHttpRequestObject.h"

#include <iconv.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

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

enum : LONG { kUninitialized = 0, kOpened = 1 };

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

// Room for what a seekable stream holds from its position on, so a large body is read without growing step by step
// (a stream that cannot tell, or claims more than the cap, is read as it comes).
void ReserveRest(ISequentialStream* stream, std::string* bytes) {
  CComQIPtr<IStream> seekable(stream);
  if (!seekable) return;
  STATSTG facts{};
  ULARGE_INTEGER position{};
  if (FAILED(seekable->Stat(&facts, STATFLAG_NONAME)) ||
      FAILED(seekable->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &position))) {
    return;
  }
  const ULONGLONG size = facts.cbSize.QuadPart;
  if (size > position.QuadPart && size - position.QuadPart <= kMaxXmlHttpStreamBodyBytes) {
    bytes->reserve(static_cast<size_t>(size - position.QuadPart));
  }
}

// The bytes of a stream from its position to its end; a stream longer than kMaxXmlHttpStreamBodyBytes fails.
HRESULT StreamBytes(ISequentialStream* stream, std::string* bytes) {
  constexpr ULONG kChunkBytes = 64u * 1024u;
  ReserveRest(stream, bytes);
  auto chunk = std::make_unique<char[]>(kChunkBytes);
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(chunk.get(), kChunkBytes, &read);
    if (FAILED(hr)) return hr;
    if (read == 0) return S_OK;
    if (bytes->size() + read > kMaxXmlHttpStreamBodyBytes) return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    bytes->append(chunk.get(), read);
  }
}

// The body bytes of a send argument: a BSTR as UTF-8, a byte array as it is, a DOM document as its xml in UTF-8,
// a stream as it reads.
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
      CComQIPtr<ISequentialStream> stream(body.punkVal);
      return stream ? StreamBytes(stream, bytes) : E_INVALIDARG;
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
  m_async = async.vt == VT_BOOL && async.boolVal != VARIANT_FALSE;
  m_outgoing.method = verb;
  m_outgoing.url = text;
  m_outgoing.user = userName;
  m_outgoing.password = secret;
  Enter(kOpened);
  return S_OK;
}

HRESULT XmlHttpRequestObject::setRequestHeader(BSTR header, BSTR value) {
  if (State() != kOpened) return E_UNEXPECTED;
  const std::u16string_view name = BstrView(header);
  const std::u16string_view content = BstrView(value);
  if (name.empty() || HasLineBreak(name) || HasLineBreak(content) || name.find(u':') != std::u16string_view::npos) {
    return E_INVALIDARG;
  }
  m_outgoing.headers.emplace_back(name, content);
  return S_OK;
}

HRESULT XmlHttpRequestObject::getResponseHeader(BSTR header, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  if (answer == nullptr) return hr;
  const std::u16string_view name = BstrView(header);
  if (name.empty()) return E_INVALIDARG;
  const std::u16string_view lines = answer->headers;
  std::u16string joined;
  bool found = false;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find(u"\r\n", at);
    const std::u16string_view line = lines.substr(at, end - at);
    at = end == std::u16string_view::npos ? lines.size() : end + 2;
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
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  return answer == nullptr ? hr : HandOut(answer->headers, headers);
}

HRESULT XmlHttpRequestObject::send(VARIANT body) {
  if (State() != kOpened) return E_UNEXPECTED;
  XmlHttpOutgoing outgoing = m_outgoing;
  HRESULT hr = BodyBytes(body, &outgoing.body);
  if (FAILED(hr)) return hr;
  auto exchange = std::make_shared<XmlHttpExchange>(std::move(outgoing));
  if (!m_async) {
    exchange->Run();
    if (FAILED(exchange->Result())) return exchange->Result();
    m_exchange = std::move(exchange);
  } else {
    try {
      m_worker = std::thread([exchange] { exchange->Run(); });
    } catch (const std::system_error&) {
      return E_OUTOFMEMORY;
    }
    m_exchange = std::move(exchange);
  }
  Notify(State());
  return S_OK;
}

HRESULT XmlHttpRequestObject::abort() {
  Stop();
  m_state = kUninitialized;
  m_heard = kUninitialized;
  m_outgoing.headers.clear();
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_status(LONG* status) {
  if (status == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  if (answer == nullptr) return hr;
  *status = answer->status;
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_statusText(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  return answer == nullptr ? hr : HandOut(answer->statusText, text);
}

HRESULT XmlHttpRequestObject::get_responseXML(IDispatch** document) {
  if (document == nullptr) return E_POINTER;
  *document = nullptr;
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  if (answer == nullptr) return hr;
  CComPtr<IXMLDOMDocument> loaded;
  hr = CreateDomDocument(XmlLibraryVersion::V60, IID_IXMLDOMDocument, reinterpret_cast<void**>(&loaded));
  if (FAILED(hr)) return hr;
  CComVariant bytes;
  bytes.vt = VT_ARRAY | VT_UI1;
  bytes.parray = ByteArray(answer->body);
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
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  return answer == nullptr ? hr : HandOut(DecodeBody(answer->contentType, answer->body), text);
}

HRESULT XmlHttpRequestObject::get_responseBody(VARIANT* body) {
  if (body == nullptr) return E_POINTER;
  VariantInit(body);
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  if (answer == nullptr) return hr;
  SAFEARRAY* array = ByteArray(answer->body);
  if (array == nullptr) return E_OUTOFMEMORY;
  body->vt = VT_ARRAY | VT_UI1;
  body->parray = array;
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_responseStream(VARIANT* body) {
  if (body == nullptr) return E_POINTER;
  VariantInit(body);
  HRESULT hr = S_OK;
  const XmlHttpAnswer* answer = Finished(&hr);
  if (answer == nullptr) return hr;
  IStream* stream =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(answer->body.data()), static_cast<UINT>(answer->body.size()));
  if (stream == nullptr) return E_OUTOFMEMORY;
  body->vt = VT_UNKNOWN;
  body->punkVal = stream;
  return S_OK;
}

HRESULT XmlHttpRequestObject::get_readyState(LONG* state) {
  if (state == nullptr) return E_POINTER;
  *state = State();
  Notify(*state);
  return S_OK;
}

HRESULT XmlHttpRequestObject::put_onreadystatechange(IDispatch* handler) {
  m_handler = handler;
  return S_OK;
}

XmlHttpRequestObject::~XmlHttpRequestObject() { Stop(); }

void XmlHttpRequestObject::Enter(LONG state) {
  m_state = state;
  Notify(state);
}

void XmlHttpRequestObject::Notify(LONG state) {
  if (state == m_heard) return;
  m_heard = state;
  if (!m_handler) return;
  // The handler may drop itself or the object's last other reference, so both are held through the call.
  const CComPtr<IDispatch> handler = m_handler;
  DISPPARAMS none{};
  handler->Invoke(DISPID_VALUE, GUID{}, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

LONG XmlHttpRequestObject::State() const { return m_exchange ? m_exchange->Progress() : m_state; }

const XmlHttpAnswer* XmlHttpRequestObject::Finished(HRESULT* hr) const {
  if (!m_exchange) {
    *hr = E_UNEXPECTED;
    return nullptr;
  }
  if (m_exchange->Progress() != XmlHttpExchange::kDone) {
    *hr = E_PENDING;
    return nullptr;
  }
  *hr = m_exchange->Result();
  return FAILED(*hr) ? nullptr : &m_exchange->Answer();
}

void XmlHttpRequestObject::Stop() {
  if (m_exchange) m_exchange->Cancel();
  if (m_worker.joinable()) m_worker.join();
  m_exchange.reset();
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
