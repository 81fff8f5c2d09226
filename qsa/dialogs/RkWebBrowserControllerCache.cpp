// Clearing the Internet URL cache before a visible web dialog shows its page.
#include <vector>

#include "platform/inet/UrlCache.h"
#include "platform/mfc/CException.h"
#include "platform/types/LastError.h"
#include "qsa/base/InternetErrorText.h"
#include "qsa/dialogs/RkWebBrowserController.h"
#include "qsa/transport/ExceptionResult.h"
#include "qsa_helper/BasicLogLog.h"

namespace {

// The largest entry record the walk makes room for.
constexpr DWORD kMaxEntryBytes = 1024 * 1024;

void LogCacheError(int line, DWORD error) {
  // WinINet keeps the texts of its own error codes apart from the system's, so an empty system
  // text leads to a second lookup.
  CString text = GetSystemErrorMessage(error);
  if (text.IsEmpty()) text = GetWinInetErrorText(error);
  LogPrintf(g_pBasicLog, 3, u"LOG_WRITE_ERROR_2[File: %s, Line: %d]\n%s", u"" __FILE__, line, text);
}

void DeleteCacheGroups() {
  GROUPID group = 0;
  const HANDLE find = FindFirstUrlCacheGroup(0, CACHEGROUP_SEARCH_ALL, nullptr, 0, &group, nullptr);
  if (find == nullptr) return;
  do {
    if (!DeleteUrlCacheGroup(group, CACHEGROUP_FLAG_FLUSHURL_ONDELETE, nullptr)) {
      // The error is read before logging, since calls made there can change the thread's last
      // error.
      const DWORD error = GetLastError();
      LogCacheError(__LINE__, error);
      // A group that is already gone does not stop the walk; another error does, and the search
      // handle is still closed below.
      if (error != ERROR_FILE_NOT_FOUND) break;
    }
  } while (FindNextUrlCacheGroup(find, &group, nullptr));
  FindCloseUrlCache(find);
}

// One walk step into the buffer, grown to the size the cache asks for.
template <class Step>
bool NextEntry(std::vector<BYTE>& buffer, Step step) {
  DWORD size = static_cast<DWORD>(buffer.size());
  if (step(reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOW>(buffer.data()), &size)) return true;
  // A call that finds the buffer too small writes the needed size into size. For example, 9000
  // bytes asked of a 5000-byte buffer grow it to 9000, and the second call fills it. An entry
  // above the limit ends the walk, as does the normal end of the list.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size > kMaxEntryBytes) return false;
  buffer.resize(size);
  return step(reinterpret_cast<LPINTERNET_CACHE_ENTRY_INFOW>(buffer.data()), &size);
}

void DeleteCacheEntries() {
  std::vector<BYTE> buffer(sizeof(INTERNET_CACHE_ENTRY_INFOW) + 4096);
  HANDLE find = nullptr;
  const auto first = [&find](LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
    // A first try with too small a buffer leaves find null, so the retry starts the search again
    // without leaking a handle.
    find = FindFirstUrlCacheEntryW(nullptr, entry, size);
    return find != nullptr;
  };
  const auto next = [&find](LPINTERNET_CACHE_ENTRY_INFOW entry, LPDWORD size) {
    return FindNextUrlCacheEntryW(find, entry, size) != FALSE;
  };
  for (bool found = NextEntry(buffer, first); found; found = NextEntry(buffer, next)) {
    const auto* entry = reinterpret_cast<const INTERNET_CACHE_ENTRY_INFOW*>(buffer.data());
    // An entry that cannot be deleted is logged and the walk goes on to the next.
    if (entry->lpszSourceUrlName != nullptr && !DeleteUrlCacheEntryW(entry->lpszSourceUrlName)) {
      LogCacheError(__LINE__, GetLastError());
    }
  }
  if (find != nullptr) FindCloseUrlCache(find);
}

}  // namespace

void RkWebBrowserController::ClearUrlCache() {
  try {
    // Deleting a group with the flush flag also removes its entries, so the second walk takes what
    // is left.
    DeleteCacheGroups();
    DeleteCacheEntries();
  } catch (CException* raised) {
    ExceptionResult(raised, {u"" __FILE__, __LINE__});
  }
}
