// The album service's error ids and their user-visible texts: one fixed table for the whole process, never changed
// after load, so clients made and destroyed on any thread read it without a lock.
#pragma once

#include "platform/types/BaseTypes.h"

// The id the service's fatal error has; also the id of an error answer that names no usable id.
inline constexpr DWORD kAlbumServiceFatalError = 10000;

// The text of an error id; null for an id the table does not hold.
const WCHAR* FindAlbumServiceErrorText(DWORD id);
// The number of ids the table holds.
int AlbumServiceErrorCount();
