#include "qsa/base/RkDateParser.h"

#include <ctime>
#include <string>
#include <string_view>

#include "platform/com/VarDate.h"
#include "platform/kernel/Clock.h"
#include "platform/types/WinFormat.h"
#include "qsa/base/UnixFileTime.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The source name and the piece size of this unit's LOG_WRITE blocks.
constexpr const WCHAR* kLogSourceFile = u"RkDateParser";
constexpr size_t kLogPieceChars = 5120;
// A number field never counts beyond this: far above every valid field, and no overflow on long digit runs.
constexpr int kNumberCap = 100000;
// TokenizeDate reads no more tokens than the fields it assigns.
constexpr int kDateTokens = 7;
constexpr LONGLONG kSecondsPerDay = 86400;

constexpr const WCHAR* kLongMonths[12] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                          u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr const WCHAR* kEnglishMonths[12] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr const WCHAR* kGermanMonths[12] = {u"Jan", u"Feb", u"M\u00e4r", u"Apr", u"Mai", u"Jun",
                                            u"Jul", u"Aug", u"Sep",      u"Okt", u"Nov", u"Dez"};

struct TZoneEntry {
  const WCHAR* name;
  int hours;
};

// Index 0 means no zone; index 13 also marks a numeric zone.
constexpr int kNumericZone = 13;
constexpr int kZoneCount = 65;
constexpr TZoneEntry kZones[kZoneCount] = {
    {u"", 0},       {u"GMT", 0},    {u"UT", 0},     {u"MEZ", 1},    {u"EST", -5},   {u"EDT", -4},   {u"CST", -6},
    {u"CDT", -5},   {u"MST", -7},   {u"MDT", -6},   {u"PST", -8},   {u"PDT", -7},   {u"1ALPHA", 0}, {u"LOCAL", 0},
    {u"CET", 1},    {u"WET", 0},    {u"MET", 1},    {u"BST", 1},    {u"IST", 1},    {u"MESZ", 2},   {u"EET", 2},
    {u"R1T", 2},    {u"R2T", 3},    {u"BA.T", 3},   {u"USZ3", 4},   {u"USZ4", 5},   {u"USZ5", 6},   {u"NST", 7},
    {u"USZ6", 7},   {u"SST", 7},    {u"CXT", 7},    {u"JT", 8},     {u"USZ7", 8},   {u"CCT", 8},    {u"WEST", 9},
    {u"JST", 9},    {u"USZ8", 9},   {u"SAST", 9},   {u"ACST", 10},  {u"AEST", 10},  {u"USZ9", 10},  {u"GST", 10},
    {u"AEDT", 11},  {u"NFT", 11},   {u"NZT", 12},   {u"NZST", 13},  {u"AZ", 0},     {u"WAT", -1},   {u"AT", -1},
    {u"O", -2},     {u"NDT", -2},   {u"ADT", -3},   {u"BZT2", -3},  {u"NFLT", -3},  {u"AST", -4},   {u"EWT", -4},
    {u"CWT", -5},   {u"MWT", -6},   {u"PWT", -7},   {u"YST", -9},   {u"AKST", -9},  {u"HADT", -9},  {u"HST", -10},
    {u"BE.T", -11}, {u"NT", -11}};
// Universal time is also written out in full; without it "UTC" would no longer be the "UT" it used to contain.
constexpr int kUniversalTimeZone = 2;
constexpr const WCHAR* kUniversalTimeName = u"UTC";

bool IsAsciiAlnum(WCHAR c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// True when name occurs in the text as a whole token, with no letter or digit right before or after it.
bool ContainsToken(std::u16string_view text, std::u16string_view name) {
  for (size_t at = text.find(name); at != std::u16string_view::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !IsAsciiAlnum(text[at - 1])) && (end == text.size() || !IsAsciiAlnum(text[end]))) return true;
  }
  return false;
}

