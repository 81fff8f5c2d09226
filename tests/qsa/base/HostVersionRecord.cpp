#include "HostVersionRecord.h"

#include <filesystem>
#include <fstream>

namespace testsupport {

HostVersionRecord::HostVersionRecord(const std::string& text)
    : m_path(std::filesystem::read_symlink("/proc/self/exe").string() + ".version") {
  std::ofstream(m_path, std::ios::binary) << text;
}

HostVersionRecord::~HostVersionRecord() {
  std::error_code ignored;
  std::filesystem::remove(m_path, ignored);
}

}  // namespace testsupport
