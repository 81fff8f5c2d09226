// The URL cache of the Internet functions, walked and cleared by the browser's owners. The engine keeps no cache
// on disk (every request is sent anew), so the store is always empty: a walk finds nothing and a deletion finds
// no entry.
#pragma once

#include "platform/types/BaseTypes.h"

typedef LONGLONG GROUPID;

#define CACHEGROUP_SEARCH_ALL 0x00000000u
#define CACHEGROUP_FLAG_FLUSHURL_ONDELETE 0x00000002u

struct INTERNET_CACHE_ENTRY_INFOW {
  DWORD dwStructSize;
  LPWSTR lpszSourceUrlName;
  LPWSTR lpszLocalFileName;
  DWORD CacheEntryType;
  DWORD dwUseCount;
  DWORD dwHitRate;
  DWORD dwSizeLow;
  DWORD dwSizeHigh;
  FILETIME LastModifiedTime;
  FILETIME ExpireTime;
  FILETIME LastAccessTime;
  FILETIME LastSyncTime;
  LPWSTR lpHeaderInfo;
  DWORD dwHeaderInfoSize;
  LPWSTR lpszFileExtension;
  union {
    DWORD dwReserved;
    DWORD dwExemptDelta;
  };
};
typedef INTERNET_CACHE_ENTRY_INFOW* LPINTERNET_CACHE_ENTRY_INFOW;

// Null with ERROR_NO_MORE_ITEMS: the store holds no entry.
HANDLE FindFirstUrlCacheEntryW(LPCWSTR searchPattern, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD entrySize);
// FALSE with ERROR_INVALID_HANDLE: no walk is ever open.
BOOL FindNextUrlCacheEntryW(HANDLE find, LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD entrySize);
BOOL FindCloseUrlCache(HANDLE find);
// FALSE with ERROR_FILE_NOT_FOUND.
BOOL DeleteUrlCacheEntryW(LPCWSTR url);
// Null with ERROR_FILE_NOT_FOUND: there are no cache groups.
HANDLE FindFirstUrlCacheGroup(DWORD flags, DWORD filter, LPVOID searchCondition, DWORD searchConditionSize,
                              GROUPID* group, LPVOID reserved);
BOOL FindNextUrlCacheGroup(HANDLE find, GROUPID* group, LPVOID reserved);
BOOL DeleteUrlCacheGroup(GROUPID group, DWORD flags, LPVOID reserved);
