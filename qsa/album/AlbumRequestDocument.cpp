/*
 * Builds one album request as a DOM tree. BuildAlbumRequest creates the document, Begin sets the
 * root and `request`, the caller's body hangs its elements below them through Add and its
 * variants, and End closes the layout. Begin has to come first, because it stores the layout and
 * the two elements that the later calls work on. Exceptions raised on the way end in
 * BuildAlbumRequest, so its callers see only an HRESULT.
 */
#include "qsa/album/AlbumRequestDocument.h"

#include <new>

#include "platform/mfc/CException.h"
#include "qsa/transport/XmlHelper.h"
#include "qsa_helper/BasicLogLevel.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

constexpr WCHAR kRootName[] = u"zem";
constexpr WCHAR kParseErrorTitle[] = u"Parsing error information";

}  // namespace

void CRkAlbumRequestDocument::Begin(const TAlbumRequestKind& kind, ERequestLayout layout) {
  m_layout = layout;
  XmlPrepareDocument(m_document, nullptr);
  CString doctype;
  // For kRequestLogout this gives `zem SYSTEM "access/request_logout_1_0.dtd"`; the name in front
  // must equal the root element's.
  doctype.Format(u"%s SYSTEM \"%s\"", kRootName, kind.dtd);
  // Drops a root left by an earlier Begin before the pointer's address is handed out to be
  // overwritten.
  m_root.Release();
  XmlNewDocumentWithDoctype(m_document, kRootName, &m_root, u"UTF-8", doctype.GetString());
  m_request = Add(m_root, u"request", kIndentRequest);
  SetAttribute(m_request, u"id", AlbumIdText(kind.id));
  SetAttribute(m_request, u"version", kind.version);
}

void CRkAlbumRequestDocument::End() {
  if (m_layout == ERequestLayout::kIndented) XmlAppendText(m_document, u"\n", m_root);
}

CComPtr<IXMLDOMElement> CRkAlbumRequestDocument::Add(IXMLDOMElement* parent, LPCWSTR name, LPCWSTR indent) {
  CComPtr<IXMLDOMElement> element;
  // Indent text needs both a given indent and the indented layout, so one body serves both
  // layouts.
  if (indent != nullptr && m_layout == ERequestLayout::kIndented) {
    XmlAddElement(parent, name, &element, true, indent);
  } else {
    XmlAddElementNoIndent(parent, name, &element, true);
  }
  return element;
}

CComPtr<IXMLDOMElement> CRkAlbumRequestDocument::AddText(IXMLDOMElement* parent, LPCWSTR name, const CString& text,
                                                         LPCWSTR indent) {
  CComPtr<IXMLDOMElement> element = Add(parent, name, indent);
  XmlSetText(element, text.GetString());
  return element;
}

CComPtr<IXMLDOMElement> CRkAlbumRequestDocument::AddId(IXMLDOMElement* parent, LPCWSTR name, DWORD id,
                                                       LPCWSTR indent) {
  CComPtr<IXMLDOMElement> element = Add(parent, name, indent);
  SetAttribute(element, u"id", AlbumIdText(id));
  return element;
}

void CRkAlbumRequestDocument::SetAttribute(IXMLDOMElement* element, LPCWSTR name, const CString& value) {
  XmlSetAttribute(element, name, value.GetString());
}

void CRkAlbumRequestDocument::Close(IXMLDOMElement* parent, LPCWSTR indent) {
  if (m_layout == ERequestLayout::kIndented) XmlAppendText(m_document, indent, parent);
}

HRESULT BuildAlbumRequest(IXMLDOMDocument** document, const TAlbumRequestKind& kind, const AlbumRequestBody& body,
                          ERequestLayout layout) {
  if (document == nullptr) return E_FAIL;
  *document = nullptr;
  CComPtr<IXMLDOMDocument> made;
  const HRESULT created = CreateXmlDomDocument(made);
  // A success code without a document becomes E_FAIL, so success always comes with a document.
  if (FAILED(created) || !made) return FAILED(created) ? created : E_FAIL;
  HRESULT result = S_OK;
  try {
    CRkAlbumRequestDocument request(made);
    request.Begin(kind, layout);
    result = body(request);
    if (SUCCEEDED(result)) request.End();
  } catch (CException* raised) {
    // An MFC exception caught by pointer belongs to the handler, which has to delete it.
    raised->Delete();
    result = E_FAIL;
  } catch (const std::bad_alloc&) {
    result = E_FAIL;
  }
  // Logging comes before Detach, which empties `made` and leaves the caller to release the
  // document, after a failed build too.
  if (FAILED(result)) LogAlbumParseError(made);
  *document = made.Detach();
  return result;
}

CString AlbumIdText(DWORD id) {
  CString text;
  // Widening first keeps large ids positive: 4294967295 is written as such, not as -1.
  text.Format(u"%I64d", static_cast<INT64>(id));
  return text;
}

void LogAlbumParseError(IXMLDOMDocument* document) {
  if (document == nullptr) return;
  CComPtr<IXMLDOMParseError> error;
  if (FAILED(document->get_parseError(&error))) return;
  LogXmlParseError(g_pBasicLog, LOG_DEBUG, kParseErrorTitle, error);
}
