/*
 * Owns one file handle at a time and reports failures through return values: 0 bytes, a length of
 * -1, or false. A stream without a file answers the same way, so callers need not test it first.
 * Creating and restricting files goes through Linux calls instead, because these take the
 * owner-only mode directly; a log is therefore created privately first and opened with
 * OpenExisting afterwards.
 */
#include "qsa/base/BasicLogLogOutFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileHandle.h"
#include "platform/system/LinuxHooks.h"
#include "platform/types/WideString.h"
#include "qsa/base/FileHelpers.h"

namespace {

constexpr mode_t kPrivateFileMode = 0600;
// A folder needs the execute bit as well, or even its owner could not enter it.
constexpr mode_t kPrivateFolderMode = 0700;

// The Linux name a new entry of the path's folder gets: the folder's Linux name and the path's last part; empty
// when the folder does not exist.
std::string NewEntryName(LPCWSTR path) {
  const CString folder = GetDirectoryFromPath(path);
  const CString leaf = GetFileNameFromPath(path, TRUE);
  if (folder.IsEmpty() || leaf.IsEmpty()) return {};
  // Only the folder is looked up, as the entry itself need not exist yet. A folder "/data/logs"
  // and the leaf "run.LOG" give "/data/logs/run.LOG"; the root "/" gets no second slash.
  const std::string linuxFolder = platform::hooks::LinuxFileName(folder);
  if (linuxFolder.empty()) return {};
  std::string name = Utf16ToUtf8(std::u16string_view(leaf.GetString(), static_cast<size_t>(leaf.GetLength())));
  return linuxFolder.back() == '/' ? linuxFolder + name : linuxFolder + "/" + name;
}

}  // namespace

C_BasicLog_FileStream& C_BasicLog_FileStream::operator=(C_BasicLog_FileStream&& other) noexcept {
  // Without this test, assigning a stream to itself would close the handle it is meant to keep.
  if (this != &other) {
    Close();
    m_file = other.m_file;
    // The source gives up the handle, otherwise its destructor would close it a second time.
    other.m_file = INVALID_HANDLE_VALUE;
  }
  return *this;
}

C_BasicLog_FileStream C_BasicLog_FileStream::OpenExisting(LPCWSTR path) {
  return C_BasicLog_FileStream(CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, 0, nullptr));
}

BOOL C_BasicLog_FileStream::CreatePrivateFile(LPCWSTR path) {
  // An existing entry counts as success and keeps the rights it has; MakePrivate is what narrows
  // them.
  if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) return TRUE;
  const std::string name = NewEntryName(path);
  if (name.empty()) return FALSE;
  // The mode is set at creation, so there is no moment with wider rights. O_EXCL makes the call
  // fail if the name has appeared since the check; the query below then still reports TRUE.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd >= 0) close(fd);
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL C_BasicLog_FileStream::CreatePrivateFolder(LPCWSTR path) {
  const std::string name = NewEntryName(path);
  // mkdir fails on an existing name, which lets the staging folder's constructor go on to another
  // number.
  return !name.empty() && mkdir(name.c_str(), kPrivateFolderMode) == 0;
}

BOOL C_BasicLog_FileStream::MakePrivate(LPCWSTR path) {
  const std::string name = platform::hooks::LinuxFileName(path);
  return !name.empty() && chmod(name.c_str(), kPrivateFileMode) == 0;
}

DWORD C_BasicLog_FileStream::Write(const void* data, DWORD size) {
  DWORD written = 0;
  // Writing 0 bytes gives 0 even without a file, so WriteAll with size 0 reports success.
  if (!IsOpen() || size == 0) return 0;
  return WriteFile(m_file, data, size, &written, nullptr) ? written : 0;
}

DWORD C_BasicLog_FileStream::Read(void* data, DWORD size) {
  DWORD read = 0;
  if (!IsOpen() || size == 0) return 0;
  return ReadFile(m_file, data, size, &read, nullptr) ? read : 0;
}

LONGLONG C_BasicLog_FileStream::GetLength() {
  LARGE_INTEGER length{};
  return IsOpen() && GetFileSizeEx(m_file, &length) ? length.QuadPart : -1;
}

bool C_BasicLog_FileStream::Seek(LONGLONG offset) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  return IsOpen() && SetFilePointerEx(m_file, distance, nullptr, FILE_BEGIN);
}

bool C_BasicLog_FileStream::SeekToEnd() {
  LARGE_INTEGER distance{};
  return IsOpen() && SetFilePointerEx(m_file, distance, nullptr, FILE_END);
}

bool C_BasicLog_FileStream::Truncate() { return IsOpen() && SetEndOfFile(m_file); }

void C_BasicLog_FileStream::Close() {
  if (IsOpen()) CloseHandle(m_file);
  // The reset makes a repeated Close, such as the destructor's, do nothing.
  m_file = INVALID_HANDLE_VALUE;
}
