// The system message formatter: message texts from a string or from the table of system error texts, with "%1" to
// "%99" inserts (each with an optional printf format between "!" signs), and the local heap its results live on.
#pragma once

#include <cstdarg>

#include "platform/types/BaseTypes.h"

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Null when the memory cannot be had (GetLastError: ERROR_NOT_ENOUGH_MEMORY).
HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// Null on success; null is ignored.
HLOCAL LocalFree(HLOCAL memory);

// Returns the characters stored without the NUL, 0 on failure with the reason in GetLastError. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer points at an LPWSTR that receives a LocalAlloc block of at least size
// characters; otherwise buffer holds size characters. Arguments: a va_list*, or with FORMAT_MESSAGE_ARGUMENT_ARRAY an
// array of DWORD_PTR values. System texts are English and end with "\r\n"; a code without text fails with
// ERROR_MR_MID_NOT_FOUND. With FORMAT_MESSAGE_FROM_HMODULE, source is a module whose message table is asked first:
// only the WinINet module has one; any other fails with ERROR_RESOURCE_TYPE_NOT_FOUND unless the system is asked too.
// Results above 128 KB fail with ERROR_MORE_DATA.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     va_list* arguments);
