#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Toolhelp.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "tests/platform/system/ProcessFixture.h"

namespace {

struct ArgvCase {
  const char16_t* arguments;  // the command line after the program and its format
  const char* printed;        // what printf "[%s]\n" prints for the arguments that arrived
};

class CreateProcessArgv : public ProcessFixture, public ::testing::WithParamInterface<ArgvCase> {};

// /usr/bin/printf prints each argument it received between brackets: nothing between the command line and the
// program may split, join or interpret them.
TEST_P(CreateProcessArgv, ArgumentsArriveExactly) {
  const RunResult result = Run(u"", u"printf \"[%s]\\n\" " + std::u16string(GetParam().arguments));
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 0u);
  EXPECT_EQ(result.output, GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CreateProcessArgv,
    ::testing::Values(ArgvCase{u"a \"b c\" d", "[a]\n[b c]\n[d]\n"}, ArgvCase{u"\"say \\\"hi\\\"\"", "[say \"hi\"]\n"},
                      ArgvCase{u"C:\\dir\\ \"x\\\\\" y", "[C:\\dir\\]\n[x\\]\n[y]\n"},
                      ArgvCase{u"a\\\\\\\"b", "[a\\\"b]\n"}, ArgvCase{u"\"\" last", "[]\n[last]\n"},
                      ArgvCase{u"\"tab\tin\"  spaced   out", "[tab\tin]\n[spaced]\n[out]\n"},
                      ArgvCase{u"\u00fc\u20ac \"\U0001D11E\"", "[\xc3\xbc\xe2\x82\xac]\n[\xf0\x9d\x84\x9e]\n"},
                      ArgvCase{u"$HOME '*' ;ls |x `id` %1", "[$HOME]\n['*']\n[;ls]\n[|x]\n[`id`]\n[%1]\n"}));

TEST_F(ProcessFixture, NamedProgramTakesTheCommandLineAfterItsFirstArgument) {
  const RunResult result = Run(u"Z:\\usr\\bin\\printf", u"anything \"<%s>\" one");
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.output, "<one>");
}

TEST_F(ProcessFixture, ScriptReachedThroughItsWindowsPathGetsItsArguments) {
  const std::string recorder = programs.WriteRecorder("record.sh");
  const RunResult result = Run(u"", u"\"" + Win(recorder) + u"\" \"two words\" back\\\\slash\\\\\\\" \"\"");
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(programs.Recorded("record.sh"), (std::vector<std::string>{"two words", "back\\\\slash\\\"", ""}));
}

TEST_F(ProcessFixture, ExitCodesArriveAsTheProgramLeft) {
  programs.WriteScript("seven.sh", "exit 7");
  programs.WriteScript("signal.sh", "kill -TERM $$");
  EXPECT_EQ(Run(u"", u"\"" + Win(programs.Folder() + "/seven.sh") + u"\"").exitCode, 7u);
  EXPECT_EQ(Run(u"", u"\"" + Win(programs.Folder() + "/signal.sh") + u"\"").exitCode, 128u + SIGTERM);
}

TEST_F(ProcessFixture, WorkingFolderIsTheOneAsked) {
  const std::string folder = root.Path() + "/work place";
  std::filesystem::create_directories(folder);
  const RunResult result = Run(u"", u"pwd -P", Win(folder).c_str());
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.output, std::filesystem::canonical(folder).string() + "\n");
}

TEST_F(ProcessFixture, FailuresGiveTheWindowsErrors) {
  const std::string plain = root.Path() + "/plain.txt";
  std::ofstream(plain) << "text";
  const std::string noFormat = programs.WriteScript("noformat", "");
  std::ofstream(noFormat, std::ios::trunc) << "neither a script nor a program\n";
  struct Row {
    std::u16string application;
    std::u16string commandLine;
    std::u16string directory;
    DWORD error;
  };
  const std::vector<Row> rows = {
      {u"", u"Z:\\nowhere\\at\\all.exe", u"", ERROR_FILE_NOT_FOUND},
      {u"", u"no-such-program-anywhere", u"", ERROR_FILE_NOT_FOUND},
      {Win(plain), u"x", u"", ERROR_ACCESS_DENIED},
      {Win(noFormat), u"x", u"", ERROR_BAD_EXE_FORMAT},
      {u"", u"printf x", Win(root.Path() + "/missing"), ERROR_DIRECTORY},
      {u"", u"printf x", Win(plain), ERROR_DIRECTORY},
      {u"", u"", u"", ERROR_INVALID_PARAMETER},
      {u"", u"printf " + std::u16string(32767, u'x'), u"", ERROR_FILENAME_EXCED_RANGE},
  };
  for (const Row& row : rows) {
    const RunResult result =
        Run(row.application, row.commandLine, row.directory.empty() ? nullptr : row.directory.c_str());
    EXPECT_FALSE(result.started) << Utf16ToUtf8(row.commandLine.substr(0, 40));
    EXPECT_EQ(result.error, row.error) << Utf16ToUtf8(row.commandLine.substr(0, 40));
  }
}

