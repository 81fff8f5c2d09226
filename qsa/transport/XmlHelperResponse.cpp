#include "qsa/transport/XmlHelperResponse.h"

#include "platform/mfc/CString.h"
#include "qsa/base/XmlTextRepair.h"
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
  const HRESULT hr =
      document->loadXML(CComBSTR(std::u16string_view(text.GetString(), text.GetLength())), &loaded);
  return SUCCEEDED(hr) && loaded != VARIANT_FALSE;
}

// The answer text as a document: as it stands, else with its bare ampersands escaped. The repaired text stays
// wide text handed to the parser whole, so no character is lost to a code page and a NUL is not a premature end.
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
  if (!LoadText(scratch, text)) {
    EscapeAmpersandsForXml(text);
    if (!LoadText(scratch, text)) XML_THROW(E_FAIL);
  }
  *document = scratch.Detach();
}

}  // namespace

void ReadXmlHttpResponse(IXMLHTTPRequest* request, IXMLDOMDocument** document, int parsedLevel, int unparsedLevel) {
  if (request == nullptr || document == nullptr) XML_THROW(E_POINTER);
  const ParsedAnswer answer = ReadParsedAnswer(request);
  const int level = answer.parsed ? parsedLevel : unparsedLevel;
  if (g_pBasicLog != nullptr && g_pBasicLog->IsLevelEnabled(level)) LogAnswer(request, answer, level);
  if (answer.parsed) {
    answer.document.CopyTo(document);
    return;
  }
  LoadAnswerText(request, answer, document);
}
