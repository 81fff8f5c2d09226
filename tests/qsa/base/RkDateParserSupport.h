// Shared pieces of the date parser tests: a parser with its internal steps opened, a time-zone scope, and the
// conversions between the stored FILETIME and Unix seconds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/kernel/Clock.h"
#include "qsa/base/RkDateParser.h"

namespace datetest {

class OpenDateParser : public CRkDateParser {
 public:
  using CRkDateParser::DetectFormat;
  using CRkDateParser::FindTimeZone;
  using CRkDateParser::IsTokenDate;
  using CRkDateParser::ParseDetectedForm;
  using CRkDateParser::ParseGermanDate;
  using CRkDateParser::ParseHttpDate;
  using CRkDateParser::ParseLongDate;
  using CRkDateParser::ParseTokenDate;
  using CRkDateParser::TDateTokens;
  using CRkDateParser::TokenizeDate;
};

// Makes TZ name the zone while it lives and re-reads the zone rules; the previous TZ comes back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    const char* previous = std::getenv("TZ");
    if (previous != nullptr) m_previous = previous;
    setenv("TZ", zone, 1);
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    if (m_previous) {
      setenv("TZ", m_previous->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> m_previous;
};

// A zone written as a POSIX rule, so no zone files are needed: UTC+1, with daylight time UTC+2 from the last Sunday
// of March to the last Sunday of October.
constexpr const char* kRuleZone = "CET-1CEST,M3.5.0,M10.5.0/3";
// A zone half an hour off the full hours, without daylight time.
constexpr const char* kHalfHourZone = "<+0530>-5:30";

inline long long UnixSeconds(const FILETIME& fileTime) {
  return static_cast<long long>(platform::UnixTimeFromFileTime(fileTime).tv_sec);
}

inline long long Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  return static_cast<long long>(timegm(&fields));
}

// The Unix seconds the parser stored for the text, or nothing when it returned 0.
inline std::optional<long long> ParsedSeconds(const CString& text) {
  CRkDateParser parser;
  if (parser.ParseDate(text) != 1) return std::nullopt;
  FILETIME stored{};
  if (!parser.GetFileTime(&stored)) return std::nullopt;
  return UnixSeconds(stored);
}

// True when the system holds the rules of the named zone.
inline bool HasZoneData(const std::string& zone) {
  const char* dir = std::getenv("TZDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/usr/share/zoneinfo") + "/" + zone;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace datetest
