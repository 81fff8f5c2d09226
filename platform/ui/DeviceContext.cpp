/*
 * Hands out opaque device context handles and records in one locked table which of them are out
 * and how each was made. CreateDCW and GetDC add a handle, DeleteDC and ReleaseDC take it away,
 * and GetDeviceCaps answers only for a handle still in the table. The table does not record which
 * window a handle was asked for.
 */
#include "platform/ui/DeviceContext.h"

#include <mutex>
#include <unordered_map>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "platform/ui/Dpi.h"
#include "platform/ui/Window.h"

namespace {

// How a context was made, which says how it is given back.
enum class ContextKind { Created, Window };

// The contexts that are out. Guards contexts_ and nextHandle_.
class ContextTable {
 public:
  HDC Add(ContextKind kind) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto handle = reinterpret_cast<HDC>(nextHandle_);
    nextHandle_ += 4;
    contexts_[handle] = kind;
    return handle;
  }

  bool Remove(HDC dc, ContextKind kind) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = contexts_.find(dc);
    // A context goes back the way it came: DeleteDC on one from GetDC fails and leaves it in the
    // table, where ReleaseDC can still take it.
    if (it == contexts_.end() || it->second != kind) return false;
    contexts_.erase(it);
    return true;
  }

  bool Has(HDC dc) {
    std::lock_guard<std::mutex> hold(lock_);
    return contexts_.count(dc) != 0;
  }

 private:
  std::mutex lock_;
  std::unordered_map<HDC, ContextKind> contexts_;
  // Context handles are never reused.
  ULONG_PTR nextHandle_ = 0x30000;
};

ContextTable& Contexts() {
  static ContextTable* const table = new ContextTable;  // outlives static objects that still give contexts back
  return *table;
}

}  // namespace

HDC CreateDCW(LPCWSTR driver, LPCWSTR, LPCWSTR, const void*) {
  // The comparison ignores case, so "display" is accepted too.
  if (!driver || lstrcmpiW(driver, u"DISPLAY") != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Contexts().Add(ContextKind::Created);
}

BOOL DeleteDC(HDC dc) { return Contexts().Remove(dc, ContextKind::Created); }

HDC GetDC(HWND window) {
  if (window && !IsWindow(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return Contexts().Add(ContextKind::Window);
}

int ReleaseDC(HWND, HDC dc) { return Contexts().Remove(dc, ContextKind::Window) ? 1 : 0; }

int GetDeviceCaps(HDC dc, int index) {
  // Both kinds of context give the same answer, because the resolution belongs to the display and
  // not to the handle.
  if (!Contexts().Has(dc)) return 0;
  const platform::DisplayDpi dpi = platform::CurrentDisplayDpi();
  if (index == LOGPIXELSX) return static_cast<int>(dpi.x);
  if (index == LOGPIXELSY) return static_cast<int>(dpi.y);
  return 0;
}
