// Dates of HTTP headers (Last-Modified, Expires, Date, cookie expiry): the three forms HTTP allows (RFC 1123,
// RFC 850 and the C library's asctime form) and the looser forms servers send, read as UTC.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform::inet {

// Seconds since 1970 (UTC), or nothing when the text is no date.
std::optional<int64_t> ParseHttpDate(std::string_view text);
// The same date as a SYSTEMTIME in UTC, with its day of the week; false when the text is no date or lies outside
// the years 1601 to 30827 that a SYSTEMTIME holds.
bool HttpDateToSystemTime(std::string_view text, SYSTEMTIME* time);

}  // namespace platform::inet
