// OLE automation dates: a DATE counts days since 1899-12-30 00:00 with the time of day as the fraction (for days
// before that the fraction still counts forward: -1.25 is 1899-12-29 06:00), and the parser of date texts.
#pragma once

#include "orvekqsa/Variant.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

#define LOCALE_NEUTRAL 0x0000
#define LOCALE_INVARIANT 0x007F
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NOUSEROVERRIDE 0x80000000u

#define VAR_TIMEVALUEONLY 0x00000001u
#define VAR_DATEVALUEONLY 0x00000002u

// VarDateFromStr accepts a date, a time or both as Windows does in its common forms, and refuses zones and ISO 'T':
// numeric dates with '/', '-', '.' or blanks in the locale's order (another order when that gives no valid date; a
// first number of three or four digits starts year-month-day), English month names (full or three letters), English
// weekday names (ignored), two-digit years as 1930 to 2029, a missing year as the current one, times h:mm[:ss] or h
// with AM/PM. Any other word (zone names included), a 'T' between date and time, a sign or a fraction is refused.
// The user's and the system's default locale take their date order from the environment's LC_TIME; other LCIDs
// from their language. DISP_E_TYPEMISMATCH for a text it refuses, E_INVALIDARG for a null pointer.
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);

// Rounds to the nearest second (milliseconds 0); FALSE outside 0100-01-01 to 9999-12-31 23:59:59.
INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime);
// Milliseconds are ignored; a day beyond the month's last moves into the next month and day 0 is the previous
// month's last day. FALSE for a month outside 1 to 12, a day above 31, an hour, minute or second out of range, or a
// date outside the years 100 to 9999.
INT SystemTimeToVariantTime(LPSYSTEMTIME lpSystemTime, DOUBLE* pvtime);
