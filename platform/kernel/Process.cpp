/*
 * Tells who is running: ids from the kernel, constant pseudo handles, and the user's name from the
 * passwd database or else the environment. GetUserNameW copies what CurrentUserName finds into the
 * caller's buffer.
 */
#include "platform/kernel/Process.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// Room for the strings of one passwd record.
constexpr size_t kPasswdBufferSize = 16384;

// Pseudo handle values, as Windows gives them.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }

HANDLE GetCurrentProcess() { return kCurrentProcess; }

HANDLE GetCurrentThread() { return kCurrentThread; }

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (size == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = platform::CurrentUserName();
  // Counts UTF-16 units with the terminator: a name of 4 units needs 5. The same number is
  // reported on success and when the buffer is too small.
  const auto needed = static_cast<DWORD>(name.size() + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // copy() writes no terminator, so it is added separately.
  name.copy(buffer, name.size());
  buffer[name.size()] = u'\0';
  *size = needed;
  return TRUE;
}

namespace platform {

std::u16string CurrentUserName() {
  std::vector<char> strings(kPasswdBufferSize);
  passwd record{};
  passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no record, and then only found, left null, shows
  // it.
  if (getpwuid_r(geteuid(), &record, strings.data(), strings.size(), &found) == 0 && found != nullptr &&
      found->pw_name[0] != '\0') {
    // The name points into strings, so it must be converted before that buffer goes.
    return Utf8ToUtf16(found->pw_name);
  }
  const char* fromEnvironment = std::getenv("USER");
  return Utf8ToUtf16(fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "user");
}

}  // namespace platform
