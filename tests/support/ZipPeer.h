// ZIP archives made and read by Python's zipfile, an independent peer of the ZIP library, and snapshots of folder
// trees, for the tests of unpacking and packing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// One entry to write: a file with its bytes, a folder (name ending in "/"), or a symbolic link to a target.
struct ZipEntrySpec {
  enum class Kind { File, Folder, Link };
  Kind kind;
  std::string name;
  std::string data;  // the file's bytes or the link's target
};

// Writes the entries, deflated, in order, with the names exactly as given; false when Python failed.
bool WriteZip(const std::string& path, const std::vector<ZipEntrySpec>& entries);
// Every entry name of the archive with its bytes; nothing when Python could not read it or a CRC failed.
std::optional<std::map<std::string, std::string>> ReadZip(const std::string& path);

// Every file, folder and link below a folder by its path relative to it ("sub/name"), folders ending in "/", files
// with their bytes, links as "-> target".
std::map<std::string, std::string> FolderTree(const std::string& folder);

// A fresh folder below /tmp, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return m_path; }
  // A path below the folder.
  std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

 private:
  std::string m_path;
};

void WriteTextFile(const std::string& path, const std::string& bytes);

}  // namespace testsupport
