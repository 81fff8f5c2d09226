#include "platform/inet/HttpDate.h"

#include <curl/curl.h>

#include <ctime>
#include <string>

namespace platform::inet {

namespace {

// No date is longer than this; a longer header is not one.
constexpr size_t kMaxDateChars = 128;

}  // namespace

std::optional<int64_t> ParseHttpDate(std::string_view text) {
  if (text.empty() || text.size() > kMaxDateChars) return std::nullopt;
  const std::string terminated(text);
  const time_t seconds = curl_getdate(terminated.c_str(), nullptr);
  if (seconds == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(seconds);
}

bool HttpDateToSystemTime(std::string_view text, SYSTEMTIME* time) {
  const std::optional<int64_t> seconds = ParseHttpDate(text);
  if (!seconds) return false;
  const time_t value = static_cast<time_t>(*seconds);
  tm parts{};
  if (gmtime_r(&value, &parts) == nullptr) return false;
  const int year = parts.tm_year + 1900;
  if (year < 1601 || year > 30827) return false;
  time->wYear = static_cast<WORD>(year);
  time->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  time->wDay = static_cast<WORD>(parts.tm_mday);
  time->wHour = static_cast<WORD>(parts.tm_hour);
  time->wMinute = static_cast<WORD>(parts.tm_min);
  time->wSecond = static_cast<WORD>(parts.tm_sec);
  time->wMilliseconds = 0;
  return true;
}

}  // namespace platform::inet
