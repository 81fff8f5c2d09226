// Writers in several processes at once: the test program starts copies of itself that write values to one ini file
// and one registry hive and acknowledge each value over a pipe once both writes have returned; the test lets them
// run to the end or kills them at random acknowledgements, then checks that every acknowledged value is there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/fs/UniqueFd.h"
#include "platform/profile/PrivateProfile.h"
#include "platform/registry/Registry.h"
#include "platform/types/LastError.h"
#include "tests/platform/profile/ProfileFixture.h"

extern char** environ;

namespace {

// The environment that turns the helper test below into a writer: the prefix of its key names and how many
// values it writes (0: until it is killed).
constexpr const char* kPrefixVariable = "ORVEK_PROFILE_WRITER";
constexpr const char* kCountVariable = "ORVEK_PROFILE_WRITER_COUNT";
// The writer's descriptors: acknowledgements out, and the start signal in.
constexpr int kAckFd = 3;
constexpr int kStartFd = 4;
constexpr const char* kIniFolder = "ini";
constexpr const char* kIniName = "ini/shared.ini";
constexpr const char16_t* kSection = u"values";
constexpr const char16_t* kRegistryKey = u"Software\\ProfileWriters";

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
std::string KeyName(const std::string& prefix, int i) { return prefix + "_" + std::to_string(i); }
std::string ValueText(int i) { return "v" + std::to_string(i); }

std::u16string IniWindowsPath() {
  std::u16string path = u"Z:";
  for (char c : std::string(std::getenv("ORVEK_ROOT")) + "/" + kIniName) path.push_back(c == '/' ? u'\\' : c);
  return path;
}

// Runs only inside the processes that the tests below start.
TEST(ProfileWriterProcess, WritesAndAcknowledges) {
  const char* prefix = std::getenv(kPrefixVariable);
  if (prefix == nullptr) GTEST_SKIP() << "only run as a writer process of the tests below";
  const int count = std::atoi(std::getenv(kCountVariable));
  char start = 0;
  ASSERT_EQ(read(kStartFd, &start, 1), 1);
  const std::u16string file = IniWindowsPath();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (int i = 0; count == 0 || i < count; ++i) {
    const std::u16string name = Wide(KeyName(prefix, i));
    const std::u16string value = Wide(ValueText(i));
    ASSERT_TRUE(WritePrivateProfileStringW(kSection, name.c_str(), value.c_str(), file.c_str()))
        << "write " << i << " failed with " << GetLastError();
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    ASSERT_EQ(write(kAckFd, &i, sizeof i), static_cast<ssize_t>(sizeof i));
  }
  RegCloseKey(key);
}

// One writer process: its acknowledgement pipe, its start signal and the values it acknowledged.
class Writer {
 public:
  Writer(std::string prefix, int count) : prefix_(std::move(prefix)) {
    int acks[2], start[2];
    if (pipe2(acks, O_CLOEXEC) != 0 || pipe2(start, O_CLOEXEC) != 0) return;
    acks_ = platform::UniqueFd(acks[0]);
    platform::UniqueFd ackEnd(acks[1]);
    start_ = platform::UniqueFd(start[1]);
    platform::UniqueFd startEnd(start[0]);
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0) return;
    self.resize(static_cast<size_t>(length));
    std::string filter = "--gtest_filter=ProfileWriterProcess.WritesAndAcknowledges";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self.data(), filter.data(), brief.data(), nullptr};
    std::vector<std::string> settings = {std::string(kPrefixVariable) + "=" + prefix_,
                                         std::string(kCountVariable) + "=" + std::to_string(count)};
    std::vector<char*> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
    for (std::string& setting : settings) env.push_back(setting.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ackEnd.get(), kAckFd);
    posix_spawn_file_actions_adddup2(&actions, startEnd.get(), kStartFd);
    if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Writer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  pid_t Pid() const { return pid_; }
  const std::string& Prefix() const { return prefix_; }
  const std::vector<int>& Acknowledged() const { return acknowledged_; }
  int AckFd() const { return acks_.get(); }
  bool Ended() const { return ended_; }
  void Start() {
    EXPECT_EQ(write(start_.get(), "s", 1), 1);
    start_.Close();
  }
  void Kill() { kill(pid_, SIGKILL); }
  // Takes what the pipe holds; at its end the writer is gone.
  void ReadAcks() {
    char bytes[256];
    const ssize_t got = read(acks_.get(), bytes, sizeof bytes);
    if (got <= 0) {
      ended_ = got == 0 || errno != EINTR;
      return;
    }
    pending_.append(bytes, static_cast<size_t>(got));
    while (pending_.size() >= sizeof(int)) {
      int index = 0;
      pending_.copy(reinterpret_cast<char*>(&index), sizeof index);
      pending_.erase(0, sizeof index);
      acknowledged_.push_back(index);
    }
  }
  // The writer's wait status.
  int Wait() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }

 private:
  std::string prefix_;
  pid_t pid_ = -1;
  platform::UniqueFd acks_;
  platform::UniqueFd start_;
  std::string pending_;
  std::vector<int> acknowledged_;
  bool ended_ = false;
};

