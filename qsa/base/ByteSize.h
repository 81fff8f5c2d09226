// Byte counts as the short texts users read ("1024", "1 KB", "1.50 MB") and back.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// Up to 1024 the count itself ("%d"); above that kilobytes "%.0f KB", then "%.2f MB", "%.2f GB" or "%.2f TB", with
// the user's decimal separator; empty above 1024 TB.
CString FormatByteSize(const INT64& count);

// Reads a size as FormatByteSize writes it for a user of any locale: a number with "." or "," as its decimal
// separator (a dot as second character with a comma behind it groups thousands, as in "1.024,5"; a comma with a dot
// anywhere groups thousands, as in "1,024.5"), then an optional unit KB, MB, GB or TB (or KO, MO, GO, TO; any case)
// after blanks, for whole numbers and fractions alike. Fractions are read in single precision and scaled by 1024 per
// unit. The text is left with the separators made plain: thousands separators gone, the decimal separator ".".
// Returns 0 for a text without a leading number or with a size beyond 64 bits.
INT64 ParseByteSize(CString& text);
