#include "qsa/base/UnixFileTime.h"

namespace {

constexpr LONGLONG kUnitsPerSecond = 10000000;
// The Unix epoch in file-time units: the 369 years (89 of them leap years) from 1601 to 1970.
constexpr LONGLONG kUnixEpochUnits = 116444736000000000;

}  // namespace

FILETIME FileTimeFromUnixSeconds(LONGLONG unixSeconds) {
  const LONGLONG earliest = -kUnixEpochUnits / kUnitsPerSecond;
  const LONGLONG units = unixSeconds < earliest ? 0 : unixSeconds * kUnitsPerSecond + kUnixEpochUnits;
  FILETIME fileTime{};
  fileTime.dwLowDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(units) & 0xFFFFFFFFu);
  fileTime.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(units) >> 32);
  return fileTime;
}

LONGLONG UnixSecondsFromFileTime(const FILETIME& fileTime) {
  const ULONGLONG value = (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
  const LONGLONG units = static_cast<LONGLONG>(value) - kUnixEpochUnits;
  const LONGLONG seconds = units / kUnitsPerSecond;
  return units % kUnitsPerSecond < 0 ? seconds - 1 : seconds;
}