std::u16string_view ViewOf(const CString& text) {
  return std::u16string_view(text.GetString(), static_cast<size_t>(text.GetLength()));
}

// The characters (at, count) of the text; false when they reach beyond its end.
bool Field(const CString& text, int at, int count, CString* field) {
  if (at < 0 || count < 0 || at + count > text.GetLength()) return false;
  *field = text.Mid(at, count);
  return true;
}

// The decimal value of the leading digits; 0 without any.
int LeadingNumber(std::u16string_view text) {
  int value = 0;
  for (size_t i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value >= kNumberCap ? kNumberCap : value * 10 + (text[i] - u'0');
  }
  return value;
}

bool NumberAt(const CString& text, int at, int count, int* value) {
  CString field;
  if (!Field(text, at, count, &field)) return false;
  *value = LeadingNumber(ViewOf(field));
  return true;
}

// Long names for a text longer than three characters, the form's three-letter names for one of three; 0 otherwise.
int MonthNumber(const CString& name, const WCHAR* const (&threeLetterNames)[12]) {
  if (name.GetLength() < 3) return 0;
  const WCHAR* const* table = name.GetLength() == 3 ? threeLetterNames : kLongMonths;
  for (int i = 0; i < 12; ++i) {
    if (name == table[i]) return i + 1;
  }
  return 0;
}

// Reads "%d<sep>%d<sep>%d" as swscanf does: blanks and a sign before each number; a mismatch ends the reading and
// leaves the remaining values 0.
void ScanThreeNumbers(const CString& text, WCHAR separator, int* values) {
  const std::u16string_view rest = ViewOf(text);
  size_t at = 0;
  for (int n = 0; n < 3; ++n) {
    if (n > 0) {
      if (at >= rest.size() || rest[at] != separator) return;
      ++at;
    }
    while (at < rest.size() && (rest[at] == u' ' || (rest[at] >= u'\t' && rest[at] <= u'\r'))) ++at;
    const bool negative = at < rest.size() && rest[at] == u'-';
    if (at < rest.size() && (rest[at] == u'-' || rest[at] == u'+')) ++at;
    const size_t digitsAt = at;
    while (at < rest.size() && rest[at] >= u'0' && rest[at] <= u'9') ++at;
    if (at == digitsAt) return;
    const int value = LeadingNumber(rest.substr(digitsAt));
    values[n] = negative ? -value : value;
  }
}

// Month, day and year as every form checks them before building a time.
bool PassesChecks(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && year >= CRkDateParser::kFirstYear &&
         year <= CRkDateParser::kLastYear;
}

// The offset of a zone as the text gives it: either the machine's local time or a fixed offset from UTC.
struct TZoneOffset {
  bool local = true;
  LONGLONG seconds = 0;
};

TZoneOffset FixedOffset(LONGLONG seconds) { return TZoneOffset{false, seconds}; }

// Zone 13 reads its sign, hours and minutes; a character other than a sign leaves the time local.
bool ZoneOffsetOf(int zone, const CString& zoneText, int signAt, TZoneOffset* offset) {
  if (zone == 0) return true;
  if (zone != kNumericZone) {
    *offset = FixedOffset(static_cast<LONGLONG>(kZones[zone].hours) * 3600);
    return true;
  }
  CString sign;
  int hours = 0;
  int minutes = 0;
  if (!Field(zoneText, signAt, 1, &sign) || !NumberAt(zoneText, signAt + 1, 2, &hours) ||
      !NumberAt(zoneText, signAt + 3, 2, &minutes)) {
    return false;
  }
  const LONGLONG seconds = (hours * 60LL + minutes) * 60;
  if (sign[0] == u'+') *offset = FixedOffset(seconds);
  if (sign[0] == u'-') *offset = FixedOffset(-seconds);
  return true;
}

