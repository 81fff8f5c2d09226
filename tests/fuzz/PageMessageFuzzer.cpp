// Page messages of a WebView2 page as the web dialog reads them: the prefix removed, the rest parsed as JSON and
// the members the actions use read as text. Nothing is read from a text that did not parse.
#include <cstdint>

#include "FuzzInput.h"
#include "qsa/dialogs/RAPIDJSON.h"
#include "qsa/dialogs/WebView2Controller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = fuzz::TerminatedText(fuzz::Bytes(data, size));
  const CString json = PageMessageJson(CString(text.c_str()));
  const RAPIDJSON message(json.GetString());
  for (LPCWSTR key : {u"action", u"text", u"width", u"height", u"url"}) {
    const CString value = message.GetString(key);
    FUZZ_CHECK(message.IsParsed() || value.IsEmpty());
  }
  return 0;
}
