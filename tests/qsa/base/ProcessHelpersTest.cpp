#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs/DriveMap.h"
#include "platform/kernel/Process.h"
#include "platform/system/ProcessApi.h"
#include "qsa/base/ProcessHelpers.h"
#include "support/TempRoot.h"
#include "support/TestPrograms.h"

namespace {

constexpr DWORD kEndBound = 30000;

// Children of the test that run until released.
class ProcessHelpersTest : public ::testing::Test {
 protected:
  ProcessHelpersTest() : programs(root.Path() + "/bin") {}
  ~ProcessHelpersTest() override {
    programs.WriteScript("release", "");
    for (const PROCESS_INFORMATION& child : children) {
      EXPECT_EQ(WaitForSingleObject(child.hProcess, kEndBound), WAIT_OBJECT_0);
      CloseHandle(child.hThread);
      CloseHandle(child.hProcess);
    }
  }

  PROCESS_INFORMATION StartWaiter(const std::string& name) {
    const std::string script =
        programs.WriteScript(name, "while [ ! -e '" + programs.Folder() + "/release' ]; do sleep 0.05; done");
    std::u16string commandLine = u"\"" + platform::MapToWindows(script) + u"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    EXPECT_TRUE(
        CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    children.push_back(started);
    return started;
  }

  testsupport::TempRoot root;
  testsupport::TestPrograms programs;
  std::vector<PROCESS_INFORMATION> children;
};

TEST_F(ProcessHelpersTest, FindsTheChildByItsExactProgramName) {
  const PROCESS_INFORMATION child = StartWaiter("orvek-find-me.sh");
  CArray<PROCESS_INFORMATION> found;
  found.Add(PROCESS_INFORMATION{nullptr, nullptr, 1, 1});
  ASSERT_TRUE(FindProcessesByName(u"orvek-find-me.sh", found));
  ASSERT_EQ(found.GetSize(), 2);
  EXPECT_EQ(found[0].dwProcessId, 1u);
  const PROCESS_INFORMATION& record = found[1];
  EXPECT_EQ(record.dwProcessId, child.dwProcessId);
  EXPECT_EQ(record.hThread, nullptr);
  EXPECT_EQ(record.dwThreadId, 0u);
  ASSERT_NE(record.hProcess, nullptr);
  EXPECT_EQ(GetProcessId(record.hProcess), child.dwProcessId);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(record.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  CloseHandle(record.hProcess);
}

TEST_F(ProcessHelpersTest, NameInOtherCaseFindsNothing) {
  StartWaiter("orvek-case.sh");
  CArray<PROCESS_INFORMATION> found;
  ASSERT_TRUE(FindProcessesByName(u"ORVEK-CASE.SH", found));
  EXPECT_EQ(found.GetSize(), 0);
  ASSERT_TRUE(FindProcessesByName(u"orvek-case", found));
  EXPECT_EQ(found.GetSize(), 0);
}

TEST_F(ProcessHelpersTest, ChildrenAreMappedByProgramNameAndTheLaterOfTwinsWins) {
  const PROCESS_INFORMATION first = StartWaiter("orvek-child-a.sh");
  const PROCESS_INFORMATION second = StartWaiter("orvek-child-b.sh");
  StartWaiter("orvek-twin.sh");
  const PROCESS_INFORMATION laterTwin = StartWaiter("orvek-twin.sh");
  CProcessHandleMap map;
  const HANDLE callers = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x1234));
  map[CString(u"caller-entry")] = callers;
  PROCESS_INFORMATION parent{};
  parent.hProcess = GetCurrentProcess();
  parent.dwProcessId = GetCurrentProcessId();
  ASSERT_TRUE(FindChildProcesses(parent, map));
  EXPECT_EQ(map[CString(u"caller-entry")], callers);
  ASSERT_NE(map[CString(u"orvek-child-a.sh")], nullptr);
  EXPECT_EQ(GetProcessId(map[CString(u"orvek-child-a.sh")]), first.dwProcessId);
  EXPECT_EQ(GetProcessId(map[CString(u"orvek-child-b.sh")]), second.dwProcessId);
  // The snapshot lists processes by id, and ids grow: the twin started last comes last.
  EXPECT_EQ(GetProcessId(map[CString(u"orvek-twin.sh")]), laterTwin.dwProcessId);
  for (const auto& [name, handle] : map) {
    if (name != CString(u"caller-entry")) {
      EXPECT_TRUE(CloseHandle(handle));
    }
  }
}

TEST_F(ProcessHelpersTest, ProcessWithoutChildrenGivesAnEmptyMap) {
  const PROCESS_INFORMATION child = StartWaiter("orvek-lonely.sh");
  CProcessHandleMap map;
  ASSERT_TRUE(FindChildProcesses(child, map));
  for (const auto& [name, handle] : map) {
    // The waiter's only children are its short sleeps.
    EXPECT_EQ(name, CString(u"sleep"));
    CloseHandle(handle);
  }
}

}  // namespace
