#include "qsa_helper/BasicLogLineClock.h"

#include <string_view>

#include "platform/kernel/Clock.h"

namespace {

constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerSecond = 10000000;
// Differences beyond this many milliseconds (either way) no longer fit the field.
constexpr LONGLONG kMaxShownDiffMs = 9999;

ULONGLONG ValueOf(const FILETIME& time) {
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeOf(ULONGLONG value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

}  // namespace

void C_BasicLog_LineClock::EnterSecond(ULONGLONG utc) {
  const FILETIME universal = FileTimeOf(utc);
  FILETIME local{};
  FileTimeToLocalFileTime(&universal, &local);
  m_localOffset = static_cast<LONGLONG>(ValueOf(local) - utc);
  SYSTEMTIME time{};
  FileTimeToSystemTime(&local, &time);
  C_BasicLog_Prefix text;
  text.AppendDecimal(time.wDay, 2);
  text.Append(u'.');
  text.AppendDecimal(time.wMonth, 2);
  text.Append(u'.');
  text.AppendDecimal(time.wYear, 4);
  text.Append(u' ');
  text.AppendDecimal(time.wHour, 2);
  text.Append(u':');
  text.AppendDecimal(time.wMinute, 2);
  text.Append(u':');
  text.AppendDecimal(time.wSecond, 2);
  text.Append(u'.');
  m_secondChars = text.Size();
  std::char_traits<WCHAR>::copy(m_secondText, text.Data(), m_secondChars);
  m_utcSecond = utc / kTicksPerSecond;
}

size_t C_BasicLog_LineClock::Append(C_BasicLog_Prefix& prefix) {
  FILETIME universal{};
  GetSystemTimeAsFileTime(&universal);
  const ULONGLONG utc = ValueOf(universal);
  if (utc / kTicksPerSecond != m_utcSecond) {
    EnterSecond(utc);
  }
  const ULONGLONG localMs = (utc + m_localOffset) / kTicksPerMs;
  const ULONGLONG now = localMs * kTicksPerMs;
  const LONGLONG diffMs = static_cast<LONGLONG>(now - m_lastLineTime) / static_cast<LONGLONG>(kTicksPerMs);
  m_lastLineTime = now;

  prefix.Append(std::u16string_view(m_secondText, m_secondChars));
  prefix.AppendDecimal(localMs % 1000, 3);
  prefix.Append(u' ');
  const size_t diffField = prefix.Size();
  if (diffMs == 0) {
    prefix.Append(u"       ");
  } else if (diffMs > kMaxShownDiffMs || diffMs < -kMaxShownDiffMs) {
    prefix.Append(u"###### ");
  } else {
    const LONGLONG magnitude = diffMs < 0 ? -diffMs : diffMs;
    prefix.Append(diffMs < 0 ? u'-' : u'+');
    prefix.AppendDecimal(static_cast<ULONGLONG>(magnitude / 1000), 1);
    prefix.Append(u'.');
    prefix.AppendDecimal(static_cast<ULONGLONG>(magnitude % 1000), 3);
    prefix.Append(u' ');
  }
  prefix.Append(u' ');
  return diffField;
}
