// The cookie file of a browser view's profile: the jar's cookies with an expiry date, one a line, read back when
// a view on the same profile starts. A missing, broken or oversized file gives an empty jar; a save replaces the
// file at once (a new file moved over the old one), so a reader never sees half of one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inet/CookieJar.h"

namespace platform::inet {

// The largest cookie file read; a longer one is taken as broken.
inline constexpr size_t kMaxCookieFileBytes = 1024 * 1024;

// The cookies of a file's text; nullopt when any line is malformed. An empty text holds none.
std::optional<std::vector<CookieJar::Cookie>> ParseCookieFile(std::string_view text);
std::string FormatCookieFile(const std::vector<CookieJar::Cookie>& cookies);

// A jar holding the file's cookies; an empty one when the file is missing, and also (with a line on the debugger
// output) when it is unreadable, broken or longer than kMaxCookieFileBytes.
std::shared_ptr<CookieJar> LoadCookieFile(const std::u16string& path);
// Writes the jar's persistent cookies to the file; false (the old file kept) when it cannot be written.
bool SaveCookieFile(const std::u16string& path, CookieJar& jar);

}  // namespace platform::inet
