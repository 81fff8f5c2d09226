// A folder of unique name inside a target folder where an archive is unpacked before anything reaches the target;
// it is removed with whatever is left in it when the object goes. Paths below it are opened component by component
// without following links.
#pragma once

#include <string>
#include <vector>

#include "platform/fs/UniqueFd.h"

namespace rkzip {

class StagingFolder {
 public:
  // Opens the target folder and creates the staging folder in it; IsOpen tells whether that worked.
  explicit StagingFolder(const std::string& targetFolder);
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool IsOpen() const { return m_staging.get() >= 0; }
  int TargetFd() const { return m_target.get(); }
  int StagingFd() const { return m_staging.get(); }
  const std::string& TargetPath() const { return m_targetPath; }

  // The folder that the components name below the folder fd, each one created when missing; a component that is
  // a link or no folder fails (an invalid descriptor).
  static platform::UniqueFd OpenFolders(int fd, const std::vector<std::string>& components);

 private:
  std::string m_targetPath;
  std::string m_name;
  platform::UniqueFd m_target;
  platform::UniqueFd m_staging;
};

}  // namespace rkzip
