// Pages of a module's resource table, as the browser shows them: "res://<module file>/<name>" or
// "res://<module file>/<type>/<name>", the module file raw or with %xx escapes, the type a number ("23" or "#23",
// RT_HTML when absent), the name compared without regard to case.
#pragma once

#include <string_view>

#include "platform/browser/PageFetch.h"

namespace platform::browser {

// True for an address of the res: scheme.
bool IsResourceAddress(std::u16string_view url);

// The resource's bytes with the content type its name's extension gives; a module that cannot be loaded or a name
// it does not hold is INET_E_RESOURCE_NOT_FOUND.
FetchedPage FetchResourcePage(std::u16string_view url);

}  // namespace platform::browser
