#include "qsa/transport/XmlHelperLog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/mfc/CException.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa/transport/XmlHelperError.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa/transport/XmlHelperText.h"
#include "qsa_helper/BasicLogScopeLog.h"
#include "qsa_helper/LogRedaction.h"

const WCHAR kXmlLogIndentUnit[] = u"    ";

namespace {

// The indent text of one level never passes its buffer; the units stop once they pass kIndentUnitsChars.
constexpr int kIndentBufferChars = 4095;
constexpr int kIndentUnitsChars = 4000;

// A log line ends at its first NUL; an embedded NUL is shown as "\0" so the rest of the text is not lost.
CString Loggable(const CString& text) {
  CString shown = RedactSecrets(text);
  const std::u16string_view chars(shown.GetString(), static_cast<size_t>(shown.GetLength()));
  if (chars.find(u'\0') == std::u16string_view::npos) return shown;
  std::u16string visible;
  visible.reserve(chars.size() + 8);
  for (const char16_t ch : chars) {
    if (ch == u'\0') {
      visible += u"\\0";
    } else {
      visible.push_back(ch);
    }
  }
  return CString(visible);
}

// "<kind>[File: <file>, Line: <line>]\n<text>"; the component's own texts of fixed words need no redaction.
void WritePieces(C_BasicLog_Log* log, int level, LPCWSTR kind, LPCWSTR file, int line, const CString& text,
                 bool redact = true) {
  if (log == nullptr || !log->IsLevelEnabled(level)) return;
  CString block;
  block.Format(u"%s[File: %s, Line: %d]\n", kind, file, line);
  block += redact ? Loggable(text) : text;
  if (block.GetLength() <= kLogWritePieceChars) {
    LogPrintf(log, level, u"%s", block);
    return;
  }
  for (int start = 0; start < block.GetLength(); start += kLogWritePieceChars) {
    LogPrintf(log, level, u"%s", block.Mid(start, kLogWritePieceChars));
  }
}

CString IndentText(LPCWSTR unit, int depth) {
  const CString piece(unit != nullptr ? unit : u"");
  CString text(u"\n");
  for (int appended = 0; appended < depth && appended * piece.GetLength() <= kIndentUnitsChars; ++appended) {
    text += piece;
  }
  return text.Left(kIndentBufferChars);
}

CComPtr<IXMLDOMText> NewText(IXMLDOMDocument* document, const CString& text) {
  CComPtr<IXMLDOMText> node;
  XML_CHECK(document->createTextNode(CComBSTR(std::u16string_view(text.GetString(), text.GetLength())), &node));
  return node;
}

// Each line of the text (split at LF, a CR kept, no empty line after a final LF), longer ones in several pieces.
void WriteLines(C_BasicLog_Log* log, int level, const CString& text) {
  int start = 0;
  while (start < text.GetLength()) {
    int end = text.Find(u'\n', start);
    if (end < 0) end = text.GetLength();
    const CString line = text.Mid(start, end - start);
    int at = 0;
    do {
      LogPrintf(log, level, u"%s", line.Mid(at, kXmlLogLineChars));
      at += kXmlLogLineChars;
    } while (at < line.GetLength());
    start = end + 1;
  }
}

template <class Getter>
LONG ReadNumber(Getter getter, LONG fallback, HRESULT* hr) {
  LONG value = fallback;
  *hr = getter(&value);
  if (FAILED(*hr)) value = fallback;
  return value;
}

template <class Getter>
CString ReadText(Getter getter, HRESULT* hr) {
  CComBSTR text;
  *hr = getter(&text);
  return FAILED(*hr) ? CString() : BstrToCString(text);
}

}  // namespace

void XmlIndentNode(IXMLDOMElement* element, LPCWSTR unit, int& depth) {
  if (element == nullptr) XML_THROW(E_POINTER);
  const int level = depth;
  CComPtr<IXMLDOMNodeList> children;
  XML_CHECK(element->get_childNodes(&children));
  // The children are taken first: indenting one inserts text in front of it.
  std::vector<CComPtr<IXMLDOMNode>> taken;
  for (;;) {
    CComPtr<IXMLDOMNode> child;
    XML_CHECK(children->nextNode(&child));
    if (!child) break;
    taken.push_back(child);
  }
  bool hasElements = false;
  for (const CComPtr<IXMLDOMNode>& child : taken) {
    ++depth;
    CComQIPtr<IXMLDOMElement> childElement(child);
    if (childElement) {
      XmlIndentNode(childElement, unit, depth);
      hasElements = true;
    }
    --depth;
  }
  const CString indent = IndentText(unit, level);
  CComPtr<IXMLDOMDocument> document;
  XML_CHECK(element->get_ownerDocument(&document));
  CComPtr<IXMLDOMNode> parent;
  XML_CHECK(element->get_parentNode(&parent));
  CComQIPtr<IXMLDOMElement> parentElement(parent);
  if (parentElement) {
    CComPtr<IXMLDOMNode> inserted;
    XML_CHECK(parentElement->insertBefore(NewText(document, indent), CComVariant(static_cast<IUnknown*>(element)),
                                          &inserted));
  }
  if (hasElements) {
    CComPtr<IXMLDOMNode> appended;
    XML_CHECK(element->appendChild(NewText(document, indent), &appended));
  }
}

