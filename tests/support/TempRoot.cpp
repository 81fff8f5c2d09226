#include "support/TempRoot.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace testsupport {

namespace {

std::string NewTemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orvek-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("TempRoot: cannot create " + pattern);
  return pattern;
}

// Tests make files and folders read-only; give the owner write permission back so everything can be removed.
void MakeWritable(const std::filesystem::path& root) {
  std::error_code ignored;
  std::filesystem::permissions(root, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink()) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
    }
  }
}

}  // namespace

TempRoot::TempRoot() : m_path(NewTemporaryFolder()) {
  if (const char* previous = std::getenv("ORVEK_ROOT")) m_previous = previous;
  setenv("ORVEK_ROOT", m_path.c_str(), 1);
}

TempRoot::~TempRoot() {
  if (m_previous) {
    setenv("ORVEK_ROOT", m_previous->c_str(), 1);
  } else {
    unsetenv("ORVEK_ROOT");
  }
  std::error_code ignored;
  MakeWritable(m_path);
  std::filesystem::remove_all(m_path, ignored);
}

}  // namespace testsupport
