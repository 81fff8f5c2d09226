#include "platform/ui/WindowLong.h"

#include <cstring>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/MessageSend.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowStyles.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::WindowRecord;
using platform::WindowTable;

bool IsPointerOnly(int index) { return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT; }

bool FitsExtraBytes(const WindowRecord& r, int index, size_t width) {
  return index >= 0 && static_cast<size_t>(index) + width <= r.extraBytes.size();
}

// The value at index, or false when the window has no such index.
bool Read(const WindowRecord& r, int index, size_t width, LONG_PTR* value) {
  switch (index) {
    case GWLP_WNDPROC:
      *value = reinterpret_cast<LONG_PTR>(r.procedure);
      return true;
    case GWLP_HINSTANCE:
      *value = reinterpret_cast<LONG_PTR>(r.instance);
      return true;
    case GWLP_HWNDPARENT:
      *value = reinterpret_cast<LONG_PTR>((r.style & WS_CHILD) ? r.parent : r.owner);
      return true;
    case GWLP_ID:
      *value = r.id;
      return true;
    case GWL_STYLE:
      *value = static_cast<LONG_PTR>(r.style);
      return true;
    case GWL_EXSTYLE:
      *value = static_cast<LONG_PTR>(r.exStyle);
      return true;
    case GWLP_USERDATA:
      *value = r.userData;
      return true;
    default:
      break;
  }
  if (!FitsExtraBytes(r, index, width)) return false;
  if (width == sizeof(LONG)) {
    LONG word = 0;
    std::memcpy(&word, r.extraBytes.data() + index, sizeof word);
    *value = word;
  } else {
    std::memcpy(value, r.extraBytes.data() + index, sizeof *value);
  }
  return true;
}

// Stores a value that needs no message; false when the window has no such index.
bool Write(WindowRecord& r, int index, size_t width, LONG_PTR value) {
  switch (index) {
    case GWLP_WNDPROC:
      r.procedure = reinterpret_cast<WNDPROC>(value);
      return true;
    case GWLP_HINSTANCE:
      r.instance = reinterpret_cast<HINSTANCE>(value);
      return true;
    case GWLP_ID:
      r.id = value;
      return true;
    case GWLP_USERDATA:
      r.userData = value;
      return true;
    default:
      break;
  }
  if (!FitsExtraBytes(r, index, width)) return false;
  if (width == sizeof(LONG)) {
    const auto word = static_cast<LONG>(value);
    std::memcpy(r.extraBytes.data() + index, &word, sizeof word);
  } else {
    std::memcpy(r.extraBytes.data() + index, &value, sizeof value);
  }
  return true;
}

LONG_PTR Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

LONG_PTR Get(HWND window, int index, size_t width) {
  LONG_PTR value = 0;
  bool known = false;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) { known = Read(r, index, width, &value); })) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  return known ? value : Fail(ERROR_INVALID_INDEX);
}

LONG_PTR SetStyle(HWND window, int index, DWORD value) {
  WindowTable& table = WindowTable::Instance();
  STYLESTRUCT styles{0, value};
  if (!table.With(window, [&](WindowRecord& r) { styles.styleOld = index == GWL_STYLE ? r.style : r.exStyle; })) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  SendMessageW(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&styles));
  table.With(window, [&](WindowRecord& r) { (index == GWL_STYLE ? r.style : r.exStyle) = styles.styleNew; });
  SendMessageW(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&styles));
  return static_cast<LONG_PTR>(styles.styleOld);
}

LONG_PTR SetOwner(HWND window, HWND owner) {
  WindowTable& table = WindowTable::Instance();
  if (owner != nullptr) owner = table.Root(owner);
  LONG_PTR previous = 0;
  bool child = false;
  if (!table.With(window, [&](WindowRecord& r) {
        child = (r.style & WS_CHILD) != 0;
        if (child) return;
        previous = reinterpret_cast<LONG_PTR>(r.owner);
        r.owner = owner == window ? nullptr : owner;
      })) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  return child ? Fail(ERROR_INVALID_PARAMETER) : previous;
}

LONG_PTR Set(HWND window, int index, size_t width, LONG_PTR value) {
  if (index == GWL_STYLE || index == GWL_EXSTYLE) return SetStyle(window, index, static_cast<DWORD>(value));
  if (index == GWLP_HWNDPARENT) return SetOwner(window, reinterpret_cast<HWND>(value));
  LONG_PTR previous = 0;
  bool known = false;
  if (!WindowTable::Instance().With(window, [&](WindowRecord& r) {
        known = Read(r, index, width, &previous) && Write(r, index, width, value);
      })) {
    return Fail(ERROR_INVALID_WINDOW_HANDLE);
  }
  return known ? previous : Fail(ERROR_INVALID_INDEX);
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND window, int index) { return Get(window, index, sizeof(LONG_PTR)); }

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  return Set(window, index, sizeof(LONG_PTR), value);
}

LONG GetWindowLongW(HWND window, int index) {
  if (IsPointerOnly(index)) return static_cast<LONG>(Fail(ERROR_INVALID_INDEX));
  return static_cast<LONG>(Get(window, index, sizeof(LONG)));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
  if (IsPointerOnly(index)) return static_cast<LONG>(Fail(ERROR_INVALID_INDEX));
  return static_cast<LONG>(Set(window, index, sizeof(LONG), value));
}
