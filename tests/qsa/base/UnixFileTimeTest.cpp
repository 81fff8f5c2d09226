// Unix seconds and file times: the epochs line up, times before 1601 take the earliest file time, and parts of a
// second are dropped downwards, also before 1970.
#include <gtest/gtest.h>

#include "qsa/base/UnixFileTime.h"

namespace {

constexpr ULONGLONG kUnixEpoch = 116444736000000000ull;
constexpr ULONGLONG kSecond = 10000000ull;

FILETIME FileTimeOf(ULONGLONG units) {
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

ULONGLONG UnitsOf(const FILETIME& fileTime) {
  return (static_cast<ULONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

TEST(UnixFileTime, SecondsBecomeFileTimes) {
  const struct {
    LONGLONG seconds;
    ULONGLONG units;
  } rows[] = {{0, kUnixEpoch},
              {1, kUnixEpoch + kSecond},
              {-1, kUnixEpoch - kSecond},
              {1767225600, kUnixEpoch + 1767225600ull * kSecond},
              {-11644473600, 0},
              {-11644473601, 0},
              {-20000000000, 0},
              {32503680000, kUnixEpoch + 32503680000ull * kSecond}};
  for (const auto& row : rows) EXPECT_EQ(UnitsOf(FileTimeFromUnixSeconds(row.seconds)), row.units) << row.seconds;
}

TEST(UnixFileTime, FileTimesBecomeWholeSecondsRoundedDown) {
  const struct {
    ULONGLONG units;
    LONGLONG seconds;
  } rows[] = {{kUnixEpoch, 0},
              {kUnixEpoch + kSecond - 1, 0},
              {kUnixEpoch + kSecond, 1},
              {kUnixEpoch - 1, -1},
              {kUnixEpoch - kSecond, -1},
              {kUnixEpoch - kSecond - 1, -2},
              {0, -11644473600},
              {kUnixEpoch + 1767225600ull * kSecond + 5, 1767225600}};
  for (const auto& row : rows) EXPECT_EQ(UnixSecondsFromFileTime(FileTimeOf(row.units)), row.seconds) << row.units;
}

}  // namespace
