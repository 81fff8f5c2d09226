/*
 * Keeps one cursor position for the whole process behind a mutex, so a reader never gets x from
 * one SetCursorPos call and y from another.
 */
#include "platform/ui/Cursor.h"

#include <mutex>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// Guards g_cursor.
std::mutex g_cursorLock;
POINT g_cursor{0, 0};

}  // namespace

BOOL GetCursorPos(LPPOINT point) {
  if (point == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> hold(g_cursorLock);
  *point = g_cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  std::lock_guard<std::mutex> hold(g_cursorLock);
  g_cursor = POINT{x, y};
  return TRUE;
}
