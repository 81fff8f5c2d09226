/*
 * Parses page bytes with libxml2 into a ParsedPage and answers the document, element and
 * collection interfaces from its tree. These objects share the page through a shared_ptr and point
 * at its nodes directly, so a page lives as long as one of them does. Rewriting a document goes
 * through open, Write and close: the text gathers in m_writing, and close parses it and swaps
 * m_page. The lookups by key start at one element and, for attributes, menus and forms, climb
 * through its parents.
 */
#include "platform/browser/HtmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <vector>

#include "platform/browser/HtmlStyle.h"
#include "platform/browser/MarkupWriter.h"

#include "platform/com/Bstr.h"
#include "platform/types/WideString.h"

namespace platform::browser {

struct ParsedPage {
  struct FreeDoc {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
  };
  struct FreeNode {
    // Frees the node together with its following siblings, so a pointer to the first child stands
    // for the whole list.
    void operator()(xmlNode* node) const { xmlFreeNodeList(node); }
  };
  // Declared before detached and therefore destroyed after it: freeing a detached node still looks
  // at its document for the shared string table.
  std::unique_ptr<xmlDoc, FreeDoc> tree;
  // Children that a new inner markup replaced: elements handed out may still point at them.
  std::vector<std::unique_ptr<xmlNode, FreeNode>> detached;
  std::u16string url;
  std::u16string mimeType;
};

namespace {

constexpr char16_t kDefaultMimeType[] = u"text/html";

// Changes A to Z and leaves other letters as they are, so the result doesn't depend on a locale.
std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return lower;
}

std::u16string Trim(std::u16string_view text) {
  const size_t first = text.find_first_not_of(u" \t\r\n\f");
  // Text of nothing but white space ends here; past this point the search for the last character
  // surely finds one.
  if (first == std::u16string_view::npos) return {};
  const size_t last = text.find_last_not_of(u" \t\r\n\f");
  return std::u16string(text.substr(first, last - first + 1));
}

// The text below a node with each run of white space made one blank, trimmed at both ends.
std::u16string CollapsedText(const xmlNode* node) {
  // libxml2 returns a copy that belongs to the caller, so it is freed once converted.
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return {};
  const std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(content));
  xmlFree(content);
  std::u16string collapsed;
  bool blank = false;
  for (char16_t c : text) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f') {
      // A blank is only noted here, and only after some text; it is written when another character
      // follows. That trims both ends: "  a \n b " gives "a b".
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
  // The walk takes in node itself and its later siblings, each followed by its children. Callers
  // therefore pass the root or a first child, and null finds nothing.
  for (const xmlNode* child = node; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && match(child)) return child;
    if (const xmlNode* found = FindElement(child->children, match)) return found;
  }
  return nullptr;
}

// A match of FindElement: the element's name, without regard to case.
auto IsNamed(const char* name) {
  // The lambda keeps the pointer and not the text, so name must outlive the match.
  return [name](const xmlNode* node) { return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0; };
}

// Broken markup still gives a tree, messages are kept quiet, and the parser may not fetch anything
// from the network.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

// Markup set into an element, parsed as the body of a page of its own.
xmlDoc* ParseFragment(std::u16string_view markup) {
  // The wrapping gives put_innerHTML a body element to look for, whose children are the nodes of
  // the markup.
  const std::string page = "<html><body>" + Utf16ToUtf8(markup) + "</body></html>";
  xmlInitParser();
  return htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", kParseOptions);
}

// Null for a page without a tree, as after an empty or too large body. FindElement and
// CollectElements accept that, so such a document simply has no elements.
const xmlNode* RootOf(const ParsedPage& page) { return page.tree ? xmlDocGetRootElement(page.tree.get()) : nullptr; }

std::u16string NameOf(const xmlChar* name) {
  return name == nullptr ? std::u16string() : Utf8ToUtf16(reinterpret_cast<const char*>(name));
}

HRESULT HandOut(std::u16string_view text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = BstrFromView(text);
  // A null string is a failure only when there was text to copy.
  return *out == nullptr && !text.empty() ? E_OUTOFMEMORY : S_OK;
}

