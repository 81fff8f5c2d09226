// The system library that the component asks by name for the functions older systems lack: part of every
// process, as on Windows.
#include <iterator>

#include "platform/system/BuiltinModules.h"
#include "platform/system/DiskSpace.h"
#include "platform/system/SystemInfo.h"

namespace {

const platform::BuiltinExport kKernel32Exports[] = {
    {"GetNativeSystemInfo", reinterpret_cast<FARPROC>(&GetNativeSystemInfo)},
    {"GetDiskFreeSpaceExW", reinterpret_cast<FARPROC>(&GetDiskFreeSpaceExW)},
    {"GetDiskFreeSpaceW", reinterpret_cast<FARPROC>(&GetDiskFreeSpaceW)},
};

const HMODULE g_kernel32Module =
    platform::RegisterBuiltinModule(u"kernel32", kKernel32Exports, std::size(kKernel32Exports), nullptr, true);

}  // namespace
