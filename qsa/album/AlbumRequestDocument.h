// One request document of the album service being built: the skeleton every request shares (root `zem` with its
// document type, one `request` element with the kind's number and version), its elements, and the layout text
// nodes that keep the sent text readable. The builders of the request kinds are written with it.
#pragma once

#include <functional>

#include "platform/com/ComPtr.h"
#include "platform/mfc/CString.h"
#include "platform/msxml/Msxml.h"
#include "platform/types/BaseTypes.h"

// One request kind: its number, its version text and the path of its document type, below an area folder.
struct TAlbumRequestKind {
  DWORD id;
  const WCHAR* version;
  const WCHAR* dtd;
};

// The layout text in front of an element below the root, below `request` and one level further down.
inline constexpr WCHAR kIndentRequest[] = u"\n\t";
inline constexpr WCHAR kIndentChild[] = u"\n\t\t";
inline constexpr WCHAR kIndentGrandchild[] = u"\n\t\t\t";

// Whether the document gets layout text at all.
enum class ERequestLayout { kIndented, kBare };

class CRkAlbumRequestDocument {
 public:
  explicit CRkAlbumRequestDocument(IXMLDOMDocument* document) : m_document(document) {}

  // Prepares the document and loads the kind's skeleton; raises the component exception on failure.
  void Begin(const TAlbumRequestKind& kind, ERequestLayout layout);
  // The line feed after `request` inside the root, for indented documents.
  void End();

  IXMLDOMElement* Request() const { return m_request; }
  // A new element appended to parent, after the indent text when one is given.
  CComPtr<IXMLDOMElement> Add(IXMLDOMElement* parent, LPCWSTR name, LPCWSTR indent);
  // The same with a text.
  CComPtr<IXMLDOMElement> AddText(IXMLDOMElement* parent, LPCWSTR name, const CString& text, LPCWSTR indent);
  // The same with an `id` attribute holding a service id.
  CComPtr<IXMLDOMElement> AddId(IXMLDOMElement* parent, LPCWSTR name, DWORD id, LPCWSTR indent);
  void SetAttribute(IXMLDOMElement* element, LPCWSTR name, const CString& value);
  // The closing layout text after the last indented child of parent.
  void Close(IXMLDOMElement* parent, LPCWSTR indent);
  // Close of `request`.
  void CloseRequest() { Close(m_request, kIndentRequest); }

 private:
  ERequestLayout m_layout = ERequestLayout::kIndented;
  IXMLDOMDocument* m_document;
  CComPtr<IXMLDOMElement> m_root;
  CComPtr<IXMLDOMElement> m_request;
};

// The content of one kind: fills the document after its skeleton; a failure it returns ends the build with it.
using AlbumRequestBody = std::function<HRESULT(CRkAlbumRequestDocument&)>;

// The one road of every builder: makes the document from the settings' ProgID list, loads the skeleton, adds the
// body and hands the document out in every case in which one was made. A failure to build logs the document's
// parse-error information and gives E_FAIL; a null out pointer gives E_FAIL and builds nothing.
HRESULT BuildAlbumRequest(IXMLDOMDocument** document, const TAlbumRequestKind& kind, const AlbumRequestBody& body,
                          ERequestLayout layout = ERequestLayout::kIndented);

// A service id as request text: the decimal of the unsigned 32-bit id.
CString AlbumIdText(DWORD id);
// Writes the parse-error information of the document (when there is one) to the log at level 7.
void LogAlbumParseError(IXMLDOMDocument* document);
