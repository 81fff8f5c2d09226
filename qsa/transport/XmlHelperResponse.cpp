#include "qsa/transport/XmlHelperResponse.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/mfc/CString.h"
#include "qsa/base/XmlTextRepair.h"
#include "qsa/transport/HttpExchange.h"
#include "qsa/transport/XmlHelperError.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa/transport/XmlHelperText.h"
#include "qsa_helper/BasicLogScopeLog.h"
#include "qsa_helper/LogRedaction.h"

namespace {

// What the answer gave as a document.
struct ParsedAnswer {
  HRESULT responseXmlResult = E_FAIL;
  CComPtr<IXMLDOMDocument> document;
  CComPtr<IXMLDOMParseError> parseError;
  bool parsed = false;
};

ParsedAnswer ReadParsedAnswer(IXMLHTTPRequest* request) {
  ParsedAnswer answer;
  CComPtr<IDispatch> responseXml;
  answer.responseXmlResult = request->get_responseXML(&responseXml);
  if (SUCCEEDED(answer.responseXmlResult) && responseXml) answer.document = CComQIPtr<IXMLDOMDocument>(responseXml);
  if (!answer.document) return answer;
  XmlPrepareDocument(answer.document, nullptr);
  HRESULT codeResult = E_FAIL;
  if (SUCCEEDED(answer.document->get_parseError(&answer.parseError)) && answer.parseError) {
    LONG code = 0;
    codeResult = answer.parseError->get_errorCode(&code);
  }
  CComPtr<IXMLDOMElement> root;
  XML_CHECK(answer.document->get_documentElement(&root));
  answer.parsed = codeResult == S_FALSE && root;
  return answer;
}

void LogAnswer(IXMLHTTPRequest* request, const ParsedAnswer& answer, int level) {
  C_BasicLog_ScopeLog scope(level, g_pBasicLog, u"HTTP-RESPONSE retrieved");
  LogPrintf(g_pBasicLog, level, u"OVERALL RESULT: %s", answer.parsed ? u"OK" : u"FAILED");
  LONG status = -1;
  HRESULT hr = request->get_status(&status);
  if (FAILED(hr)) status = -1;
  LogPrintf(g_pBasicLog, level, u"HTTP Status=%ld (hres=0x%08lx)", status, hr);
  if (status == kHttpStatusNameNotResolved) {
    LogPrintf(g_pBasicLog, level,
              u"The Sever name or address could not be resolved.\nOften times caused by a Personal Firewall blocking "
              u"the Agent");
  }
  CComBSTR statusText;
  hr = request->get_statusText(&statusText);
  LogPrintf(g_pBasicLog, level, u"HTTP StatusText=%s (hres=0x%08lx)", RedactSecrets(BstrToCString(statusText)), hr);
  {
    CComBSTR headers;
    hr = request->getAllResponseHeaders(&headers);
    C_BasicLog_ScopeLog headerScope(level, g_pBasicLog, u"HTTP Header Content: (hres=0x%08lx)", hr);
    LogPrintf(g_pBasicLog, level, u"%s", RedactSecrets(BstrToCString(headers)));
  }
  if (answer.document) {
    CString title;
    title.Format(u"LOG_WRITE_XML[File: %s Line: %d]\n", kXmlHelperSource, __LINE__);
    LogXmlDocument(g_pBasicLog, LOG_DEBUG, title, answer.document, kXmlLogIndentUnit);
  }
  LogXmlParseError(g_pBasicLog, level, u"Parsing error information", answer.parseError);
}

bool LoadText(IXMLDOMDocument* document, const CString& text) {
  VARIANT_BOOL loaded = VARIANT_FALSE;
  const HRESULT hr = document->loadXML(CComBSTR(std::u16string_view(text.GetString(), text.GetLength())), &loaded);
  return SUCCEEDED(hr) && loaded != VARIANT_FALSE;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the well-formed reference at the start of text ("&amp;", "&#38;", "&#x26;", ...), else 0.
size_t ReferenceLength(std::string_view text) {
  for (std::string_view name : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
    if (text.substr(0, name.size()) == name) return name.size();
  }
  if (text.size() < 4 || text[1] != '#') return 0;
  const bool hex = text[2] == 'x';
  size_t end = hex ? 3 : 2;
  const size_t digits = end;
  while (end < text.size() && (hex ? IsHexDigit(text[end]) : (text[end] >= '0' && text[end] <= '9'))) ++end;
  return end > digits && end < text.size() && text[end] == ';' ? end + 1 : 0;
}

// Every '&' that begins no well-formed reference becomes "&#38;"; the other bytes stay as they are, so the text
// keeps the encoding it declares.
std::string EscapeAmpersandBytes(std::string_view bytes) {
  std::string escaped;
  escaped.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '&' && ReferenceLength(bytes.substr(i)) == 0) {
      escaped += "&#38;";
    } else {
      escaped += bytes[i];
    }
  }
  return escaped;
}

