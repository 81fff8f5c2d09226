// The C runtime's wide-string and wide-character functions over WCHAR (UTF-16 code units), under their CRT names.
// Case mapping and classification follow the calling thread's C locale (setlocale/uselocale), as the CRT follows its
// locale: in the "C" locale only the ASCII letters change case.
#pragma once

// The standard headers come first: they bring the C functions into std:: by name, and they must do so before the
// WCHAR overloads below exist, or std::wcstol and its kin would become ambiguous overload sets.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

#include "platform/types/BaseTypes.h"

size_t wcslen(const WCHAR* s);
size_t wcsnlen(const WCHAR* s, size_t maxCount);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t count);
const WCHAR* wcschr(const WCHAR* s, WCHAR c);
WCHAR* wcschr(WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
WCHAR* wcsrchr(WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* s, const WCHAR* find);
WCHAR* wcsstr(WCHAR* s, const WCHAR* find);
const WCHAR* wcspbrk(const WCHAR* s, const WCHAR* set);
WCHAR* wcspbrk(WCHAR* s, const WCHAR* set);
size_t wcsspn(const WCHAR* s, const WCHAR* set);
size_t wcscspn(const WCHAR* s, const WCHAR* set);
WCHAR* wcscpy(WCHAR* dest, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dest, const WCHAR* src, size_t count);
WCHAR* wcscat(WCHAR* dest, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dest, const WCHAR* src, size_t count);
// Bounded copies: on a too-small or null destination they store an empty string (if they can) and return EINVAL or
// ERANGE, as the CRT's secure functions do, instead of writing past the buffer. wcsncpy_s with count _TRUNCATE
// copies what fits and returns STRUNCATE when it had to cut.
#define _TRUNCATE (static_cast<size_t>(-1))
#define STRUNCATE 80
int wcscpy_s(WCHAR* dest, size_t destCount, const WCHAR* src);
int wcsncpy_s(WCHAR* dest, size_t destCount, const WCHAR* src, size_t count);
int wcscat_s(WCHAR* dest, size_t destCount, const WCHAR* src);
// A malloc'ed copy (release with free), nullptr for nullptr.
WCHAR* _wcsdup(const WCHAR* s);

int _wcsicmp(const WCHAR* a, const WCHAR* b);
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t count);
int wcscoll(const WCHAR* a, const WCHAR* b);
int _wcsicoll(const WCHAR* a, const WCHAR* b);
WCHAR* _wcslwr(WCHAR* s);
WCHAR* _wcsupr(WCHAR* s);

// Number conversions: leading white space, an optional sign, base 0 (prefix decides), 2..36, "0x" allowed for 16;
// they stop at the first character that does not fit and clamp on overflow with errno = ERANGE.
LONG wcstol(const WCHAR* s, WCHAR** end, int base);
ULONG wcstoul(const WCHAR* s, WCHAR** end, int base);
INT64 _wcstoi64(const WCHAR* s, WCHAR** end, int base);
UINT64 _wcstoui64(const WCHAR* s, WCHAR** end, int base);
double wcstod(const WCHAR* s, WCHAR** end);
int _wtoi(const WCHAR* s);
LONG _wtol(const WCHAR* s);
INT64 _wtoi64(const WCHAR* s);
double _wtof(const WCHAR* s);

WCHAR towlower(WCHAR c);
WCHAR towupper(WCHAR c);
bool iswspace(WCHAR c);
bool iswdigit(WCHAR c);
bool iswalpha(WCHAR c);
bool iswalnum(WCHAR c);
bool iswupper(WCHAR c);
bool iswlower(WCHAR c);
bool iswxdigit(WCHAR c);
