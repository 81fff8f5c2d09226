// The document model of the headless browser: a page parsed with libxml2's HTML parser (no network, no external
// loads, no script), with its title, its elements by id and in document order, their attributes and their text, and
// the refresh command that has the browser showing it load the page again.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComObject.h"

namespace platform::browser {

// The parsed tree and what the page came with; shared by the document and the elements handed out of it.
struct ParsedPage;

// The browser that shows a document: the document's refresh command asks it to load the page again.
class DocumentHost {
 public:
  virtual void ReloadDocument() = 0;

 protected:
  ~DocumentHost() = default;
};

// One page. Bad markup is repaired as the parser does; a page that gives no tree at all is an empty document.
class HtmlDocument final
    : public ComObject<HtmlDocument, Answers<IHTMLDocument2, IHTMLDocument3, IOleCommandTarget>,
                       DispatchWithoutTypeInfo<IHTMLDocument2>, DispatchWithoutTypeInfo<IHTMLDocument3>,
                       IOleCommandTarget> {
 public:
  // The body in the encoding its meta tag or charset names (UTF-8 otherwise); contentType is the answer's header.
  static HtmlDocument* Parse(std::string_view body, std::u16string_view url, std::u16string_view contentType);
  // The document of an address that shows no page of its own (about:blank, a failed navigation).
  static HtmlDocument* Empty(std::u16string_view url);

  HRESULT STDMETHODCALLTYPE get_all(IHTMLElementCollection** all) override;
  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* type) override;
  HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** element) override;
  HRESULT STDMETHODCALLTYPE QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT* text) override;
  // IDM_REFRESH: S_OK once the host is asked to reload; E_FAIL for a document no browser shows any more.
  HRESULT STDMETHODCALLTYPE Exec(const GUID* group, DWORD commandId, DWORD options, VARIANT* in,
                                 VARIANT* out) override;

  // The browser showing the document, or null when none does (any more). Not owned.
  void SetHost(DocumentHost* host) { m_host = host; }

  // The title as get_title gives it.
  std::u16string Title() const;

 private:
  explicit HtmlDocument(std::shared_ptr<ParsedPage> page);
  ~HtmlDocument() override = default;

  std::shared_ptr<ParsedPage> m_page;
  DocumentHost* m_host = nullptr;
};

// The largest page body the browser parses; a longer answer is a navigation error.
inline constexpr size_t kMaxPageBytes = 8u * 1024u * 1024u;

}  // namespace platform::browser
