// Pages as the headless browser gets them: the first line is the answer's Content-Type, the rest the body; the
// parsed document is asked for its title and for elements by id with their attributes and text.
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
  return 0;
}