TEST_F(ProcessFixture, UnsupportedRequestsAreRefused) {
  std::u16string commandLine = u"printf x";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  char16_t environment[] = u"A=1\0";
  EXPECT_FALSE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                              environment, nullptr, &startup, &started));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  EXPECT_FALSE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                              &startup, &started));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = snapshot;
  EXPECT_FALSE(
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(snapshot);
}

TEST_F(ProcessFixture, RunningProcessIsStillActiveUntilItEnds) {
  const PROCESS_INFORMATION started = Start(WriteWaiter("wait.sh"));
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(started.hThread, 20), WAIT_TIMEOUT);
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(GetProcessId(started.hProcess), started.dwProcessId);
  Release();
  EXPECT_EQ(WaitForSingleObject(started.hThread, kProgramEndBound), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(GetExitCodeProcess(started.hThread, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseHandle(started.hThread));
  EXPECT_TRUE(CloseHandle(started.hProcess));
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(ProcessFixture, TerminatedProcessEndsWithTheGivenCode) {
  const PROCESS_INFORMATION started = Start(WriteWaiter("wait.sh"));
  EXPECT_TRUE(TerminateProcess(started.hProcess, 42));
  EXPECT_EQ(WaitForSingleObject(started.hProcess, kProgramEndBound), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_FALSE(TerminateProcess(started.hProcess, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

TEST_F(ProcessFixture, OpenedChildSharesItsEndAndTheHandleKeepsItsRights) {
  const PROCESS_INFORMATION started = Start(programs.WriteScript("five.sh", "exit 5"));
  const HANDLE watcher = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, started.dwProcessId);
  ASSERT_NE(watcher, nullptr);
  const HANDLE waiter = OpenProcess(SYNCHRONIZE, FALSE, started.dwProcessId);
  ASSERT_NE(waiter, nullptr);
  EXPECT_EQ(WaitForSingleObject(waiter, kProgramEndBound), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeProcess(waiter, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(TerminateProcess(watcher, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(GetExitCodeProcess(watcher, &code));
  EXPECT_EQ(code, 5u);
  ASSERT_TRUE(GetExitCodeProcess(started.hProcess, &code));
  EXPECT_EQ(code, 5u);
  for (const HANDLE handle : {watcher, waiter, started.hThread, started.hProcess}) CloseHandle(handle);
}

TEST(OpenProcess, ProcessesOfOthersAndMissingOnes) {
  const HANDLE parent = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, getppid());
  ASSERT_NE(parent, nullptr);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(parent, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(parent, 0), WAIT_TIMEOUT);
  CloseHandle(parent);
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0x7FFFFFF0u), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  if (geteuid() != 0) {
    EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 1), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
}

// The fields of /proc/<pid>/stat after the command name: state, parent, process group, ...
std::vector<std::string> StatFields(const std::string& stat) {
  std::istringstream fields(stat.substr(stat.rfind(')') + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  return values;
}

TEST_F(ProcessFixture, NewProcessGroupOnlyWhenAsked) {
  const std::string script = programs.WriteScript("group.sh", "read -r line < /proc/$$/stat; echo \"$$ $line\"");
  for (const bool own : {false, true}) {
    const RunResult result = Run(u"", u"\"" + Win(script) + u"\"", nullptr, own ? CREATE_NEW_PROCESS_GROUP : 0);
    ASSERT_TRUE(result.started) << result.error;
    const std::string pid = result.output.substr(0, result.output.find(' '));
    const std::vector<std::string> fields = StatFields(result.output);
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[2], own ? pid : std::to_string(getpgrp()));
  }
}

TEST_F(ProcessFixture, ChildStartsWithDefaultSignalHandling) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGUSR1, &ignore, &previous);
  const RunResult result = Run(u"Z:\\usr\\bin\\cat", u"cat /proc/self/status");
  sigaction(SIGUSR1, &previous, nullptr);
  ASSERT_TRUE(result.started) << result.error;
  const size_t at = result.output.find("SigIgn:\t");
  ASSERT_NE(at, std::string::npos);
  const unsigned long long ignored = std::stoull(result.output.substr(at + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGUSR1 - 1)), 0u);
}

bool IsZombieOrGone(DWORD pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  return text.empty() || StatFields(text).at(0) == "Z";
}

// A child whose handles were closed while it ran is reaped once it has ended: no zombie stays behind.
TEST_F(ProcessFixture, ChildWithClosedHandlesLeavesNoZombie) {
  const PROCESS_INFORMATION started = Start(WriteWaiter("wait.sh"));
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  Release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramEndBound);
  while (!IsZombieOrGone(started.dwProcessId) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const RunResult next = Run(u"", u"printf x");
  ASSERT_TRUE(next.started);
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(started.dwProcessId)));
}

}  // namespace
