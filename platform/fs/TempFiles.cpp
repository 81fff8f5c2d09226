#include "platform/fs/TempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileManagement.h"
#include "platform/fs/FsError.h"
#include "platform/fs/UniqueFd.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr size_t kPrefixLength = 3;
// Room Windows keeps for the prefix, number and extension behind the folder.
constexpr size_t kNameRoom = 14;
constexpr UINT kNumberMask = 0xFFFF;
constexpr mode_t kNewFileMode = 0666;

// Where the next search for a free number starts, so concurrent callers rarely try the same names.
std::atomic<UINT> g_nextNumber{static_cast<UINT>(GetTickCount() ^ GetCurrentProcessId())};

std::u16string TempFolder() { return u"C:\\users\\" + platform::CurrentUserName() + u"\\AppData\\Local\\Temp\\"; }

void CreateFolders(const std::u16string& folder) {
  for (size_t separator = folder.find(u'\\', 3); separator != std::u16string::npos;
       separator = folder.find(u'\\', separator + 1)) {
    CreateDirectoryW(folder.substr(0, separator).c_str(), nullptr);
  }
}

std::u16string HexNumber(UINT number) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string hex;
  do {
    hex.insert(hex.begin(), kDigits[number & 0xF]);
    number >>= 4;
  } while (number != 0);
  return hex;
}

UINT Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

void CopyOut(const std::u16string& name, LPWSTR buffer) {
  name.copy(buffer, name.size());
  buffer[name.size()] = u'\0';
}

}  // namespace

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
  const std::u16string folder = TempFolder();
  CreateFolders(folder);
  if (buffer == nullptr || folder.size() + 1 > bufferLength) return static_cast<DWORD>(folder.size() + 1);
  CopyOut(folder, buffer);
  return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
  if (pathName == nullptr || tempFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string folder = pathName;
  if (folder.size() > MAX_PATH - kNameRoom) return Fail(ERROR_BUFFER_OVERFLOW);
  if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
  const std::u16string prefix = std::u16string(prefixString != nullptr ? prefixString : u"").substr(0, kPrefixLength);
  const auto nameOf = [&](UINT number) { return folder + prefix + HexNumber(number) + u".tmp"; };
  if (unique != 0) {
    CopyOut(nameOf(unique & kNumberMask), tempFileName);
    return unique;
  }
  const UINT start = g_nextNumber.fetch_add(1);
  for (UINT attempt = 0; attempt <= kNumberMask; ++attempt) {
    const UINT number = (start + attempt) & kNumberMask;
    if (number == 0) continue;
    const std::u16string name = nameOf(number);
    const platform::LinuxPath mapped = platform::MapToLinux(name);
    if (!mapped) return Fail(mapped.error);
    platform::UniqueFd created(open(mapped.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode));
    if (created) {
      g_nextNumber.store(number + 1);
      CopyOut(name, tempFileName);
      return number;
    }
    if (errno == ENOENT || errno == ENOTDIR) return Fail(ERROR_DIRECTORY);
    if (errno != EEXIST) return Fail(platform::FileErrorFromErrno(errno, mapped.path));
  }
  return Fail(ERROR_FILE_EXISTS);
}
