// Code-page conversions with Windows signatures and rules. The ANSI code page is Windows-1252 on every machine, with
// its five undefined bytes mapped to U+0081, U+008D, U+008F, U+0090 and U+009D so that every byte survives a round
// trip; UTF-8 is coded here; other code pages go through iconv.
#pragma once

#include "platform/types/BaseTypes.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

// cbMultiByte/cchWideChar -1: the input is NUL-terminated and the count returned includes the NUL. An output size of
// 0 asks for the size needed. A too-small output fails with ERROR_INSUFFICIENT_BUFFER and writes nothing; an unknown
// code page fails with ERROR_INVALID_PARAMETER, flags the page does not take with ERROR_INVALID_FLAGS.
// Bytes a page does not define become U+FFFD, or fail with ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByteStr, int cbMultiByte, LPWSTR wideCharStr,
                        int cchWideChar);
// A character the page lacks becomes lpDefaultChar (default "?") and sets *lpUsedDefaultChar; there is no best-fit
// mapping, so every call behaves as with WC_NO_BEST_FIT_CHARS. For CP_UTF8 and CP_UTF7 both pointers must be null;
// an unpaired surrogate becomes U+FFFD, or fails with ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideCharStr, int cchWideChar, LPSTR multiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

UINT GetACP();
UINT GetOEMCP();
// TRUE for a code page number that converts here; the stand-ins CP_ACP, CP_OEMCP, CP_MACCP, CP_THREAD_ACP are not
// code page numbers and give FALSE.
BOOL IsValidCodePage(UINT codePage);
