// What the machine says about itself in HKEY_LOCAL_MACHINE, put there whenever the machine hive is opened, below
// the values already there: the product (os-release's PRETTY_NAME, the machine id, the kernel's version) under
// SOFTWARE\Microsoft\Windows NT\CurrentVersion, and the first processor (/proc/cpuinfo) under
// HARDWARE\DESCRIPTION\System\CentralProcessor\0.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The value of a key of an os-release style file (KEY=value or KEY="value"); empty when missing.
std::string OsReleaseValue(const char* file, std::string_view key);

}  // namespace platform
