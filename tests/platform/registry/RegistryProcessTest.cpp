#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/platform/registry/RegistryFixture.h"

extern char** environ;

namespace {

// The environment variable that turns the helper test below into the second writer; it names the value prefix.
constexpr const char* kWriterVariable = "ORVEK_REGISTRY_TEST_WRITER";
constexpr int kValuesPerWriter = 200;

std::u16string ValueName(const std::string& prefix, int i) {
  const std::string name = prefix + std::to_string(i);
  return std::u16string(name.begin(), name.end());
}

void WriteValues(const std::string& prefix) {
  for (int i = 0; i < kValuesPerWriter; ++i) {
    // Every write opens its own handle, so key creation races with the other process too.
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const DWORD value = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueExW(key, ValueName(prefix, i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                             sizeof value),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  }
}

// Runs only inside the process that the test below starts.
TEST(RegistryProcessHelper, WritesItsValues) {
  const char* prefix = std::getenv(kWriterVariable);
  if (prefix == nullptr) GTEST_SKIP() << "only run as the second process of SecondProcessLosesNoWrite";
  // Tells the first process to start its own writes now, so that both write at the same time.
  std::ofstream(std::string(std::getenv("ORVEK_ROOT")) + "/writer-ready") << "ready";
  WriteValues(prefix);
}

using RegistryProcesses = RegistryFixture;

TEST_F(RegistryProcesses, SecondProcessLosesNoWrite) {
  setenv(kWriterVariable, "child", 1);
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
  ASSERT_GT(length, 0);
  self.resize(static_cast<size_t>(length));
  std::string filter = "--gtest_filter=RegistryProcessHelper.WritesItsValues";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
  unsetenv(kWriterVariable);
  ASSERT_EQ(spawned, 0);

  const std::string ready = root_ + "/writer-ready";
  // Waits for the writer's signal, or for its end when it fails early (left to be reaped below).
  auto running = [child]() {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  };
  while (!std::filesystem::exists(ready) && running()) usleep(1000);
  WriteValues("parent");

  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  HKEY key = Open(u"Software\\Shared");
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 2u * kValuesPerWriter);
  for (const char* prefix : {"parent", "child"}) {
    for (int i = 0; i < kValuesPerWriter; ++i) {
      const std::vector<BYTE> data = Query(key, ValueName(prefix, i).c_str());
      ASSERT_EQ(data.size(), 4u) << prefix << i;
      EXPECT_EQ(data[0], static_cast<BYTE>(i));
    }
  }
}

}  // namespace
