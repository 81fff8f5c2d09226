#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/system/Toolhelp.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"
#include "tests/platform/system/ProcessFixture.h"

namespace {

std::vector<PROCESSENTRY32W> Snapshot() {
  std::vector<PROCESSENTRY32W> entries;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    entries.push_back(entry);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(CloseHandle(snapshot));
  return entries;
}

std::optional<PROCESSENTRY32W> Find(const std::vector<PROCESSENTRY32W>& entries, DWORD pid) {
  for (const PROCESSENTRY32W& entry : entries) {
    if (entry.th32ProcessID == pid) return entry;
  }
  return std::nullopt;
}

TEST(Toolhelp, SnapshotHoldsThisProcessWithItsParentAndProgramName) {
  const std::optional<PROCESSENTRY32W> self = Find(Snapshot(), GetCurrentProcessId());
  ASSERT_TRUE(self);
  EXPECT_EQ(self->th32ParentProcessID, static_cast<DWORD>(getppid()));
  EXPECT_GE(self->cntThreads, 1u);
  EXPECT_EQ(self->dwSize, sizeof(PROCESSENTRY32W));
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  EXPECT_EQ(Utf16ToUtf8(self->szExeFile), program);
}

TEST_F(ProcessFixture, ScriptChildIsListedUnderTheScriptsName) {
  const PROCESS_INFORMATION started = Start(WriteWaiter("waiting-script.sh"));
  const std::optional<PROCESSENTRY32W> child = Find(Snapshot(), started.dwProcessId);
  Release();
  ASSERT_TRUE(child);
  EXPECT_EQ(Utf16ToUtf8(child->szExeFile), "waiting-script.sh");
  EXPECT_EQ(child->th32ParentProcessID, GetCurrentProcessId());
  EXPECT_EQ(WaitForSingleObject(started.hProcess, kProgramEndBound), WAIT_OBJECT_0);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
}

TEST(Toolhelp, EntrySizeIsCheckedAndOtherKindsAreEmpty) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry - 1;
  EXPECT_FALSE(Process32FirstW(snapshot, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_LENGTH));
  EXPECT_FALSE(Process32FirstW(snapshot, nullptr));
  CloseHandle(snapshot);
  const HANDLE threads = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  entry.dwSize = sizeof entry;
  EXPECT_FALSE(Process32FirstW(threads, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(CloseHandle(threads));
  EXPECT_FALSE(Process32FirstW(threads, &entry));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

}  // namespace
