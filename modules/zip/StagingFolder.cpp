/*
 * Makes a randomly named folder inside the target and removes it again in the destructor. Folders
 * are opened relative to a descriptor that is already open, so each step starts from the folder
 * reached before it.
 */
#include "StagingFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <random>

namespace rkzip {

namespace {

// Tries of a fresh staging name before giving up.
constexpr int kNameTries = 16;

std::string RandomName() {
  static const char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string name = ".rkzip-";
  for (int i = 0; i < 16; ++i) name += kDigits[random() % 16];
  return name;
}

int OpenFolderBelow(int fd, const std::string& name) {
  return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

StagingFolder::StagingFolder(const std::string& targetFolder)
    : m_targetPath(targetFolder), m_target(open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (!m_target) return;
  for (int attempt = 0; attempt < kNameTries && !m_staging; ++attempt) {
    const std::string name = RandomName();
    if (mkdirat(m_target.get(), name.c_str(), 0700) != 0) {
      // A name already taken is worth another try; other errors end the attempts.
      if (errno == EEXIST) continue;
      return;
    }
    m_name = name;
    m_staging = platform::UniqueFd(OpenFolderBelow(m_target.get(), name));
  }
}

StagingFolder::~StagingFolder() {
  // An empty name means no folder was made; going on would remove the target folder itself.
  if (m_name.empty()) return;
  m_staging.Close();
  std::error_code ignored;
  std::filesystem::remove_all(m_targetPath + "/" + m_name, ignored);
}

platform::UniqueFd StagingFolder::OpenFolders(int fd, const std::vector<std::string>& components) {
  // A duplicate, so the caller's descriptor stays open when current moves on or closes. Without
  // components it is the result.
  platform::UniqueFd current(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  for (const std::string& component : components) {
    if (!current) return current;
    if (mkdirat(current.get(), component.c_str(), 0755) != 0 && errno != EEXIST) return platform::UniqueFd();
    current = platform::UniqueFd(OpenFolderBelow(current.get(), component));
  }
  return current;
}

}  // namespace rkzip