void XmlIndentDocument(IXMLDOMDocument* document, LPCWSTR unit) {
  if (document == nullptr) XML_THROW(E_POINTER);
  CComPtr<IXMLDOMElement> root;
  XML_CHECK(document->get_documentElement(&root));
  if (!root) return;
  int depth = 0;
  XmlIndentNode(root, unit, depth);
}

void LogXmlDocument(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMDocument* document, LPCWSTR unit) {
  if (log == nullptr || !log->IsLevelEnabled(level)) return;
  CComPtr<IXMLDOMDocument> copy;
  XML_CHECK(CreateXmlDomDocument(copy));
  XmlPrepareDocument(copy, nullptr);
  const HRESULT copied = document != nullptr ? document->save(CComVariant(static_cast<IDispatch*>(copy.p))) : E_POINTER;
  C_BasicLog_ScopeLog scope(level, log, u"%s", title);
  if (FAILED(copied)) {
    LogPrintf(log, level, u"NO VALID CONTENT !");
    return;
  }
  XmlIndentDocument(copy, unit);
  CComBSTR xml;
  XML_CHECK(copy->get_xml(&xml));
  WriteLines(log, level, Loggable(BstrToCString(xml)));
}

void LogXmlParseError(C_BasicLog_Log* log, int level, LPCWSTR title, IXMLDOMParseError* error) {
  if (error == nullptr) return;
  C_BasicLog_ScopeLog scope(level, log, u"%s", title);
  HRESULT hr = S_OK;
  const CString url = ReadText([&](BSTR* out) { return error->get_url(out); }, &hr);
  LogPrintf(log, level, u"URL:               %s (hres=0x%08lx)", Loggable(url), hr);
  const LONG code = ReadNumber([&](LONG* out) { return error->get_errorCode(out); }, -1, &hr);
  LogPrintf(log, level, u"Error code:        0x%08lx (hres=0x%08lx)", code, hr);
  const CString reason = ReadText([&](BSTR* out) { return error->get_reason(out); }, &hr);
  LogPrintf(log, level, u"Reason:            %s (hres=0x%08lx)", Loggable(reason), hr);
  const LONG filepos = ReadNumber([&](LONG* out) { return error->get_filepos(out); }, -1, &hr);
  LogPrintf(log, level, u"Stream position:   %ld (hres=0x%08lx)", filepos, hr);
  const LONG line = ReadNumber([&](LONG* out) { return error->get_line(out); }, -1, &hr);
  LogPrintf(log, level, u"Error line:        %ld (hres=0x%08lx)", line, hr);
  const LONG linepos = ReadNumber([&](LONG* out) { return error->get_linepos(out); }, -1, &hr);
  LogPrintf(log, level, u"Error pos in line: %ld (hres=0x%08lx)", linepos, hr);
  const CString source = ReadText([&](BSTR* out) { return error->get_srcText(out); }, &hr);
  LogPrintf(log, level, u"Text of line:      %s (hres=0x%08lx)", Loggable(source), hr);
}

CString XmlParseErrorText(IXMLDOMDocument* document) {
  CString text;
  if (document == nullptr) return text;
  try {
    CComPtr<IXMLDOMParseError> error;
    if (FAILED(document->get_parseError(&error)) || !error) return text;
    HRESULT hr = S_OK;
    const CString reason = ReadText([&](BSTR* out) { return error->get_reason(out); }, &hr);
    const LONG code = ReadNumber([&](LONG* out) { return error->get_errorCode(out); }, 0, &hr);
    const LONG line = ReadNumber([&](LONG* out) { return error->get_line(out); }, 0, &hr);
    const LONG linepos = ReadNumber([&](LONG* out) { return error->get_linepos(out); }, 0, &hr);
    const CString source = ReadText([&](BSTR* out) { return error->get_srcText(out); }, &hr);
    text.Format(u"%s\n\tCode = 0x%x\n\tSource = Line : %ld; Char : %ld\nText: \n%s", reason, code, line, linepos,
                source);
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
  }
  return text;
}

void LogWriteBlock(C_BasicLog_Log* log, LPCWSTR file, int line, const CString& text) {
  WritePieces(log, LOG_DEBUG, u"LOG_WRITE", file, line, text);
}

void LogWriteOwnBlock(C_BasicLog_Log* log, LPCWSTR file, int line, const CString& text) {
  WritePieces(log, LOG_DEBUG, u"LOG_WRITE", file, line, text, false);
}

void LogWriteErrorBlock(C_BasicLog_Log* log, LPCWSTR file, int line, const CString& text) {
  WritePieces(log, LOG_ERR, u"LOG_WRITE_ERROR_2", file, line, text);
}
