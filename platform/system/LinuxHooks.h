// The only platform:: names the component may use. Everything else it calls is shaped as Windows names it; these
// few exist because Linux needs something Windows has no call for:
// - LinuxFileName: Linux has no drive letters, so a Linux program handed a file (the browser given a local page)
//   must be handed its Linux name, which no Windows call gives. LinuxFileNameToCreate is the same for a file a Linux
//   library opens or creates itself (log4cplus's log files), which need not exist yet.
// - FileChangeBatch: the settings store asks many ini files per lookup; the batch makes that one check of the
//   file system for changes instead of one a file, and tells whether the answer may be kept.
// - SetComponentModule, ClearComponentModule and the resource table: Windows hands a library its own handle at load
//   time (DllMain's hInstance); here the component's generated resource table names its module when the library is
//   loaded and withdraws it at unload, and registers the table itself with it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/Resources.h"
#include "platform/types/BaseTypes.h"

namespace platform {

class ChangeSnapshot;

namespace hooks {

// The Linux file (or folder) a Windows path names, with links resolved; empty when the path has no mapping or
// names nothing that exists.
std::string LinuxFileName(LPCWSTR windowsPath);
// The Linux file a Windows path stands for, whether it exists or not, without resolving links; empty when the path
// has no mapping (UNC, an unmapped drive, a name Windows refuses).
std::string LinuxFileNameToCreate(LPCWSTR windowsPath);

// One check of the file system for changes, shared by the lookups made on this thread while the batch lives.
class FileChangeBatch {
 public:
  FileChangeBatch();
  ~FileChangeBatch();
  FileChangeBatch(const FileChangeBatch&) = delete;
  FileChangeBatch& operator=(const FileChangeBatch&) = delete;

  // The process's change count when the batch began; an answer made in the batch holds while it stands still.
  std::uint64_t Generation() const;
  // True while every file-system answer given on this thread in the batch rests on watched names alone.
  bool AllWatched() const;

 private:
  const ChangeSnapshot& Snapshot() const;

  // The file system's snapshot, made in place: a lookup allocates nothing for its batch.
  alignas(std::uint64_t) unsigned char m_snapshot[2 * sizeof(std::uint64_t)];
};

// The component modules form a stack: the last one set answers ComponentModule (null module of FindResourceW and
// LoadStringW, AfxGetInstanceHandle, the module CWinApp names, the folder LoadLibraryW searches). Clearing removes
// that module wherever it stands, so a program that links the component and also loads it keeps both right. With
// none set the component module is the main program.
void SetComponentModule(HMODULE module);
void ClearComponentModule(HMODULE module);

// A module's resource table, as the build generates it.
using platform::RegisterResourceTable;
using platform::ResourceEntry;
using platform::UnregisterResourceTable;

}  // namespace hooks
}  // namespace platform
