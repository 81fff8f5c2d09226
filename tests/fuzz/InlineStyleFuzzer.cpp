// Inline style texts of page elements: the pixel sizes read from any text are never negative, and a size set into
// any text reads back as set.
#include <cstdint>

#include "FuzzInput.h"
#include "platform/browser/HtmlStyle.h"

using platform::browser::StylePixels;
using platform::browser::WithStylePixels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string style = fuzz::WideText(fuzz::Bytes(data, size));
  for (const char16_t* name : {u"width", u"height"}) {
    FUZZ_CHECK(StylePixels(style, name) >= 0);
    const std::u16string changed = WithStylePixels(style, name, 123);
    FUZZ_CHECK(StylePixels(changed, name) == 123);
  }
  return 0;
}
