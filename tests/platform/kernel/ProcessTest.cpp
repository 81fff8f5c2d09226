// Process and thread identity, the pseudo handles and the user name.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/kernel/Handle.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

TEST(ProcessIdentity, IdsAreTheKernelsIds) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(gettid()));
  DWORD other = 0, otherKernel = 0;
  std::thread([&] {
    other = GetCurrentThreadId();
    otherKernel = static_cast<DWORD>(gettid());
  }).join();
  EXPECT_EQ(other, otherKernel);
  EXPECT_NE(other, GetCurrentThreadId());
}

TEST(ProcessIdentity, PseudoHandlesCloseWithoutEffect) {
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)));
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(GetCurrentThread()));
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)));
}

TEST(ProcessIdentity, UserNameIsTheLoginName) {
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const std::u16string expected = Utf8ToUtf16(user->pw_name);
  EXPECT_EQ(platform::CurrentUserName(), expected);

  DWORD size = 0;
  SetLastError(0);
  EXPECT_FALSE(GetUserNameW(nullptr, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, expected.size() + 1);

  WCHAR tooSmall[2] = {u'x', u'y'};
  size = static_cast<DWORD>(expected.size());
  EXPECT_FALSE(GetUserNameW(tooSmall, &size));
  EXPECT_EQ(size, expected.size() + 1);

  WCHAR buffer[300] = {};
  size = 300;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(size, expected.size() + 1);
  EXPECT_EQ(std::u16string(buffer), expected);
}

}  // namespace
