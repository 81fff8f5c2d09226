// The COM task allocator: memory that one module hands to another (strings of SHGetKnownFolderPath, addresses given
// back to a browser), always released with CoTaskMemFree whoever allocated it.
#pragma once

#include "platform/types/BaseTypes.h"

// Null when the memory cannot be had; a size of 0 still yields a block that must be freed.
LPVOID CoTaskMemAlloc(SIZE_T size);
// Null block: like CoTaskMemAlloc; size 0 with a block: frees it and returns null. On failure the old block stays.
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
// Null is ignored.
void CoTaskMemFree(LPVOID block);