// The raw body when it is an 8-bit text (no UTF-16 byte-order mark or NUL at its start) of at most
// kMaxResponseBodyBytes, the most any answer may hold; empty otherwise.
std::string EightBitBody(IXMLHTTPRequest* request) {
  CComVariant body;
  if (FAILED(request->get_responseBody(&body)) || body.vt != (VT_ARRAY | VT_UI1) || body.parray == nullptr ||
      body.parray->rgsabound[0].cElements > kMaxResponseBodyBytes) {
    return {};
  }
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(body.parray, &data))) return {};
  std::string bytes(static_cast<const char*>(data), body.parray->rgsabound[0].cElements);
  SafeArrayUnaccessData(body.parray);
  const std::string_view start(bytes.data(), std::min<size_t>(bytes.size(), 4));
  if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF" ||
      start.find('\0') != std::string_view::npos) {
    return {};
  }
  return bytes;
}

bool LoadBytes(IXMLDOMDocument* document, const std::string& bytes) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (array == nullptr) return false;
  CComVariant source;
  source.vt = VT_ARRAY | VT_UI1;
  source.parray = array;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return false;
  std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
  SafeArrayUnaccessData(array);
  VARIANT_BOOL loaded = VARIANT_FALSE;
  return SUCCEEDED(document->load(source, &loaded)) && loaded != VARIANT_FALSE;
}

// The repaired answer: the raw 8-bit body with its bare ampersands escaped, read in the encoding it declares; an
// answer without one (or in UTF-16) is repaired as wide text. Neither passes through a code page, so no character
// is lost and an embedded NUL is no premature end.
bool LoadRepaired(IXMLHTTPRequest* request, IXMLDOMDocument* document, CString text) {
  const std::string body = EightBitBody(request);
  if (!body.empty()) return LoadBytes(document, EscapeAmpersandBytes(body));
  EscapeAmpersandsForXml(text);
  return LoadText(document, text);
}

// The answer text as a document: as it stands, else repaired.
void LoadAnswerText(IXMLHTTPRequest* request, const ParsedAnswer& answer, IXMLDOMDocument** document) {
  CComPtr<IXMLDOMDocument> scratch;
  if (FAILED(CreateXmlDomDocument(scratch))) {
    XML_THROW(FAILED(answer.responseXmlResult) ? answer.responseXmlResult : E_FAIL);
  }
  XmlPrepareDocument(scratch, nullptr);
  CComBSTR body;
  XML_CHECK(request->get_responseText(&body));
  CString text = BstrToCString(body);
  text.Trim();
  LogWriteBlock(g_pBasicLog, kXmlHelperSource, __LINE__, text);
  if (text.IsEmpty()) XML_THROW(E_FAIL);
  if (!LoadText(scratch, text) && !LoadRepaired(request, scratch, text)) XML_THROW(E_FAIL);
  *document = scratch.Detach();
}

}  // namespace

void ReadXmlHttpResponse(IXMLHTTPRequest* request, IXMLDOMDocument** document, int parsedLevel, int unparsedLevel) {
  if (request == nullptr || document == nullptr) XML_THROW(E_POINTER);
  const ParsedAnswer answer = ReadParsedAnswer(request);
  const int level = answer.parsed ? parsedLevel : unparsedLevel;
  if (g_pBasicLog.IsLevelEnabled(level)) LogAnswer(request, answer, level);
  if (answer.parsed) {
    answer.document.CopyTo(document);
    return;
  }
  LoadAnswerText(request, answer, document);
}
