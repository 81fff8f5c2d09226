// The document model of the headless browser: a page parsed with libxml2's HTML parser (no network, no external
// loads, no script), with its title, its elements by id, their attributes and their text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/browser/WebBrowserInterfaces.h"
#include "platform/com/ComObject.h"

namespace platform::browser {

// The parsed tree and what the page came with; shared by the document and the elements handed out of it.
struct ParsedPage;

// One page. Bad markup is repaired as the parser does; a page that gives no tree at all is an empty document.
class HtmlDocument final
    : public ComObject<HtmlDocument, Answers<IHTMLDocument2, IHTMLDocument3>, DispatchWithoutTypeInfo<IHTMLDocument2>,
                       DispatchWithoutTypeInfo<IHTMLDocument3>> {
 public:
  // The body in the encoding its meta tag or charset names (UTF-8 otherwise); contentType is the answer's header.
  static HtmlDocument* Parse(std::string_view body, std::u16string_view url, std::u16string_view contentType);
  // The document of an address that shows no page of its own (about:blank, a failed navigation).
  static HtmlDocument* Empty(std::u16string_view url);

  HRESULT STDMETHODCALLTYPE get_title(BSTR* title) override;
  HRESULT STDMETHODCALLTYPE get_URL(BSTR* url) override;
  HRESULT STDMETHODCALLTYPE get_mimeType(BSTR* type) override;
  HRESULT STDMETHODCALLTYPE getElementById(BSTR id, IHTMLElement** element) override;

  // The title as get_title gives it.
  std::u16string Title() const;

 private:
  explicit HtmlDocument(std::shared_ptr<ParsedPage> page);
  ~HtmlDocument() override = default;

  std::shared_ptr<ParsedPage> m_page;
};

// The largest page body the browser parses; a longer answer is a navigation error.
inline constexpr size_t kMaxPageBytes = 8u * 1024u * 1024u;

}  // namespace platform::browser
