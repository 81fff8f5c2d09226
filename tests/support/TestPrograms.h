// Small programs of a test's own: shell scripts in a folder, made executable, among them recorders that write the
// arguments they were started with into a file, so a test sees exactly the argument vector a program received.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class TestPrograms {
 public:
  // The folder is created when missing.
  explicit TestPrograms(std::string folder);

  const std::string& Folder() const { return m_folder; }
  // Writes an executable "#!/bin/sh" script with the body; returns its path.
  std::string WriteScript(const std::string& name, const std::string& body) const;
  // A script that writes its arguments, each followed by a NUL, to RecordPath(name) (complete or not at all) and
  // exits with exitCode.
  std::string WriteRecorder(const std::string& name, int exitCode = 0) const;
  std::string RecordPath(const std::string& name) const;
  // The arguments the recorder received, waiting up to waitMilliseconds for its record; nothing when there is none.
  std::optional<std::vector<std::string>> Recorded(const std::string& name, int waitMilliseconds = 0) const;

 private:
  std::string m_folder;
};

// Puts a folder in front of PATH while it lives (or makes it all of PATH), then restores PATH.
class ScopedSearchPath {
 public:
  enum class Mode { Prepend, Replace };
  ScopedSearchPath(const std::string& folder, Mode mode);
  ~ScopedSearchPath();
  ScopedSearchPath(const ScopedSearchPath&) = delete;
  ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

 private:
  std::optional<std::string> m_previous;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace testsupport