class ProfileProcesses : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    std::filesystem::create_directory(LinuxPath(kIniFolder));
  }

  std::vector<std::string> IniFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(LinuxPath(kIniFolder))) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Every value the writer acknowledged is in the ini file and in the registry.
  void ExpectAcknowledgedValues(const Writer& writer) const {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    for (int i : writer.Acknowledged()) {
      const std::string name = KeyName(writer.Prefix(), i);
      EXPECT_EQ(Get(kIniName, kSection, Wide(name).c_str()), Wide(ValueText(i))) << name;
      WCHAR stored[32] = {};
      DWORD size = sizeof stored;
      EXPECT_EQ(RegQueryValueExW(key, Wide(name).c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(stored), &size),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(std::u16string(stored), Wide(ValueText(i))) << name;
    }
    RegCloseKey(key);
  }

  // The file holds whole lines only: its section header and entries of the writers, each ending in CRLF.
  void ExpectWholeLines() const {
    const std::string bytes = ReadBytes(kIniName);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    size_t start = 0;
    while (start < bytes.size()) {
      const size_t end = bytes.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << "a line without its end at " << start;
      const std::string line = bytes.substr(start, end - start);
      const size_t equals = line.find('=');
      EXPECT_TRUE(line == "[values]" || (equals != std::string::npos && line.substr(equals + 1, 1) == "v" &&
                                         line.find_first_not_of("0123456789", equals + 2) == std::string::npos))
          << line;
      start = end + 2;
    }
  }
};

TEST_F(ProfileProcesses, WritersInSeveralProcessesLoseNothing) {
  constexpr int kWriters = 3;
  constexpr int kValues = 40;
  std::vector<std::unique_ptr<Writer>> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.push_back(std::make_unique<Writer>("w" + std::to_string(w), kValues));
    ASSERT_GT(writers.back()->Pid(), 0);
  }
  for (auto& writer : writers) writer->Start();
  for (auto& writer : writers) {
    while (!writer->Ended()) writer->ReadAcks();
    const int status = writer->Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << writer->Prefix() << " failed";
    ASSERT_EQ(writer->Acknowledged().size(), static_cast<size_t>(kValues));
  }
  for (auto& writer : writers) ExpectAcknowledgedValues(*writer);
  WCHAR keys[16384];
  const std::u16string path = WindowsPath(kIniName);
  const DWORD length = GetPrivateProfileStringW(kSection, nullptr, u"", keys, 16384, path.c_str());
  EXPECT_EQ(std::count(keys, keys + length, u'\0'), kWriters * kValues);
}

TEST_F(ProfileProcesses, TemporariesOfDeadWritersNeitherBlockNorStay) {
  WriteBytes(kIniName, "[values]\r\n");
  WriteBytes("ini/shared.ini.bak", "kept");
  WriteBytes("ini/.shared.ini.~notes", "kept: not a temporary's name");
  Writer writer("late", 1);
  ASSERT_GT(writer.Pid(), 0);
  // What writers that died left: one named as this writer's first temporary would have been named by its process
  // id, and ones of other processes, old and new names.
  for (const std::string& leftover :
       {"ini/.shared.ini.~" + std::to_string(writer.Pid()) + ".0", std::string("ini/.shared.ini.~4242.17"),
        std::string("ini/.shared.ini.~0123456789abcdef")}) {
    WriteBytes(leftover, "[values]\r\nhalf=");
  }
  writer.Start();
  while (!writer.Ended()) writer.ReadAcks();
  const int status = writer.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first write of the new process failed";
  EXPECT_EQ(writer.Acknowledged(), std::vector<int>{0});
  EXPECT_EQ(IniFolderEntries(), (std::vector<std::string>{".shared.ini.~notes", "shared.ini", "shared.ini.bak"}));
}

TEST_F(ProfileProcesses, WritersKilledAtRandomMomentsLoseNoAcknowledgedValue) {
  constexpr int kRounds = 8;
  constexpr int kMostAcksBeforeKill = 12;
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfter(1, kMostAcksBeforeKill);
  std::vector<std::unique_ptr<Writer>> finished;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<Writer>> writers;
    std::vector<int> limits;
    for (int w = 0; w <= round % 4; ++w) {
      writers.push_back(std::make_unique<Writer>("r" + std::to_string(round) + "w" + std::to_string(w), 0));
      ASSERT_GT(writers.back()->Pid(), 0);
      limits.push_back(killAfter(random));
    }
    for (auto& writer : writers) writer->Start();
    std::vector<bool> killed(writers.size(), false);
    for (size_t open = writers.size(); open > 0;) {
      std::vector<pollfd> fds;
      // A writer whose pipe has ended is left out: poll skips a negative descriptor.
      for (auto& writer : writers) fds.push_back(pollfd{writer->Ended() ? -1 : writer->AckFd(), POLLIN, 0});
      ASSERT_GT(poll(fds.data(), fds.size(), -1), 0);
      for (size_t w = 0; w < writers.size(); ++w) {
        if (fds[w].revents == 0) continue;
        writers[w]->ReadAcks();
        if (!killed[w] && writers[w]->Acknowledged().size() >= static_cast<size_t>(limits[w])) {
          writers[w]->Kill();
          killed[w] = true;
        }
        if (writers[w]->Ended()) {
          --open;
          ASSERT_TRUE(killed[w]) << writers[w]->Prefix() << " ended on its own after "
                                 << writers[w]->Acknowledged().size() << " values";
        }
      }
    }
    for (auto& writer : writers) {
      const int status = writer->Wait();
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << writer->Prefix();
      finished.push_back(std::move(writer));
    }
  }
  ExpectWholeLines();
  for (auto& writer : finished) ExpectAcknowledgedValues(*writer);
  ASSERT_TRUE(Write(kIniName, kSection, u"after", u"v1"));
  EXPECT_EQ(IniFolderEntries(), std::vector<std::string>{"shared.ini"});
}

}  // namespace
