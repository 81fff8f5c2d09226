// A version record beside the running test program ("<program>.version") while a test needs the host program to
// have one; removed again afterwards.
#pragma once

#include <string>

namespace testsupport {

class HostVersionRecord {
 public:
  explicit HostVersionRecord(const std::string& text);
  ~HostVersionRecord();
  HostVersionRecord(const HostVersionRecord&) = delete;
  HostVersionRecord& operator=(const HostVersionRecord&) = delete;

 private:
  std::string m_path;
};

}  // namespace testsupport
