#include "platform/ui/WindowClass.h"

#include <algorithm>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/ui/WindowTable.h"

namespace {

using platform::WindowClassInfo;
using platform::WindowTable;

ATOM Register(const WNDCLASSEXW& wc) {
  const auto extraFits = [](int bytes) { return bytes >= 0 && bytes <= platform::kMaxClassExtraBytes; };
  if (wc.lpszClassName == nullptr || IS_INTRESOURCE(wc.lpszClassName) || wc.lpszClassName[0] == 0 ||
      wc.lpfnWndProc == nullptr || !extraFits(wc.cbClsExtra) || !extraFits(wc.cbWndExtra)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WindowClassInfo info;
  info.name = wc.lpszClassName;
  info.style = wc.style;
  info.procedure = wc.lpfnWndProc;
  info.classExtraBytes = wc.cbClsExtra;
  info.windowExtraBytes = wc.cbWndExtra;
  info.instance = wc.hInstance;
  info.icon = wc.hIcon;
  info.smallIcon = wc.hIconSm;
  info.cursor = wc.hCursor;
  info.background = wc.hbrBackground;
  if (IS_INTRESOURCE(wc.lpszMenuName)) {
    info.menuName = wc.lpszMenuName;
  } else {
    info.menuNameText = wc.lpszMenuName;
  }
  DWORD error = ERROR_SUCCESS;
  const ATOM atom = WindowTable::Instance().AddClass(std::move(info), &error);
  if (atom == 0) SetLastError(error);
  return atom;
}

WNDCLASSEXW Describe(const WindowClassInfo& info) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = info.style;
  wc.lpfnWndProc = info.procedure;
  wc.cbClsExtra = info.classExtraBytes;
  wc.cbWndExtra = info.windowExtraBytes;
  wc.hInstance = info.instance;
  wc.hIcon = info.icon;
  wc.hCursor = info.cursor;
  wc.hbrBackground = info.background;
  wc.lpszMenuName = info.menuName;
  wc.lpszClassName = info.name.c_str();
  wc.hIconSm = info.smallIcon;
  return wc;
}

}  // namespace

ATOM RegisterClassW(const WNDCLASSW* windowClass) {
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WNDCLASSW& wc = *windowClass;
  return Register(WNDCLASSEXW{sizeof(WNDCLASSEXW), wc.style, wc.lpfnWndProc, wc.cbClsExtra, wc.cbWndExtra, wc.hInstance,
                              wc.hIcon, wc.hCursor, wc.hbrBackground, wc.lpszMenuName, wc.lpszClassName, nullptr});
}

ATOM RegisterClassExW(const WNDCLASSEXW* windowClass) {
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Register(*windowClass);
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  const DWORD error = WindowTable::Instance().RemoveClass(className);
  if (error == ERROR_SUCCESS) return TRUE;
  SetLastError(error);
  return FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, LPWNDCLASSEXW windowClass) {
  const auto info = WindowTable::Instance().FindClass(className);
  if (info == nullptr || windowClass == nullptr) {
    SetLastError(info == nullptr ? ERROR_CLASS_DOES_NOT_EXIST : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *windowClass = Describe(*info);
  return info->atom;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR className, LPWNDCLASSW windowClass) {
  WNDCLASSEXW wc{};
  if (windowClass == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BOOL found = GetClassInfoExW(instance, className, &wc);
  if (found) {
    *windowClass = WNDCLASSW{wc.style, wc.lpfnWndProc, wc.cbClsExtra,    wc.cbWndExtra,   wc.hInstance,
                             wc.hIcon, wc.hCursor,     wc.hbrBackground, wc.lpszMenuName, wc.lpszClassName};
  }
  return found;
}

int GetClassNameW(HWND window, LPWSTR buffer, int room) {
  std::u16string name;
  if (!WindowTable::Instance().With(window, [&](platform::WindowRecord& r) { name = r.windowClass->name; })) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (buffer == nullptr || room <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  const size_t copied = std::min(name.size(), static_cast<size_t>(room - 1));
  std::copy_n(name.data(), copied, buffer);
  buffer[copied] = 0;
  return static_cast<int>(copied);
}
