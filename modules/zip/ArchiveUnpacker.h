// Unpacks a whole ZIP archive into a folder, or nothing of it: every entry is checked first (names, kinds, counts
// and sizes), then unpacked into a staging folder inside the target, and only when all of it unpacked are the
// entries moved into place. Links and special files are refused, never made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "EntryName.h"
#include "ZipReporter.h"

struct zip;

namespace rkzip {

class StagingFolder;

class ArchiveUnpacker {
 public:
  // The archive's and the folder's Linux paths and the folder's Windows form (ending in '\') for the names reported.
  ArchiveUnpacker(std::string archive, std::string folder, std::u16string windowsFolder, ZipReporter& reporter);

  // True when every entry reached the folder.
  bool Run();

 private:
  struct Entry {
    uint64_t index;
    EntryPath path;
    std::string name;
    uint64_t size;
    int64_t modified;
  };

  bool Plan(zip* archive);
  bool PlanEntry(zip* archive, uint64_t index, uint64_t& total);
  bool UnpackAll(zip* archive, const StagingFolder& staging);
  bool UnpackFile(zip* archive, const Entry& entry, int folderFd);
  bool PlaceAll(const StagingFolder& staging);

  std::string m_archive;
  std::string m_folder;
  std::u16string m_windowsFolder;
  ZipReporter& m_reporter;
  std::vector<Entry> m_entries;
  uint64_t m_totalBytes = 0;
  uint64_t m_doneBytes = 0;
};

}  // namespace rkzip