// The machine zone's offset from UTC (local minus UTC) at a moment.
LONGLONG LocalOffsetAt(LONGLONG utcSeconds) {
  const time_t moment = static_cast<time_t>(utcSeconds);
  tm local{};
  localtime_r(&moment, &local);
  return local.tm_gmtoff;
}

// The UTC moment of a wall-clock time of the machine's zone, given as seconds read as if it were UTC. The offset is
// found explicitly around the time instead of by mktime, whose normalisation moves a time by an hour near a change:
// an ambiguous time is its first occurrence, and a time inside a spring gap keeps the offset before the gap.
LONGLONG UtcOfLocalTime(LONGLONG wallSeconds) {
  tzset();
  const LONGLONG before = LocalOffsetAt(wallSeconds - kSecondsPerDay);
  const LONGLONG after = LocalOffsetAt(wallSeconds + kSecondsPerDay);
  const LONGLONG early = wallSeconds - before;
  if (before == after || LocalOffsetAt(early) == before) return early;
  const LONGLONG late = wallSeconds - after;
  return LocalOffsetAt(late) == after ? late : early;
}

// The UTC moment of the fields read in the zone. A day beyond the month's last (31 November) runs into the next.
LONGLONG UtcSecondsOf(int year, int month, int day, int hour, int minute, int second, const TZoneOffset& zone) {
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  const LONGLONG wall = timegm(&fields);
  return zone.local ? UtcOfLocalTime(wall) : wall - zone.seconds;
}

FILETIME FileTimeOfUtc(LONGLONG utcSeconds) {
  return FileTimeFromUnixSeconds(utcSeconds);
}

CString DateText(int day, int month, int year) {
  CString text;
  text.Format(u"%02d.%02d.%04d", day, month, year);
  return text;
}

// The local date of a stored time, as "%d.%m.%Y".
CString LocalDateText(const FILETIME& fileTime) {
  const time_t moment = static_cast<time_t>(UnixSecondsFromFileTime(fileTime));
  tm local{};
  localtime_r(&moment, &local);
  return DateText(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

CString TodayText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return DateText(now.wDay, now.wMonth, now.wYear);
}

// Writes the message as this unit's LOG_WRITE block at level 7, in pieces the log takes whole.
void LogWriteBlock(int line, const CString& message) {
  if (!g_pBasicLog.IsLevelEnabled(LOG_DEBUG)) return;
  const std::u16string block = winfmt::Format(u"LOG_WRITE[File: %s, Line: %d]\n%s", kLogSourceFile, line, message);
  for (size_t at = 0; at < block.size(); at += kLogPieceChars) {
    LogPrintf(g_pBasicLog, LOG_DEBUG, u"%s", block.substr(at, kLogPieceChars));
  }
}

}  // namespace

BOOL CRkDateFieldException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  return CopyErrorMessage(u"The date has a calendar field out of its range.", error, maxError, helpContext);
}

CRkDateParser::CRkDateParser() : m_time{0, 0} {}

int CRkDateParser::ParseDate(const CString& text) {
  if (text.IsEmpty()) return 0;
  if (ParseOleDate(text)) return 1;
  return ParseDetectedForm(text);
}

BOOL CRkDateParser::GetFileTime(FILETIME* fileTime) const {
  if (fileTime == nullptr || (m_time.dwLowDateTime == 0 && m_time.dwHighDateTime == 0)) return FALSE;
  *fileTime = m_time;
  return TRUE;
}

BOOL CRkDateParser::ParseOleDate(const CString& text) {
  DATE date = 0;
  SYSTEMTIME st{};
  if (FAILED(VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &date)) || !VariantTimeToSystemTime(date, &st) ||
      st.wYear < kFirstYear || st.wYear > kLastYear) {
    return FALSE;
  }
  m_time = FileTimeOfUtc(UtcSecondsOf(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, {}));
  CString message;
  message.Format(u"CRkDateParser::ParseDate(%s) => %s \r\n\tcurrent: %s", text, LocalDateText(m_time), TodayText());
  LogWriteBlock(__LINE__, message);
  return TRUE;
}

