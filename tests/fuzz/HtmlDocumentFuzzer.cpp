// Pages as the headless browser gets them: the first line is the answer's Content-Type, the rest the body; the
// parsed document is asked for its title, for elements by id with their attributes and text, and for every element
// of its collection, which holds exactly as many as its length says.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/browser/HtmlDocument.h"
#include "platform/com/ComPtr.h"

using platform::browser::HtmlDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view contentType;
  const std::string_view body = fuzz::SplitFirst(fuzz::Bytes(data, size), '\n', &contentType);
  CComPtr<IHTMLDocument3> document;
  HtmlDocument* parsed = HtmlDocument::Parse(body, u"http://127.0.0.1/page", fuzz::WideText(contentType));
  parsed->Title();
  CComBSTR text;
  parsed->get_title(&text);
  parsed->get_mimeType(&text);
  document.Attach(parsed);
  for (const char16_t* id : {u"main", u"a", u"form", u"", u"x\u00e4"}) {
    CComPtr<IHTMLElement> element;
    if (document->getElementById(CComBSTR(id), &element) != S_OK || !element) continue;
    for (const char16_t* name : {u"id", u"href", u"VALUE", u"class"}) {
      CComVariant value;
      element->getAttribute(CComBSTR(name), 0, &value);
    }
    CComBSTR tag;
    element->get_tagName(&tag);
    CComBSTR inner;
    element->get_innerText(&inner);
  }
  CComPtr<IHTMLElementCollection> all;
  FUZZ_CHECK(parsed->get_all(&all) == S_OK && all);
  LONG length = -1;
  FUZZ_CHECK(all->get_length(&length) == S_OK && length >= 0);
  CComVariant index(0);
  for (LONG position = 0; position <= length; ++position) {
    CComVariant name(static_cast<int>(position));
    CComPtr<IDispatch> item;
    FUZZ_CHECK(all->item(name, index, &item) == S_OK);
    FUZZ_CHECK((position < length) == static_cast<bool>(item));
    CComPtr<IHTMLElement> element;
    if (item) FUZZ_CHECK(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element)) == S_OK);
  }
  return 0;
}
