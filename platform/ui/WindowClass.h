// Window classes: the procedure, extra bytes and look shared by the windows made from them. Classes are
// process-wide and names are matched without regard to case; the instance passed along is kept, not used to tell
// classes apart.
#pragma once

#include "platform/ui/WindowTypes.h"

// The class's atom, or 0 with ERROR_INVALID_PARAMETER (no name, no procedure, extra bytes below 0 or above the
// cap) or ERROR_CLASS_ALREADY_EXISTS.
ATOM RegisterClassW(const WNDCLASSW* windowClass);
ATOM RegisterClassExW(const WNDCLASSEXW* windowClass);
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE instance);
// Nonzero (the atom) when the class exists; FALSE with ERROR_CLASS_DOES_NOT_EXIST.
BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW windowClass);
BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSEXW windowClass);
// The window's class name, cut to fit room - 1 characters; the number of characters copied, 0 on failure.
int GetClassNameW(HWND window, LPWSTR buffer, int room);

namespace platform {

// The most extra bytes a class may ask for its windows or for itself.
constexpr int kMaxClassExtraBytes = 1024;

}  // namespace platform