int CRkDateParser::ParseDetectedForm(const CString& text) {
  switch (DetectFormat(text)) {
    case 1:
      return ParseSlashDate(text);
    case 2:
      return ParseHttpDate(text);
    case 3:
      return ParseLongDate(text);
    case 4:
      return ParseDashDate(text);
    case 5:
      return ParseShortDate(text);
    case 6:
      return ParseGermanDate(text);
    case 7:
      return ParseTokenDate(text);
    case 8:
      return ParseIsoDate(text);
    default:
      break;
  }
  LogWriteBlock(__LINE__, u"CRkDateParser::ParseDate(failed)");
  return 0;
}

int CRkDateParser::DetectFormat(const CString& text) const {
  const int length = text.GetLength();
  const int comma = text.Find(u',');
  const int dash = text.Find(u'-');
  if (comma >= 0 && length >= 32) return 3;
  if (comma >= 0 && length == 16) return 5;
  if (comma == 3) return 2;
  if (comma == 2) return 6;
  if (text.Find(u'/') >= 0) return 1;
  if (dash >= 0 && dash < 4) return 4;
  if (dash == 4) return 8;
  return IsTokenDate(text) ? 7 : 0;
}

int CRkDateParser::FindTimeZone(const CString& text) const {
  if (text.Find(u'-') >= 0) return kNumericZone;
  const std::u16string_view view = ViewOf(text);
  for (int i = 1; i < kZoneCount; ++i) {
    if (ContainsToken(view, kZones[i].name)) return i;
    if (i == kUniversalTimeZone && ContainsToken(view, kUniversalTimeName)) return i;
  }
  return 0;
}

int CRkDateParser::ZoneOfText(const CString& text) const {
  return text.Find(u'+') >= 0 ? kNumericZone : FindTimeZone(text);
}

int CRkDateParser::StoreFields(const TDateFields& f, int zone, const CString& zoneText, int signAt) {
  if (!PassesChecks(f.year, f.month, f.day)) return 0;
  if (f.hour > 23 || f.minute > 59 || f.second > 59 || f.day > 31) throw new CRkDateFieldException();
  TZoneOffset offset;
  if (!ZoneOffsetOf(zone, zoneText, signAt, &offset)) return 0;
  m_time = FileTimeOfUtc(UtcSecondsOf(f.year, f.month, f.day, f.hour, f.minute, f.second, offset));
  return 1;
}

int CRkDateParser::ParseSlashDate(const CString& text) {
  if (text.GetLength() != 10) return 0;
  int values[3] = {0, 0, 0};
  ScanThreeNumbers(text, u'/', values);
  TDateFields f;
  f.month = values[0];
  f.day = values[1];
  f.year = values[2];
  return StoreFields(f, 0, text, 0);
}

int CRkDateParser::ParseHttpDate(const CString& text) {
  const int length = text.GetLength();
  const int zone = ZoneOfText(text);
  if (length != 30 && length != 31 && !(length == 29 && zone != 0)) return 0;
  TDateFields f;
  CString month;
  if (!NumberAt(text, 5, 2, &f.day) || !Field(text, 8, 3, &month)) return 0;
  f.month = MonthNumber(month, kEnglishMonths);
  if (f.month == 0 && Field(text, 7, 3, &month)) f.month = MonthNumber(month, kEnglishMonths);
  if (!NumberAt(text, 12, 4, &f.year) || !NumberAt(text, 17, 2, &f.hour) || !NumberAt(text, 20, 2, &f.minute) ||
      !NumberAt(text, 23, 2, &f.second)) {
    return 0;
  }
  return StoreFields(f, zone, text, length == 30 ? 25 : 26);
}

