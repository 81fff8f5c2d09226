// Process tests run programs of their own from a temporary $ORVEK_ROOT and reach them through their Z:\ paths; a
// program's standard output can be caught in a file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileHandle.h"
#include "platform/system/ProcessApi.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"

// A bound on waits for programs that end at once; only a hang reaches it.
constexpr DWORD kProgramEndBound = 30000;

// What a started program did: whether it started (else the error), its exit code and its standard output.
struct RunResult {
  BOOL started = FALSE;
  DWORD error = 0;
  DWORD exitCode = 0;
  std::string output;
};

class ProcessFixture : public ::testing::Test {
 protected:
  ProcessFixture() : programs(root.Path() + "/bin") {}

  static std::u16string Win(const std::string& linuxPath) { return platform::MapToWindows(linuxPath); }

  // Starts a program with its standard output in a file, waits for its end and collects what it did.
  RunResult Run(const std::u16string& application, std::u16string commandLine, LPCWSTR directory = nullptr,
                DWORD flags = 0) {
    const std::string outputPath = root.Path() + "/output.txt";
    const HANDLE output = CreateFileW(Win(outputPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(output, INVALID_HANDLE_VALUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    PROCESS_INFORMATION started{};
    RunResult result;
    result.started = CreateProcessW(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr,
                                    nullptr, FALSE, flags, nullptr, directory, &startup, &started);
    result.error = result.started ? 0 : GetLastError();
    CloseHandle(output);
    if (!result.started) return result;
    EXPECT_EQ(WaitForSingleObject(started.hProcess, kProgramEndBound), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(started.hProcess, &result.exitCode));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    result.output = testsupport::ReadWholeFile(outputPath);
    return result;
  }

  // Starts a program without waiting; the handles go to the test.
  PROCESS_INFORMATION Start(const std::string& program) {
    std::u16string commandLine = u"\"" + Win(program) + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    return started;
  }

  // A script that runs until the file "release" appears in the program folder.
  std::string WriteWaiter(const std::string& name) {
    return programs.WriteScript(name, "while [ ! -e '" + programs.Folder() + "/release' ]; do sleep 0.05; done");
  }
  void Release() { programs.WriteScript("release", ""); }

  testsupport::TempRoot root;
  testsupport::TestPrograms programs;
};
