// Modules loaded as data (LoadLibraryExW with LOAD_LIBRARY_AS_DATAFILE and its kin): the file is read, never
// mapped as code, so none of its code runs; the handle's resources are the file's resource bundle.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

namespace platform {

// A new handle with the bundle of the file as its resource table (an ELF file without one has no resources). Null
// with ERROR_BAD_EXE_FORMAT for a file that is neither a bundle nor an ELF file or whose bundle is damaged, and with
// ERROR_ACCESS_DENIED for a file that cannot be read.
HMODULE LoadDataModule(const std::string& linuxPath);
// Frees a data module and its resource table; false for any other handle.
bool FreeDataModule(HMODULE module);

}  // namespace platform
