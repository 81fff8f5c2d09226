#include "platform/browser/HtmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <vector>

#include "platform/com/Bstr.h"
#include "platform/types/WideString.h"

namespace platform::browser {

struct ParsedPage {
  struct FreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  std::unique_ptr<xmlDoc, FreeDoc> tree;
  std::u16string url;
  std::u16string mimeType;
};

namespace {

constexpr char16_t kDefaultMimeType[] = u"text/html";

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

std::u16string Trim(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t\r\n\f");
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n\f");
  return std::u16string(text.substr(first, last - first + 1));
}

// The text below a node with each run of white space made one blank, trimmed at both ends.
std::u16string CollapsedText(const xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return {};
  const std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(content));
  xmlFree(content);
  std::u16string collapsed;
  bool blank = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f') {
      blank = !collapsed.empty();
      continue;
    }
    if (blank) collapsed += u' ';
    blank = false;
    collapsed += c;
  }
  return collapsed;
}

// The first element below node, in document order, that match accepts.
template <class Match>
const xmlNode* FindElement(const xmlNode* node, const Match& match) {
  for (const xmlNode* child = node; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && match(child)) return child;
    if (const xmlNode* found = FindElement(child->children, match)) return found;
  }
  return nullptr;
}

const xmlNode* RootOf(const ParsedPage& page) { return page.tree ? xmlDocGetRootElement(page.tree.get()) : nullptr; }

std::u16string NameOf(const xmlChar* name) {
  return name == nullptr ? std::u16string() : Utf8ToUtf16(reinterpret_cast<const char*>(name));
}

HRESULT HandOut(std::u16string_view text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = BstrFromView(text);
  return *out == nullptr && !text.empty() ? E_OUTOFMEMORY : S_OK;
}

// The attribute of an element whose name matches (as stored by the parser, which keeps HTML names lower case).
const xmlAttr* FindAttribute(const xmlNode* element, std::u16string_view name, bool exactCase) {
  const std::u16string wanted = exactCase ? std::u16string(name) : LowerAscii(name);
  for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    const std::u16string own = NameOf(attribute->name);
    if ((exactCase ? own : LowerAscii(own)) == wanted) return attribute;
  }
  return nullptr;
}

std::u16string AttributeText(const xmlNode* element, const xmlAttr* attribute) {
  xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
  if (value == nullptr) return {};
  std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// One element of a page; it keeps the page alive.
class HtmlElement final
    : public ComObject<HtmlElement, Answers<IDispatch, IHTMLElement>, DispatchWithoutTypeInfo<IHTMLElement>> {
 public:
  HtmlElement(std::shared_ptr<ParsedPage> page, const xmlNode* node) : m_page(std::move(page)), m_node(node) {}

  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG flags, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    const xmlAttr* attribute = FindAttribute(m_node, BstrView(name), (flags & 1) != 0);
    if (attribute == nullptr) {
      value->vt = VT_NULL;
      return S_OK;
    }
    value->vt = VT_BSTR;
    return HandOut(AttributeText(m_node, attribute), &value->bstrVal);
  }
  HRESULT STDMETHODCALLTYPE get_id(BSTR* id) override {
    const xmlAttr* attribute = FindAttribute(m_node, u"id", true);
    return HandOut(attribute == nullptr ? std::u16string() : AttributeText(m_node, attribute), id);
  }
  HRESULT STDMETHODCALLTYPE get_tagName(BSTR* name) override {
    std::u16string tag = NameOf(m_node->name);
    for (char16_t& c : tag) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return HandOut(tag, name);
  }
  HRESULT STDMETHODCALLTYPE get_innerText(BSTR* text) override { return HandOut(CollapsedText(m_node), text); }

 private:
  std::shared_ptr<ParsedPage> m_page;
  const xmlNode* m_node;
};

// Every element below node, in document order.
void CollectElements(const xmlNode* node, std::vector<const xmlNode*>& elements) {
  for (const xmlNode* child = node; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
    CollectElements(child->children, elements);
  }
}

