// The component's shared library loaded and unloaded by a host program of its own, as a host does: the program
// copies itself into a fresh folder with configuration files beside it, runs the copy as the host, and checks what
// the library's load and unload left behind.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/WindowMessages.h"
#include "support/ProcessMaps.h"
#include "support/ScopedEnvironment.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Exit codes of the host part.
constexpr int kHostLoadFailed = 10;
constexpr int kHostStillMapped = 11;
constexpr int kHostUnknownStep = 12;
constexpr int kHostKeyLost = 13;
constexpr int kHostFileMissing = 14;
constexpr int kHostFileThere = 15;

using testsupport::IsMapped;

// A key pressed and let go, taken out of the thread's queue as a host's message loop takes it: the keyboard hooks of
// the thread run.
bool PressKey() {
  if (!PostThreadMessageW(GetCurrentThreadId(), WM_KEYDOWN, 'Q', 0x00100001) ||
      !PostThreadMessageW(GetCurrentThreadId(), WM_KEYUP, 'Q', static_cast<LPARAM>(0xC0100001u))) {
    return false;
  }
  MSG message{};
  int taken = 0;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ++taken;
  return taken == 2;
}

// The host: runs its steps in order: "load", "unload", "key", and "present=<file>" or "absent=<file>", which check
// that a Linux file is there or not.
int RunHost(int count, char** steps) {
  void* library = nullptr;
  for (int i = 0; i < count; ++i) {
    const std::string step = steps[i];
    if (step == "load") {
      library = dlopen(ORVEK_COMPONENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
      if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return kHostLoadFailed;
      }
    } else if (step == "unload") {
      dlclose(library);
      if (IsMapped(fs::path(ORVEK_COMPONENT_LIBRARY).filename().string())) return kHostStillMapped;
    } else if (step == "key") {
      if (!PressKey()) return kHostKeyLost;
    } else if (step.rfind("present=", 0) == 0) {
      if (!fs::exists(step.substr(8))) return kHostFileMissing;
    } else if (step.rfind("absent=", 0) == 0) {
      if (fs::exists(step.substr(7))) return kHostFileThere;
    } else {
      return kHostUnknownStep;
    }
  }
  return 0;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The Windows form of a Linux path: drive Z: is the root.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

class LoadTest : public testing::Test {
 protected:
  LoadTest() {
    char folder[] = "/tmp/orvek-load-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    folder_ = fs::canonical(folder);
    fs::create_directories(Program().parent_path());
    fs::create_directories(folder_ / "root");
    fs::create_directories(folder_ / "logs");
    fs::copy_file("/proc/self/exe", Program());
    fs::permissions(Program(), fs::perms::owner_all);
  }
  ~LoadTest() override { fs::remove_all(folder_); }

  fs::path Program() const { return folder_ / "prog" / "Host"; }

  // A log4cplus configuration beside the host whose root logger writes everything through the component's
  // appender into logs\<name>.log, the name coming from the environment.
  void WriteConfiguration(const std::string& fileName, const std::string& logName) const {
    std::ofstream(Program().parent_path() / fileName)
        << "log4cplus.rootLogger=TRACE, R\n"
           "log4cplus.appender.R=rklog4cplus::RKRollingFileAppender\n"
           "log4cplus.appender.R.File=" << WindowsPath(folder_ / "logs") << "\\%" << logName << "%.log\n"
        << "log4cplus.appender.R.Append=true\n"
           "log4cplus.appender.R.layout=log4cplus::PatternLayout\n"
           "log4cplus.appender.R.layout.ConversionPattern=%p %c %m%n\n";
  }

  // Runs the copied program as the host with the steps; its standard output goes to host.out.
  int RunHost(const std::vector<std::string>& steps) const {
    const testsupport::ScopedEnvironment root("ORVEK_ROOT", (folder_ / "root").c_str());
    const testsupport::ScopedEnvironment logName("ORVEK_LOAD_LOG", "load");
    std::vector<std::string> arguments{Program().string(), "--host"};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (folder_ / "host.out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  std::string HostOutput() const { return ReadAll(folder_ / "host.out"); }
  std::string Log(const std::string& name) const { return ReadAll(folder_ / "logs" / (name + ".log")); }
  std::string ConfiguredLine(const std::string& fileName) const {
    return "TRACE rklog4cplus log4cplus: Logging configured using " +
           WindowsPath(Program().parent_path() / fileName) + "\n";
  }

  fs::path folder_;
};

TEST_F(LoadTest, Log4cplusIsConfiguredFromTheFileBesideTheProgram) {
  WriteConfiguration("Host.log.cfg", "ORVEK_LOAD_LOG");
  WriteConfiguration("log4cplus.cfg", "ORVEK_LOAD_OTHER");
  ASSERT_EQ(RunHost({"load", "unload"}), 0);
  EXPECT_EQ(Log("load"), ConfiguredLine("Host.log.cfg"));
  EXPECT_FALSE(fs::exists(folder_ / "logs" / ".log"));
  EXPECT_EQ(HostOutput(), "");
}

TEST_F(LoadTest, WithoutAConfigurationLog4cplusWritesNothing) {
  ASSERT_EQ(RunHost({"load", "unload"}), 0);
  EXPECT_TRUE(fs::is_empty(folder_ / "logs"));
  EXPECT_EQ(HostOutput(), "");
}

// Each load sets log4cplus up again: the appender's class is known to log4cplus again after the unload took it out.
TEST_F(LoadTest, ALoadAfterAnUnloadSetsLog4cplusUpAgain) {
  WriteConfiguration("log4cplus.cfg", "ORVEK_LOAD_LOG");
  ASSERT_EQ(RunHost({"load", "unload", "load", "unload"}), 0);
  EXPECT_EQ(Log("load"), ConfiguredLine("log4cplus.cfg") + ConfiguredLine("log4cplus.cfg"));
}

// The component's own log, kept encrypted between runs, is stored when the unload ends file logging, not before,
// or at the end of a host that never unloads the library; log4cplus beside it is set up as ever.
TEST_F(LoadTest, TheUnloadOrTheProcessEndStoresTheComponentsLog) {
  WriteConfiguration("Host.log.cfg", "ORVEK_LOAD_LOG");
  const fs::path stored = folder_ / "logs" / "qsa.CRP";
  std::ofstream(Program().parent_path() / "orvekqsa.cfg")
      << "[orvekqsa-overrides]\r\nlogging*logfile=" << WindowsPath(stored) << "\r\nlogging*loglevel=10\r\n";
  ASSERT_EQ(RunHost({"load", "absent=" + stored.string(), "unload", "present=" + stored.string()}), 0);
  EXPECT_GT(fs::file_size(stored), 0u);
  EXPECT_EQ(Log("load"), ConfiguredLine("Host.log.cfg"));
  fs::remove(stored);
  ASSERT_EQ(RunHost({"load", "absent=" + stored.string()}), 0);
  EXPECT_TRUE(fs::exists(stored));
}

// The keyboard hook the component installs on the loading thread goes with the library: a key taken after the
// unload runs no code of it (the host would crash there).
TEST_F(LoadTest, AKeyAfterTheUnloadRunsNoComponentCode) {
  EXPECT_EQ(RunHost({"load", "key", "unload", "key"}), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--host") == 0) return RunHost(argc - 2, argv + 2);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
