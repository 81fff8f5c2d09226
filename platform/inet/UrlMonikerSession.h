// The process's URL-moniker session: the tables of MIME filters (by the exact Content-Type text) and name-space
// handlers (by protocol, without regard to case) that class factories are registered in, and what the browser's
// bindings look up in them.
#pragma once

#include <string_view>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/inet/InternetProtocol.h"

namespace platform::inet {

// The factory registered last as MIME filter for exactly this type text; null when there is none.
CComPtr<IClassFactory> MimeFilterFor(std::u16string_view type);
// The name-space handlers of the protocol, the one registered last first.
std::vector<CComPtr<IClassFactory>> NameSpacesFor(std::u16string_view protocol);
// Whether any filter or handler is registered, so that a fetch needs a binding at all.
bool HasUrlMonikerRegistrations();

}  // namespace platform::inet
