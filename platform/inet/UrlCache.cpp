#include "platform/inet/UrlCache.h"

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

BOOL FailWith(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

HANDLE FindFirstUrlCacheEntryW(LPCWSTR, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD) {
  SetLastError(ERROR_NO_MORE_ITEMS);
  return nullptr;
}

BOOL FindNextUrlCacheEntryW(HANDLE, LPINTERNET_CACHE_ENTRY_INFOW, LPDWORD) { return FailWith(ERROR_INVALID_HANDLE); }

BOOL FindCloseUrlCache(HANDLE) { return FailWith(ERROR_INVALID_HANDLE); }

BOOL DeleteUrlCacheEntryW(LPCWSTR url) {
  return FailWith(url == nullptr ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
}

HANDLE FindFirstUrlCacheGroup(DWORD, DWORD, LPVOID, DWORD, GROUPID*, LPVOID) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  return nullptr;
}

BOOL FindNextUrlCacheGroup(HANDLE, GROUPID*, LPVOID) { return FailWith(ERROR_INVALID_HANDLE); }

BOOL DeleteUrlCacheGroup(GROUPID, DWORD, LPVOID) { return FailWith(ERROR_FILE_NOT_FOUND); }
