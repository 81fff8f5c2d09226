// The private-profile (ini file) functions with their Windows signatures and rules: sections and keys matched
// without regard to case, the first match wins, values trimmed of blanks and tabs with one pair of surrounding
// quotes dropped, ";" comment lines, CRLF or LF lines, 8-bit (ANSI code page), UTF-8 with BOM and UTF-16LE with BOM
// files. A file name without a folder is looked for in the Windows folder, C:\windows; a null one is win.ini there.
// Parsed files are cached until the file changes on disk; every write replaces the file atomically and keeps every
// line it does not change byte for byte, and the file's coding.
#pragma once

#include "platform/types/BaseTypes.h"

// A null section lists the section names and a null key the keys of the section, each NUL-terminated with one more
// NUL at the end. A too-small buffer gets the text cut and terminated: nSize - 1 is returned for one value,
// nSize - 2 for a list. A missing key gives the default without its trailing blanks.
DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName);
// The value's leading decimal digits with an optional sign ("0x" is not read as hexadecimal); 0 when the value has
// no digits, nDefault when the key is missing or empty.
UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName);
// The section's lines as "key=value" strings, a list as above.
DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName);
DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName);
// A null key deletes the section, a null string the key; the file is created (8-bit) when missing. With all three
// names null the file's cached copy is dropped and the result is FALSE, as Windows answers a flush.
BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName);
// Replaces the section's lines by the list of "key=value" strings in lpString; a null list deletes the section.
BOOL WritePrivateProfileSectionW(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName);
