// The document model of the headless browser: a page parsed with libxml2's HTML parser (no network, no external
// loads, no script), with its title, its elements by id and in document order, their attributes and their text, and
// the refresh command that has the browser showing it load the page again. A host may write the page anew
// (open, write, close) and change an element's markup; the frames of a page are documents of their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace platform::browser {

// The parsed tree and what the page came with; shared by the document and the elements handed out of it.
struct ParsedPage;

// The browser that shows a document: the document's refresh command asks it to load the page again.
class DocumentHost {
 public:
  virtual void ReloadDocument() = 0;
  // The page host's handler that a document was given (ICustomDoc); the browser keeps it for its documents.
  virtual void InstallUIHandler(IDocHostUIHandler* handler) = 0;
  // The window the document is shown in, which owns the menus over the page; null once there is none.
  virtual HWND HostWindow() const = 0;

 protected:
  ~DocumentHost() = default;
};

// What a form sends: its address and method as the page gives them, and the name=value pairs of its fields in
// document order (unchecked boxes and buttons left out).
struct FormData {
  std::u16string action;
  std::u16string method;
  std::vector<std::pair<std::u16string, std::u16string>> fields;
};

// A frame or inline frame of a page: its name (else its id) and the address it names.
struct FrameSource {
  std::u16string name;
  std::u16string source;
};

// One page. Bad markup is repaired as the parser does; a page that gives no tree at all is an empty document.
class HtmlDocument final
    : public ComObject<HtmlDocument,
                       Answers<IHTMLDocument2, IHTMLDocument3, IOleCommandTarget, ICustomDoc, IOleWindow>,
                       DispatchWithoutTypeInfo<IHTMLDocument2>, DispatchWithoutTypeInfo<IHTMLDocument3>,
                       IOleCommandTarget, ICustomDoc, IOleWindow> {
 public:
  // The body in the encoding its meta tag or charset names (UTF-8 otherwise); contentType is the answer's header.
  static HtmlDocument* Parse(std::string_view body, std::u16string_view url, std::u16string_view contentType);
  // The document of an address that shows no page of its own (about:blank, a failed navigation).
  static HtmlDocument* Empty(std::u16string_view url);

  HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** all) override;
  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* type) override;
  HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override;
  HRESULT STDMETHODCALLTYPE write(SAFEARRAY* texts) override;
  HRESULT STDMETHODCALLTYPE writeln(SAFEARRAY* texts) override;
  HRESULT STDMETHODCALLTYPE open(BSTR type, VARIANT name, VARIANT features, VARIANT replace,
                                 IDispatch** window) override;
  HRESULT STDMETHODCALLTYPE close() override;
  HRESULT STDMETHODCALLTYPE SetUIHandler(IDocHostUIHandler* handler) override;
  HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** element) override;
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
  // IDM_REFRESH: S_OK once the host is asked to reload; E_FAIL for a document no browser shows any more. The
  // browser's own group (CGID_ShellDocView) answers the menu commands of a context menu a host builds itself:
  // SHDVID_GETMIMECSETMENU gives a new encoding menu (out: VT_I8, the HMENU), SHDVID_ADDMENUEXTENSIONS adds the
  // registered menu extensions to the menu in (VT_I8) at the position out (VT_I4); none are registered.
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD commandId, DWORD options, VARIANT* in,
                                 VARIANT* out) override;
  // The window of the browser showing the document; E_FAIL when none does.
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enterMode) override;

  // The browser showing the document, or null when none does (any more). Not owned.
  void SetHost(DocumentHost* host) { m_host = host; }

  // The title as get_title gives it.
  std::u16string Title() const;
  std::u16string Url() const;
  // True once the page shown is one a host wrote.
  bool IsWritten() const { return m_written; }

  // What the page driver reads of an element, named by its id (exact case) or as "tag[n]", the n-th element of
  // that tag from 0. HasElement is false when there is none.
  bool HasElement(std::u16string_view id) const;
  // The attribute of the element or of the nearest element around it that has it (a link's address from a
  // picture inside it); empty when none has.
  std::u16string AttributeAround(std::u16string_view id, std::u16string_view name) const;
  // The context menu a right click on the element brings (CONTEXT_MENU_*), with or without selected text.
  int ContextMenuKind(std::u16string_view id, bool textSelected) const;
  // The form the element is, or lies in; false when it is in none.
  bool FormAround(std::u16string_view id, FormData* form) const;
  // The element as the IHTMLElement the host would get; null when there is none.
  IHTMLElement* Element(std::u16string_view id) const;

  // The frames the page names, in document order, and the documents loaded for them (by position).
  std::vector<FrameSource> FrameSources() const;
  void SetFrameDocument(size_t position, HtmlDocument* document);
  // The frame's document by name (or id); null when the page has no such frame or it is not loaded.
  HtmlDocument* FrameDocument(std::u16string_view name) const;

 private:
  explicit HtmlDocument(std::shared_ptr<ParsedPage> page);
  ~HtmlDocument() override = default;
  HRESULT Write(SAFEARRAY* texts, bool lineEnd);
  HRESULT ExecShellCommand(DWORD commandId, const VARIANT* in, VARIANT* out);

  std::shared_ptr<ParsedPage> m_page;
  DocumentHost* m_host = nullptr;
  // The text written since open, parsed at close.
  std::u16string m_writing;
  bool m_open = false;
  bool m_written = false;
  std::vector<CComPtr<HtmlDocument>> m_frames;
};

// The largest page body the browser parses; a longer answer is a navigation error.
inline constexpr size_t kMaxPageBytes = 8u * 1024u * 1024u;

}  // namespace platform::browser
