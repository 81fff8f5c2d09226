// The COM stream over a file (SHCreateStreamOnFileEx, SHCreateStreamOnFileW): reads, writes, seeks and sizes go
// straight to the file through the layer's file functions.
#pragma once

#include "platform/com/Stream.h"

#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_READ 0x00000030L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L
#define STGM_CREATE 0x00001000L
#define STGM_FAILIFTHERE 0x00000000L

// Opens or creates the file: STGM_CREATE makes it anew (created or emptied); without it the file is opened when
// create is FALSE and created, only when missing, when create is TRUE. attributes are those of a new file; the
// template must be null. The failure is the file function's error as an HRESULT. A read at the end of the file gives
// S_FALSE with the bytes there were; Clone, Revert and region locks are not supported (STG_E_INVALIDFUNCTION).
HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD attributes, BOOL create, IStream* streamTemplate,
                               IStream** stream);
// The same with STGM_CREATE deciding alone, as SHCreateStreamOnFileEx with create FALSE.
HRESULT SHCreateStreamOnFileW(LPCWSTR file, DWORD mode, IStream** stream);