// The elements of a page as they stood when the collection was made; it keeps the page alive.
class HtmlElementCollection final
    : public ComObject<HtmlElementCollection, Answers<IDispatch, IHTMLElementCollection>,
                       DispatchWithoutTypeInfo<IHTMLElementCollection>> {
 public:
  explicit HtmlElementCollection(std::shared_ptr<ParsedPage> page) : m_page(std::move(page)) {
    CollectElements(RootOf(*m_page), m_elements);
  }

  HRESULT STDMETHODCALLTYPE get_length(LONG* length) override {
    if (length == nullptr) return E_POINTER;
    *length = static_cast<LONG>(m_elements.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE item(VARIANT name, VARIANT, IDispatch** element) override {
    if (element == nullptr) return E_POINTER;
    *element = nullptr;
    if (name.vt != VT_I4 && name.vt != VT_INT && name.vt != VT_I2) return E_INVALIDARG;
    const LONG position = name.vt == VT_I2 ? name.iVal : name.lVal;
    if (position >= 0 && static_cast<size_t>(position) < m_elements.size()) {
      *element = new HtmlElement(m_page, m_elements[static_cast<size_t>(position)]);
    }
    return S_OK;
  }

 private:
  std::shared_ptr<ParsedPage> m_page;
  std::vector<const xmlNode*> m_elements;
};

}  // namespace

HtmlDocument::HtmlDocument(std::shared_ptr<ParsedPage> page) : m_page(std::move(page)) {}

HtmlDocument* HtmlDocument::Parse(std::string_view body, std::u16string_view url, std::u16string_view contentType) {
  auto page = std::make_shared<ParsedPage>();
  page->url = url;
  const std::u16string type = Trim(contentType.substr(0, contentType.find(u';')));
  page->mimeType = type.empty() ? std::u16string(kDefaultMimeType) : LowerAscii(type);
  std::string encoding;
  const std::u16string lowerType = LowerAscii(contentType);
  const size_t charset = lowerType.find(u"charset=");
  if (charset != std::u16string::npos) {
    encoding = Utf16ToUtf8(Trim(lowerType.substr(charset + 8, lowerType.find(u';', charset) - charset - 8)));
    if (encoding.size() >= 2 && encoding.front() == '"' && encoding.back() == '"') {
      encoding = encoding.substr(1, encoding.size() - 2);
    }
  }
  if (!body.empty() && body.size() <= kMaxPageBytes) {
    xmlInitParser();
    const std::string address = Utf16ToUtf8(url);
    page->tree.reset(htmlReadMemory(body.data(), static_cast<int>(body.size()), address.c_str(),
                                    encoding.empty() ? nullptr : encoding.c_str(),
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  }
  return new HtmlDocument(std::move(page));
}

HtmlDocument* HtmlDocument::Empty(std::u16string_view url) { return Parse({}, url, kDefaultMimeType); }

std::u16string HtmlDocument::Title() const {
  const xmlNode* title = FindElement(RootOf(*m_page), [](const xmlNode* node) {
    return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("title")) == 0;
  });
  return title == nullptr ? std::u16string() : CollapsedText(title);
}

HRESULT STDMETHODCALLTYPE HtmlDocument::get_all(IHTMLElementCollection** all) {
  if (all == nullptr) return E_POINTER;
  *all = new HtmlElementCollection(m_page);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlDocument::get_title(BSTR* title) { return HandOut(Title(), title); }

HRESULT STDMETHODCALLTYPE HtmlDocument::get_URL(BSTR* url) { return HandOut(m_page->url, url); }

HRESULT STDMETHODCALLTYPE HtmlDocument::get_mimeType(BSTR* type) { return HandOut(m_page->mimeType, type); }

HRESULT STDMETHODCALLTYPE HtmlDocument::getElementById(BSTR id, IHTMLElement** element) {
  if (element == nullptr) return E_POINTER;
  *element = nullptr;
  const std::u16string wanted(BstrView(id));
  if (wanted.empty()) return S_OK;
  const xmlNode* found = FindElement(RootOf(*m_page), [&wanted](const xmlNode* node) {
    const xmlAttr* attribute = FindAttribute(node, u"id", true);
    return attribute != nullptr && AttributeText(node, attribute) == wanted;
  });
  if (found != nullptr) *element = new HtmlElement(m_page, found);
  return S_OK;
}

}  // namespace platform::browser

namespace platform::browser {

HRESULT STDMETHODCALLTYPE HtmlDocument::QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT*) {
  if (commands == nullptr && count != 0) return E_POINTER;
  if (group == nullptr || *group != CGID_MSHTML) return OLECMDERR_E_UNKNOWNGROUP;
  for (ULONG i = 0; i < count; ++i) {
    commands[i].cmdf = commands[i].cmdID == IDM_REFRESH ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : 0;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlDocument::Exec(const GUID* group, DWORD commandId, DWORD, VARIANT*, VARIANT*) {
  if (group == nullptr || *group != CGID_MSHTML) return OLECMDERR_E_UNKNOWNGROUP;
  if (commandId != IDM_REFRESH) return OLECMDERR_E_NOTSUPPORTED;
  if (m_host == nullptr) return E_FAIL;
  m_host->ReloadDocument();
  return S_OK;
}

}  // namespace platform::browser
