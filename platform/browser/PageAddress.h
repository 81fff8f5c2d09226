// Addresses a page refers to: a relative address taken against the page's own (http, https and res: alike), and
// the text a form sends (its fields form-encoded as UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::browser {

// An address with a scheme stays as it is, and so does any address against a base without "scheme://";
// "//host/..." takes the base's scheme, "/path" its scheme and host (for res: its module), "?query" and "#part"
// its path; anything else replaces the base's last path segment.
std::u16string ResolveAddress(std::u16string_view base, std::u16string_view reference);

// name=value pairs joined with "&", blanks as "+", every other byte outside A-Z a-z 0-9 - . _ * as %XX.
std::string FormEncode(const std::vector<std::pair<std::u16string, std::u16string>>& fields);

}  // namespace platform::browser