// The attribute of an element whose name matches (as stored by the parser, which keeps HTML names lower case).
const xmlAttr* FindAttribute(const xmlNode* element, std::u16string_view name, bool exactCase) {
  // Without exactCase both names are lowered, so "HREF" finds "href"; with it, the name has to
  // match as stored.
  const std::u16string wanted = exactCase ? std::u16string(name) : LowerAscii(name);
  for (const xmlAttr* attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
    const std::u16string own = NameOf(attribute->name);
    if ((exactCase ? own : LowerAscii(own)) == wanted) return attribute;
  }
  return nullptr;
}

std::u16string AttributeText(const xmlNode* element, const xmlAttr* attribute) {
  xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
  // An attribute without a value can end here and reads as empty text. Callers that must tell it
  // from a missing one ask FindAttribute.
  if (value == nullptr) return {};
  std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

HRESULT Zero(LONG* out) {
  if (out == nullptr) return E_POINTER;
  *out = 0;
  return S_OK;
}

// One element of a page; it keeps the page alive.
class HtmlElement final
    : public ComObject<HtmlElement, Answers<IDispatch, IHTMLElement>, DispatchWithoutTypeInfo<IHTMLElement>> {
 public:
  HtmlElement(std::shared_ptr<ParsedPage> page, const xmlNode* node)
      : m_page(std::move(page)), m_node(const_cast<xmlNode*>(node)) {}

  HRESULT STDMETHODCALLTYPE getAttribute(BSTR name, LONG flags, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    // Bit 0 of flags asks for an exact match of case. A missing attribute is no error: the value
    // becomes VT_NULL and the call succeeds.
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
  HRESULT STDMETHODCALLTYPE put_innerHTML(BSTR html) override {
    // The markup is parsed as a document of its own, which is freed on return, so its nodes are
    // copied into this page's document. The copy is made before the old children are unhooked.
    // Empty markup gives no copy and leaves the element without children.
    std::unique_ptr<xmlDoc, ParsedPage::FreeDoc> fragment(ParseFragment(BstrView(html)));
    const xmlNode* body = fragment ? FindElement(xmlDocGetRootElement(fragment.get()), IsNamed("body")) : nullptr;
    xmlNode* copy = body == nullptr || body->children == nullptr
                        ? nullptr
                        : xmlDocCopyNodeList(m_node->doc, const_cast<xmlNode*>(body->children));
    if (m_node->children != nullptr) {
      xmlNode* old = m_node->children;
      // Each old child has its own parent pointer, so all siblings are walked; otherwise they
      // would still lead to an element they no longer belong to.
      for (xmlNode* child = old; child != nullptr; child = child->next) child->parent = nullptr;
      m_node->children = nullptr;
      m_node->last = nullptr;
      // Kept and not freed, because elements and collections handed out earlier may point at these
      // nodes. They go when the page does.
      m_page->detached.emplace_back(old);
    }
    if (copy != nullptr) xmlAddChildList(m_node, copy);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_innerHTML(BSTR* html) override { return HandOut(InnerMarkup(m_node), html); }
  HRESULT STDMETHODCALLTYPE get_outerHTML(BSTR* html) override { return HandOut(OuterMarkup(m_node), html); }
  HRESULT STDMETHODCALLTYPE get_style(IHTMLStyle** style) override {
    if (style == nullptr) return E_POINTER;
    *style = new HtmlStyle(m_page, m_node);
    return S_OK;
  }
  // The page holds no layout, so width and height are answered as 0.
  HRESULT STDMETHODCALLTYPE get_offsetWidth(LONG* width) override { return Zero(width); }
  HRESULT STDMETHODCALLTYPE get_offsetHeight(LONG* height) override { return Zero(height); }

 private:
  std::shared_ptr<ParsedPage> m_page;
  xmlNode* m_node;
};

const xmlNode* ElementWithId(const ParsedPage& page, std::u16string_view id) {
  // Without this test an empty id would match an element that carries id="".
  if (id.empty()) return nullptr;
  return FindElement(RootOf(page), [id](const xmlNode* node) {
    const xmlAttr* attribute = FindAttribute(node, u"id", true);
    return attribute != nullptr && AttributeText(node, attribute) == id;
  });
}

// Every element below node, in document order.
void CollectElements(const xmlNode* node, std::vector<const xmlNode*>& elements) {
  // Like FindElement, this covers node and its later siblings. A parent comes before its children,
  // and that order is what the positions in collections, "tag[n]" keys and frames count on.
  for (const xmlNode* child = node; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE) elements.push_back(child);
    CollectElements(child->children, elements);
  }
}

bool HasName(const xmlNode* node, const char* name) { return IsNamed(name)(node); }

// The element the page driver names: its id, or "tag[n]" for the n-th element of that tag (from 0).
const xmlNode* ElementFor(const ParsedPage& page, std::u16string_view key) {
  const size_t open = key.find(u'[');
  // The first test also covers an empty key, for which back() must not be called. A key with no
  // tag before the bracket, or without the closing bracket, is looked up as an id.
  if (open == std::u16string_view::npos || open == 0 || key.back() != u']') return ElementWithId(page, key);
  size_t position = 0;
  for (char16_t c : key.substr(open + 1, key.size() - open - 2)) {
    if (c < u'0' || c > u'9') return nullptr;
    position = position * 10 + static_cast<size_t>(c - u'0');
  }
  const std::string tag = Utf16ToUtf8(LowerAscii(key.substr(0, open)));
  std::vector<const xmlNode*> elements;
  CollectElements(RootOf(page), elements);
  for (const xmlNode* element : elements) {
    // The position counts down only on elements of the tag, since the name is tested first. For
    // "a[2]" it is 2, 1 and then 0 at the third link, which is returned; "a[]" leaves it at 0 and
    // gives the first.
    if (HasName(element, tag.c_str()) && position-- == 0) return element;
  }
  return nullptr;
}

// A missing attribute and an empty one both give empty text here.
std::u16string AttributeOf(const xmlNode* element, std::u16string_view name) {
  const xmlAttr* attribute = FindAttribute(element, name, false);
  return attribute == nullptr ? std::u16string() : AttributeText(element, attribute);
}

// The elements of a page as they stood when the collection was made; it keeps the page alive.
class HtmlElementCollection final
    : public ComObject<HtmlElementCollection, Answers<IDispatch, IHTMLElementCollection>,
                       DispatchWithoutTypeInfo<IHTMLElementCollection>> {
 public:
  explicit HtmlElementCollection(std::shared_ptr<ParsedPage> page) : m_page(std::move(page)) {
    // The list holds plain node pointers. They stay valid after put_innerHTML because replaced
    // nodes are kept in the page's detached list.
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
    // Only positions are accepted, not names. A position out of range is no error: the call
    // succeeds and the element stays null.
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

// Makes a document even when there is nothing to parse; the caller owns the reference it returns,
// as close shows by attaching it.
HtmlDocument* HtmlDocument::Parse(std::string_view body, std::u16string_view url, std::u16string_view contentType) {
  auto page = std::make_shared<ParsedPage>();
  page->url = url;
  // Takes the part before the first semicolon: "Text/HTML; charset=utf-8" gives "text/html".
  // Without a semicolon the whole text is taken.
  const std::u16string type = Trim(contentType.substr(0, contentType.find(u';')));
  page->mimeType = type.empty() ? std::u16string(kDefaultMimeType) : LowerAscii(type);
  std::string encoding;
  const std::u16string lowerType = LowerAscii(contentType);
  const size_t charset = lowerType.find(u"charset=");
  if (charset != std::u16string::npos) {
    // The 8 is the length of "charset=". When no semicolon follows, find gives npos, the length
    // stays huge and substr stops at the end of the text.
    encoding = Utf16ToUtf8(Trim(lowerType.substr(charset + 8, lowerType.find(u';', charset) - charset - 8)));
    // The value may be quoted: charset="UTF-8" has become "utf-8" with its quotes, which are taken
    // off here. The size test keeps a lone quote from counting as both ends.
    if (encoding.size() >= 2 && encoding.front() == '"' && encoding.back() == '"') {
      encoding = encoding.substr(1, encoding.size() - 2);
    }
  }
  if (!body.empty() && body.size() <= kMaxPageBytes) {
    xmlInitParser();
    const std::string address = Utf16ToUtf8(url);
    // Without a charset the parser gets null and works the encoding out from the page itself.
    page->tree.reset(htmlReadMemory(body.data(), static_cast<int>(body.size()), address.c_str(),
                                    encoding.empty() ? nullptr : encoding.c_str(), kParseOptions));
  }
  return new HtmlDocument(std::move(page));
}

HtmlDocument* HtmlDocument::Empty(std::u16string_view url) { return Parse({}, url, kDefaultMimeType); }

std::u16string HtmlDocument::Title() const {
  const xmlNode* title = FindElement(RootOf(*m_page), IsNamed("title"));
  return title == nullptr ? std::u16string() : CollapsedText(title);
}

std::u16string HtmlDocument::Url() const { return m_page->url; }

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
  if (const xmlNode* found = ElementWithId(*m_page, BstrView(id))) *element = new HtmlElement(m_page, found);
  return S_OK;
}

}  // namespace platform::browser

namespace platform::browser {

HRESULT STDMETHODCALLTYPE HtmlDocument::QueryStatus(const GUID* group, ULONG count, OLECMD commands[], OLECMDTEXT*) {
  if (commands == nullptr && count != 0) return E_POINTER;
  const bool shell = group != nullptr && *group == CGID_ShellDocView;
  if (!shell && (group == nullptr || *group != CGID_MSHTML)) return OLECMDERR_E_UNKNOWNGROUP;
  for (ULONG i = 0; i < count; ++i) {
    const ULONG id = commands[i].cmdID;
    // Each group has its own commands. An unknown group fails the whole call, while an unknown id
    // within a known group gets 0 and the call still succeeds.
    const bool known = shell ? id == SHDVID_GETMIMECSETMENU || id == SHDVID_ADDMENUEXTENSIONS : id == IDM_REFRESH;
    commands[i].cmdf = known ? OLECMDF_SUPPORTED | OLECMDF_ENABLED : 0;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlDocument::Exec(const GUID* group, DWORD commandId, DWORD, VARIANT* in, VARIANT* out) {
  if (group != nullptr && *group == CGID_ShellDocView) return ExecShellCommand(commandId, in, out);
  if (group == nullptr || *group != CGID_MSHTML) return OLECMDERR_E_UNKNOWNGROUP;
  if (commandId != IDM_REFRESH) return OLECMDERR_E_NOTSUPPORTED;
  // The reload is the host's work, so a document without a host cannot refresh.
  if (m_host == nullptr) return E_FAIL;
  m_host->ReloadDocument();
  return S_OK;
}

}  // namespace platform::browser

namespace platform::browser {

HRESULT STDMETHODCALLTYPE HtmlDocument::get_body(IHTMLElement** body) {
  if (body == nullptr) return E_POINTER;
  const xmlNode* found = FindElement(RootOf(*m_page), IsNamed("body"));
  *body = found == nullptr ? nullptr : new HtmlElement(m_page, found);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlDocument::open(BSTR type, VARIANT, VARIANT, VARIANT, IDispatch** window) {
  if (window != nullptr) *window = nullptr;
  const std::u16string kind = LowerAscii(Trim(BstrView(type)));
  if (!kind.empty() && kind != kDefaultMimeType) return E_INVALIDARG;
  // Drops text written since an earlier open. The page itself stays as it is and goes on answering
  // until close replaces it.
  m_writing.clear();
  m_open = true;
  return S_OK;
}

HRESULT HtmlDocument::Write(SAFEARRAY* texts, bool lineEnd) {
  if (texts == nullptr) return E_POINTER;
  VARTYPE type = VT_EMPTY;
  LONG lower = 0;
  // With these starting bounds the loop below runs zero times.
  LONG upper = -1;
  if (FAILED(SafeArrayGetVartype(texts, &type)) || (type != VT_VARIANT && type != VT_BSTR)) return E_INVALIDARG;
  SafeArrayGetLBound(texts, 1, &lower);
  SafeArrayGetUBound(texts, 1, &upper);
  void* data = nullptr;
  if (const HRESULT hr = SafeArrayAccessData(texts, &data); FAILED(hr)) return hr;
  // Writing to a document that is not open opens it first. This comes after the checks, so a
  // refused array doesn't discard text already gathered.
  if (!m_open) open(nullptr, VARIANT{}, VARIANT{}, VARIANT{}, nullptr);
  // The data starts at index 0 whatever the lower bound is: bounds 1 to 3 give i from 0 to 2.
  for (LONG i = 0; i <= upper - lower; ++i) {
    if (type == VT_BSTR) {
      m_writing += BstrView(static_cast<BSTR*>(data)[i]);
    } else if (const VARIANT& text = static_cast<VARIANT*>(data)[i]; text.vt == VT_BSTR) {
      m_writing += BstrView(text.bstrVal);
    }
    if (lineEnd) m_writing += u"\r\n";
  }
  return SafeArrayUnaccessData(texts);
}

HRESULT STDMETHODCALLTYPE HtmlDocument::write(SAFEARRAY* texts) { return Write(texts, false); }

HRESULT STDMETHODCALLTYPE HtmlDocument::writeln(SAFEARRAY* texts) { return Write(texts, true); }

HRESULT STDMETHODCALLTYPE HtmlDocument::close() {
  // Without an open there is no text to parse, and going on would replace the page with an empty
  // one.
  if (!m_open) return S_OK;
  CComPtr<HtmlDocument> written;
  // The text is handed over as UTF-8, and the content type says so, so that the parser doesn't
  // have to guess. The new page keeps the old address.
  written.Attach(Parse(Utf16ToUtf8(m_writing), m_page->url, u"text/html; charset=utf-8"));
  // Takes the page from the temporary document, which then goes. Elements handed out before still
  // hold the old page and keep working on it.
  m_page = written->m_page;
  m_writing.clear();
  m_open = false;
  m_written = true;
  // Frame documents are stored by their position in the old page, which means nothing in the new
  // one.
  m_frames.clear();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlDocument::SetUIHandler(IDocHostUIHandler* handler) {
  if (m_host == nullptr) return E_FAIL;
  m_host->InstallUIHandler(handler);
  return S_OK;
}

bool HtmlDocument::HasElement(std::u16string_view id) const { return ElementFor(*m_page, id) != nullptr; }

IHTMLElement* HtmlDocument::Element(std::u16string_view id) const {
  const xmlNode* found = ElementFor(*m_page, id);
  return found == nullptr ? nullptr : new HtmlElement(m_page, found);
}

std::u16string HtmlDocument::AttributeAround(std::u16string_view id, std::u16string_view name) const {
  // Starts at the element itself and climbs. The nearest element that has the attribute decides,
  // even when its value is empty. Above the root comes the document node, which is no element and
  // ends the loop.
  for (const xmlNode* node = ElementFor(*m_page, id); node != nullptr && node->type == XML_ELEMENT_NODE;
       node = node->parent) {
    if (FindAttribute(node, name, false) != nullptr) return AttributeOf(node, name);
  }
  return {};
}

int HtmlDocument::ContextMenuKind(std::u16string_view id, bool textSelected) const {
  if (textSelected) return CONTEXT_MENU_TEXTSELECT;
  // The nearest matching element decides: an image inside a link gives the image menu, and a link
  // inside a table cell gives the anchor menu. An "a" without href is passed over and the climb
  // goes on.
  for (const xmlNode* node = ElementFor(*m_page, id); node != nullptr && node->type == XML_ELEMENT_NODE;
       node = node->parent) {
    if (HasName(node, "img")) return CONTEXT_MENU_IMAGE;
    if (HasName(node, "input") || HasName(node, "textarea") || HasName(node, "select") || HasName(node, "button")) {
      return CONTEXT_MENU_CONTROL;
    }
    if (HasName(node, "a") && FindAttribute(node, u"href", false) != nullptr) return CONTEXT_MENU_ANCHOR;
    if (HasName(node, "table") || HasName(node, "tr") || HasName(node, "td") || HasName(node, "th")) {
      return CONTEXT_MENU_TABLE;
    }
  }
  return CONTEXT_MENU_DEFAULT;
}

namespace {

// The value a form sends for a field, or false when it sends none.
bool FieldValue(const xmlNode* field, std::u16string* value) {
  if (HasName(field, "textarea")) {
    // The text is taken as it stands, since line breaks and blanks in a text area are part of its
    // value; CollapsedText would lose them.
    xmlChar* content = xmlNodeGetContent(field);
    *value = content == nullptr ? std::u16string() : Utf8ToUtf16(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return true;
  }
  if (HasName(field, "select")) {
    const xmlNode* chosen = FindElement(field->children, [](const xmlNode* node) {
      return HasName(node, "option") && FindAttribute(node, u"selected", false) != nullptr;
    });
    // With no option marked as selected the first one counts, and a list without options sends
    // nothing. An option without a value attribute sends its text.
    if (chosen == nullptr) chosen = FindElement(field->children, IsNamed("option"));
    if (chosen == nullptr) return false;
    *value = FindAttribute(chosen, u"value", false) != nullptr ? AttributeOf(chosen, u"value") : CollapsedText(chosen);
    return true;
  }
  if (!HasName(field, "input")) return false;
  const std::u16string type = LowerAscii(AttributeOf(field, u"type"));
  if (type == u"submit" || type == u"button" || type == u"reset" || type == u"image") return false;
  // An unchecked box or radio button sends nothing. A checked one without a value attribute sends
  // "on", while other inputs without one send empty text.
  if ((type == u"checkbox" || type == u"radio") && FindAttribute(field, u"checked", false) == nullptr) return false;
  *value = FindAttribute(field, u"value", false) != nullptr || (type != u"checkbox" && type != u"radio")
               ? AttributeOf(field, u"value")
               : u"on";
  return true;
}

void CollectFields(const xmlNode* node, FormData* form) {
  for (const xmlNode* child = node; child != nullptr; child = child->next) {
    std::u16string value;
    // The name is tested first, so unnamed fields are left out. Fields are added in document
    // order, and a name used twice gives two entries.
    if (child->type == XML_ELEMENT_NODE && FindAttribute(child, u"name", false) != nullptr &&
        FieldValue(child, &value)) {
      form->fields.emplace_back(AttributeOf(child, u"name"), value);
    }
    CollectFields(child->children, form);
  }
}

}  // namespace

// Climbs from the element, which may be the form itself, to the nearest form around it. When there
// is none, form is left unchanged.
bool HtmlDocument::FormAround(std::u16string_view id, FormData* form) const {
  const xmlNode* node = ElementFor(*m_page, id);
  while (node != nullptr && node->type == XML_ELEMENT_NODE && !HasName(node, "form")) node = node->parent;
  if (node == nullptr || node->type != XML_ELEMENT_NODE) return false;
  // The action is passed on as written in the page and not made absolute. A missing method gives
  // empty text, which the caller has to interpret.
  form->action = AttributeOf(node, u"action");
  form->method = LowerAscii(AttributeOf(node, u"method"));
  // The caller may pass a form used before, and CollectFields only adds.
  form->fields.clear();
  CollectFields(node->children, form);
  return true;
}

std::vector<FrameSource> HtmlDocument::FrameSources() const {
  std::vector<const xmlNode*> elements;
  CollectElements(RootOf(*m_page), elements);
  std::vector<FrameSource> frames;
  for (const xmlNode* element : elements) {
    if (!HasName(element, "frame") && !HasName(element, "iframe")) continue;
    std::u16string name = AttributeOf(element, u"name");
    // A frame without a name goes by its id. The index in this list is the position that
    // FrameDocument pairs with SetFrameDocument.
    frames.push_back({name.empty() ? AttributeOf(element, u"id") : name, AttributeOf(element, u"src")});
  }
  return frames;
}

void HtmlDocument::SetFrameDocument(size_t position, HtmlDocument* document) {
  // Frames may be set in any order: position 2 in an empty list makes three slots and leaves the
  // first two empty.
  if (m_frames.size() <= position) m_frames.resize(position + 1);
  m_frames[position] = document;
}

HtmlDocument* HtmlDocument::FrameDocument(std::u16string_view name) const {
  const std::vector<FrameSource> frames = FrameSources();
  // Both lists are bounded, because m_frames reaches only as far as the highest position set. When
  // two frames share a name, the first one is returned.
  for (size_t i = 0; i < frames.size() && i < m_frames.size(); ++i) {
    if (frames[i].name == name) return m_frames[i];
  }
  return nullptr;
}

}  // namespace platform::browser
