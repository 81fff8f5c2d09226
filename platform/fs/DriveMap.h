// Where Windows paths lie in the Linux file system: drive Z: is "/", drive C: is $ORVEK_ROOT/drive_c (default
// ~/.local/share/orvek/drive_c), created on first use. UNC paths and other drives have no place there.
#pragma once

#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

namespace platform {

// A Windows path's Linux path, or the Win32 error that tells why it has none.
struct LinuxPath {
  std::string path;
  DWORD error = 0;
  explicit operator bool() const { return error == 0; }
};

// Maps path text (full or relative, either separator, "\\?\" accepted). Each component that does not exist with
// its exact case takes the name of an entry of its folder that matches it without regard to case; the rest is
// kept as given. Errors: ERROR_BAD_NETPATH (UNC), ERROR_PATH_NOT_FOUND (empty, unmapped drive, device path),
// ERROR_INVALID_NAME (a component with < > : " | ? * or a control character).
LinuxPath MapToLinux(std::u16string_view windowsPath);
// The Windows form of a Linux path: below drive C:'s folder it is C:\..., anywhere else Z:\...
std::u16string MapToWindows(std::string_view linuxPath);
// The folder drive C: stands for, created when missing.
std::string DriveCFolder();

}  // namespace platform
