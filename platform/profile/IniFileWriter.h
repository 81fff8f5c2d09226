// One write of an ini file, taken in turns with every other writer in any process, as Windows serialises profile
// writes: the turn is a lock on the file's folder, held from reading the file until its replacement is in place.
#pragma once

#include <string>

#include "platform/fs/UniqueFd.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

class IniFileWriter {
 public:
  // Follows symbolic links to the file `path` names, waits for the folder's turn, refuses a file the caller may
  // not write with ERROR_ACCESS_DENIED, and removes what earlier writers of the file left when they died.
  DWORD Begin(const std::string& path);
  // Replaces the file atomically: a temporary beside it, flushed to disk and renamed over it, with the old file's
  // permissions (and owner where the caller may give it).
  DWORD Replace(const std::string& bytes);

 private:
  DWORD CheckWriteAccess() const;
  void RemoveLeftovers() const;

  std::string name_;  // the target's name within its folder, links followed
  // The target's folder, opened; its lock is this writer's turn, held until the writer goes. Not open when the
  // folder is missing, which then is the error of the replacement.
  platform::UniqueFd folder_;
  DWORD folderError_ = ERROR_SUCCESS;
};