int CRkDateParser::ParseLongDate(const CString& text) {
  const int zone = ZoneOfText(text);
  const int comma = text.Find(u',');
  if (text.GetLength() < 32 || zone == 0 || comma < 0) return 0;
  TDateFields f;
  const int monthAt = comma + 5;
  const int blank = text.Find(u' ', monthAt);
  CString month;
  if (!NumberAt(text, comma + 2, 2, &f.day) || blank < 0 || !Field(text, monthAt, blank - monthAt, &month)) return 0;
  f.month = MonthNumber(month, kEnglishMonths);
  if (!NumberAt(text, blank + 1, 4, &f.year) || !NumberAt(text, blank + 6, 2, &f.hour) ||
      !NumberAt(text, blank + 9, 2, &f.minute) || !NumberAt(text, blank + 12, 2, &f.second)) {
    return 0;
  }
  return StoreFields(f, zone, text, blank + 15);
}

int CRkDateParser::ParseDashDate(const CString& text) {
  if (text.GetLength() != 10) return 0;
  int values[3] = {0, 0, 0};
  ScanThreeNumbers(text, u'-', values);
  TDateFields f;
  f.day = values[0];
  f.month = values[1];
  f.year = values[2];
  return StoreFields(f, 0, text, 0);
}

int CRkDateParser::ParseShortDate(const CString& text) {
  if (text.GetLength() != 16) return 0;
  TDateFields f;
  CString month;
  if (!NumberAt(text, 5, 2, &f.day) || !Field(text, 8, 3, &month) || !NumberAt(text, 12, 4, &f.year)) return 0;
  f.month = MonthNumber(month, kEnglishMonths);
  return StoreFields(f, 0, text, 0);
}

int CRkDateParser::ParseGermanDate(const CString& text) {
  const int length = text.GetLength();
  const int zone = ZoneOfText(text);
  if (length != 29 && length != 30 && !(length == 28 && zone != 0)) return 0;
  TDateFields f;
  CString month;
  if (!NumberAt(text, 4, 2, &f.day) || !Field(text, 7, 3, &month) || !NumberAt(text, 11, 4, &f.year) ||
      !NumberAt(text, 16, 2, &f.hour) || !NumberAt(text, 19, 2, &f.minute) || !NumberAt(text, 22, 2, &f.second)) {
    return 0;
  }
  f.month = MonthNumber(month, kGermanMonths);
  return StoreFields(f, zone, text, length == 29 ? 24 : 25);
}

int CRkDateParser::ParseTokenDate(const CString& text) {
  TDateTokens tokens;
  if (!TokenizeDate(text, &tokens)) return 0;
  return StoreFields(tokens.fields, ZoneOfText(tokens.zone), tokens.zone, 0);
}

int CRkDateParser::ParseIsoDate(const CString& text) {
  int values[3] = {0, 0, 0};
  ScanThreeNumbers(text, u'-', values);
  TDateFields f;
  f.year = values[0];
  f.month = values[1];
  f.day = values[2];
  return StoreFields(f, 0, text, 0);
}

BOOL CRkDateParser::TokenizeDate(const CString& text, TDateTokens* tokens) const {
  TDateFields& f = tokens->fields;
  int* const numbers[] = {&f.day, &f.month, &f.year, &f.hour, &f.minute, &f.second};
  int start = 0;
  for (int n = 0; n < kDateTokens && start >= 0; ++n) {
    const CString token = text.Tokenize(u" ,\t\n:", start);
    if (start < 0) break;
    if (n < kDateTokens - 1) {
      *numbers[n] = LeadingNumber(ViewOf(token));
    } else {
      tokens->zone = token;
    }
    if (n == 1 && f.month == 0) f.month = MonthNumber(token, kEnglishMonths);
  }
  if (!PassesChecks(f.year, f.month, f.day)) return FALSE;
  return tokens->zone.Find(u'+') >= 0 || FindTimeZone(tokens->zone) != 0;
}

BOOL CRkDateParser::IsTokenDate(const CString& text) const {
  TDateTokens tokens;
  return TokenizeDate(text, &tokens);
}
