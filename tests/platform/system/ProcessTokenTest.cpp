// The process token: elevation as the effective user decides it (also in a child that gave up the superuser), the
// information classes and buffer sizes, and the handles it takes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Process.h"
#include "platform/system/ProcessToken.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

// The elevation of a freshly opened token; -1 when a call failed.
int Elevation() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -1;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
  CloseHandle(token);
  return read && size == sizeof elevation ? static_cast<int>(elevation.TokenIsElevated) : -1;
}

TEST(ProcessToken, ElevatedExactlyForTheSuperuser) { EXPECT_EQ(Elevation(), geteuid() == 0 ? 1 : 0); }

TEST(ProcessToken, ChildThatGaveUpTheSuperuserIsNotElevated) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can become another user";
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (setuid(65534) != 0) _exit(2);
    _exit(Elevation() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessToken, OnlyElevationAndOnlyWithRoomForIt) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE small[2] = {};
  DWORD size = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenElevation, small, sizeof small, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, sizeof(TOKEN_ELEVATION));
  TOKEN_ELEVATION elevation{};
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, &elevation, sizeof elevation, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(ProcessToken, OnlyTheCurrentProcessHasOne) {
  HANDLE token = nullptr;
  EXPECT_FALSE(OpenProcessToken(GetCurrentThread(), TOKEN_QUERY, &token));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
