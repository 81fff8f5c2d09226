// The markup of a part of a parsed page, as a browser gives an element's inner and outer HTML: names as parsed,
// attribute values and text escaped where they must be (addresses left as written), script and style text and
// comments as they stand, void elements without an end tag.
#pragma once

#include <libxml/tree.h>

#include <string>

namespace platform::browser {

std::u16string InnerMarkup(const xmlNode* element);
std::u16string OuterMarkup(const xmlNode* node);

}  // namespace platform::browser
