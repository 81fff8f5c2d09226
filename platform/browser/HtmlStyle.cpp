/*
 * Reads and sets an element's pixel width and height by editing the text of its style attribute.
 * No size is cached: a getter fetches the attribute, splits it into declarations and parses the
 * matching value, while a setter rebuilds the whole text and stores it back in the libxml2 tree.
 * The tree is thus the single place where a size is kept.
 */
#include "platform/browser/HtmlStyle.h"

#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/types/WideString.h"

namespace platform::browser {

namespace {

constexpr const char kStyleAttribute[] = "style";

std::u16string Trimmed(const std::u16string& text) {
  const size_t first = text.find_first_not_of(u" \t\r\n");
  if (first == std::u16string::npos) return {};
  // A character other than white space exists here, so the second search cannot fail: for " 12 "
  // first is 1, the last is 2, and two characters are kept.
  return text.substr(first, text.find_last_not_of(u" \t\r\n") - first + 1);
}

std::u16string Lower(std::u16string text) {
  for (char16_t& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return text;
}

struct Declaration {
  std::u16string name;
  std::u16string value;
};

// Order, repeats and the case of names are kept. A part without a colon is dropped, such as the
// empty one after a closing semicolon. The first colon splits, so a value may hold further ones.
std::vector<Declaration> Declarations(const std::u16string& style) {
  std::vector<Declaration> declarations;
  size_t start = 0;
  while (start <= style.size()) {
    // For the last part min turns npos into the size; start then becomes size + 1, which ends the
    // loop.
    const size_t end = std::min(style.find(u';', start), style.size());
    const std::u16string part = style.substr(start, end - start);
    const size_t colon = part.find(u':');
    if (colon != std::u16string::npos) {
      declarations.push_back({Trimmed(part.substr(0, colon)), Trimmed(part.substr(colon + 1))});
    }
    start = end + 1;
  }
  return declarations;
}

// A whole number of pixels ("120px", or "0"), else nothing.
bool ReadPixels(const std::u16string& value, LONG* pixels) {
  std::u16string digits = Lower(value);
  if (digits.size() > 2 && digits.compare(digits.size() - 2, 2, u"px") == 0) digits.resize(digits.size() - 2);
  digits = Trimmed(digits);
  // Nine digits give at most 999999999, which fits a 32-bit LONG, so the sum below cannot
  // overflow.
  if (digits.empty() || digits.size() > 9) return false;
  LONG number = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    number = number * 10 + (c - u'0');
  }
  *pixels = number;
  return true;
}

}  // namespace

LONG StylePixels(const std::u16string& style, const std::u16string& name) {
  const std::u16string wanted = Lower(name);
  LONG pixels = 0;
  for (const Declaration& declaration : Declarations(style)) {
    LONG read = 0;
    // The last matching declaration decides, even when it is unreadable: "width: 5px; width: 2em"
    // gives 0, not 5.
    if (Lower(declaration.name) == wanted) pixels = ReadPixels(declaration.value, &read) ? read : 0;
  }
  return pixels;
}

std::u16string WithStylePixels(const std::u16string& style, const std::u16string& name, LONG value) {
  const std::u16string wanted = Lower(name);
  const std::u16string pixels = Utf8ToUtf16(std::to_string(value)) + u"px";
  std::u16string text;
  bool replaced = false;
  // Each match is replaced, repeats included, and spacing becomes uniform: width 50 in
  // "color:red;WIDTH:1px" gives "color: red; WIDTH: 50px".
  for (const Declaration& declaration : Declarations(style)) {
    const bool match = Lower(declaration.name) == wanted;
    text += (text.empty() ? u"" : u"; ") + declaration.name + u": " + (match ? pixels : declaration.value);
    replaced = replaced || match;
  }
  if (!replaced) text += (text.empty() ? u"" : u"; ") + name + u": " + pixels;
  return text;
}

std::u16string HtmlStyle::StyleText() const {
  // xmlGetProp returns a copy that the caller owns, hence the xmlFree once it is converted.
  xmlChar* value = xmlGetProp(m_element, reinterpret_cast<const xmlChar*>(kStyleAttribute));
  if (value == nullptr) return {};
  std::u16string text = Utf8ToUtf16(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

void HtmlStyle::SetStyleText(const std::u16string& text) {
  const std::string utf8 = Utf16ToUtf8(text);
  xmlSetProp(m_element, reinterpret_cast<const xmlChar*>(kStyleAttribute),
             reinterpret_cast<const xmlChar*>(utf8.c_str()));
}

HRESULT STDMETHODCALLTYPE HtmlStyle::get_pixelWidth(LONG* width) {
  if (width == nullptr) return E_POINTER;
  *width = StylePixels(StyleText(), u"width");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlStyle::put_pixelWidth(LONG width) {
  SetStyleText(WithStylePixels(StyleText(), u"width", width));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlStyle::get_pixelHeight(LONG* height) {
  if (height == nullptr) return E_POINTER;
  *height = StylePixels(StyleText(), u"height");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE HtmlStyle::put_pixelHeight(LONG height) {
  SetStyleText(WithStylePixels(StyleText(), u"height", height));
  return S_OK;
}

}  // namespace platform::browser
