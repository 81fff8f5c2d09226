#include "support/TestPrograms.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(10);

// A text as one single-quoted shell word.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return quoted + "'";
}

}  // namespace

TestPrograms::TestPrograms(std::string folder) : m_folder(std::move(folder)) {
  std::filesystem::create_directories(m_folder);
}

std::string TestPrograms::WriteScript(const std::string& name, const std::string& body) const {
  const std::string path = m_folder + "/" + name;
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "#!/bin/sh\n" << body << "\n";
    if (!file) throw std::runtime_error("TestPrograms: cannot write " + path);
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
  return path;
}

std::string TestPrograms::WriteRecorder(const std::string& name, int exitCode) const {
  const std::string record = ShellQuoted(RecordPath(name));
  return WriteScript(name, "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > " + record + ".part && mv " + record +
                               ".part " + record + "\nexit " + std::to_string(exitCode));
}

std::string TestPrograms::RecordPath(const std::string& name) const { return m_folder + "/" + name + ".args"; }

std::optional<std::vector<std::string>> TestPrograms::Recorded(const std::string& name, int waitMilliseconds) const {
  const std::string path = RecordPath(name);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollStep);
  }
  if (!std::filesystem::exists(path)) return std::nullopt;
  std::vector<std::string> arguments;
  std::istringstream text(ReadWholeFile(path));
  for (std::string argument; std::getline(text, argument, '\0');) arguments.push_back(argument);
  return arguments;
}

ScopedSearchPath::ScopedSearchPath(const std::string& folder, Mode mode) {
  if (const char* previous = std::getenv("PATH")) m_previous = previous;
  const std::string value = mode == Mode::Prepend && m_previous ? folder + ":" + *m_previous : folder;
  setenv("PATH", value.c_str(), 1);
}

ScopedSearchPath::~ScopedSearchPath() {
  if (m_previous) {
    setenv("PATH", m_previous->c_str(), 1);
  } else {
    unsetenv("PATH");
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace testsupport
