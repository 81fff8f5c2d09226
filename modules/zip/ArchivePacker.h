// Packs the files a pattern names into a new ZIP archive: a file path packs that file; a folder and a wildcard name
// pack the matching files of the folder, and of its subfolders when asked, with entry names relative to the
// pattern's folder. Links are not followed. The archive is written beside its place and renamed into it only when
// complete, so a failed or stopped pack leaves any earlier archive as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZipReporter.h"

namespace rkzip {

class ArchivePacker {
 public:
  // The archive's Windows path and the pattern as Windows text.
  ArchivePacker(std::u16string archive, std::u16string pattern, bool subfolders, ZipReporter& reporter);

  // True when the archive holds every matching file; false also when nothing matched.
  bool Run();

 private:
  struct File {
    std::u16string windowsPath;
    std::string linuxPath;
    std::string entryName;
  };

  bool Collect(const std::u16string& folder, const std::string& prefix, int depth);
  bool Write(const std::string& archivePath);

  std::u16string m_archive;
  std::u16string m_pattern;
  bool m_subfolders;
  ZipReporter& m_reporter;
  std::string m_archiveLinux;
  std::u16string m_namePattern;
  std::vector<File> m_files;
};

}  // namespace rkzip
