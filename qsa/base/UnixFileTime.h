// Seconds since the Unix epoch (1970) and file times (100-nanosecond units since 1601, UTC), for the dates the
// component reads and writes as Unix seconds.
#pragma once

#include "platform/types/BaseTypes.h"

// The file time of a moment; moments before 1601 give the earliest file time.
FILETIME FileTimeFromUnixSeconds(LONGLONG unixSeconds);
// The whole seconds of a file time, rounded down (also before 1970).
LONGLONG UnixSecondsFromFileTime(const FILETIME& fileTime);
