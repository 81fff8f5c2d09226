// Byte counts as the short texts users read ("1024", "1 KB", "1.50 MB") and back.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// Up to 1024 the count itself ("%d"); above that kilobytes "%.0f KB", then "%.2f MB", "%.2f GB" or "%.2f TB", with
// the user's decimal separator; empty above 1024 TB.
CString FormatByteSize(const INT64& count);

// Reads a size as FormatByteSize writes it for this user: a number whose decimal separator is the user's (the other
// of "." and "," counts as a thousands separator and is dropped), then an optional unit KB, MB, GB or TB (or KO, MO,
// GO, TO; any case) after blanks. Fractions are read in single precision and scaled by 1024 per unit. The text is
// left with the separators made plain: thousands separators gone, the decimal separator turned into ".".
// Returns 0 for a text without a leading number or with a size beyond 64 bits.
INT64 ParseByteSize(CString& text);
