// A fresh temporary folder as $ORVEK_ROOT while a test runs (drive C: lives below it), removed with everything in
// it afterwards; the previous value of ORVEK_ROOT comes back.
#pragma once

#include <optional>
#include <string>

namespace testsupport {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::string& Path() const { return m_path; }
  // The Linux folder of drive C:.
  std::string DriveC() const { return m_path + "/drive_c"; }

 private:
  std::string m_path;
  std::optional<std::string> m_previous;
};

}  // namespace testsupport
