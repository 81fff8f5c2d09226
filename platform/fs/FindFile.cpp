#include "platform/fs/FindFile.h"

#include <dirent.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "platform/fs/DriveMap.h"
#include "platform/fs/FileNameMatch.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "platform/types/WideString.h"

namespace {

// One search: the open folder, the pattern, and whether the folder is a drive root (which has no "." or "..").
class FindSearch : public platform::KernelObject {
 public:
  FindSearch(DIR* folder, std::string linuxFolder, std::u16string pattern, bool driveRoot)
      : m_folder(folder),
        m_linuxFolder(std::move(linuxFolder)),
        m_pattern(std::move(pattern)),
        m_driveRoot(driveRoot) {}
  ~FindSearch() override { closedir(m_folder); }
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;

  bool ClosesWithCloseHandle() const override { return false; }
  // Fills in the next matching entry; false at the end.
  bool Next(WIN32_FIND_DATAW* data);

 private:
  std::mutex m_lock;  // guards m_folder's read position
  DIR* m_folder;
  std::string m_linuxFolder;
  std::u16string m_pattern;
  bool m_driveRoot;
};

void Fill(WIN32_FIND_DATAW* data, const platform::FileFacts& facts, const std::u16string& name) {
  *data = WIN32_FIND_DATAW{};
  platform::CopyFileFacts(facts, data);
  data->dwReserved0 = (facts.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? IO_REPARSE_TAG_SYMLINK : 0;
  name.copy(data->cFileName, name.size());
}

bool FindSearch::Next(WIN32_FIND_DATAW* data) {
  std::lock_guard<std::mutex> lock(m_lock);
  while (const dirent* entry = readdir(m_folder)) {
    const std::string name = entry->d_name;
    if (m_driveRoot && (name == "." || name == "..")) continue;
    const std::u16string wide = Utf8ToUtf16(name);
    if (wide.size() >= MAX_PATH || !platform::FileNameMatchesPattern(m_pattern, wide)) continue;
    platform::FileFacts facts{};
    if (platform::ReadFileFacts(m_linuxFolder + "/" + name, &facts) != 0) continue;  // gone since it was listed
    Fill(data, facts, wide);
    return true;
  }
  return false;
}

HANDLE FailHandle(DWORD error) {
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

struct SplitPattern {
  std::u16string folder;
  std::u16string pattern;
};

SplitPattern Split(std::u16string text) {
  for (WCHAR& c : text) {
    if (c == u'/') c = u'\\';
  }
  const size_t separator = text.rfind(u'\\');
  if (separator != std::u16string::npos) return {text.substr(0, separator + 1), text.substr(separator + 1)};
  if (text.size() >= 2 && text[1] == u':') return {text.substr(0, 2), text.substr(2)};
  return {u".", text};
}

}  // namespace

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData) {
  if (findData == nullptr) return FailHandle(ERROR_INVALID_PARAMETER);
  const SplitPattern split = Split(fileName != nullptr ? fileName : u"");
  if (split.pattern.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  const platform::LinuxPath mapped = platform::MapToLinux(split.folder);
  if (!mapped) return FailHandle(mapped.error);
  const std::string folder = WithoutTrailingSlashes(mapped.path);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) {
    return FailHandle(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
  }
  const bool driveRoot = folder == "/" || folder == platform::DriveCFolder();
  auto search = std::make_shared<FindSearch>(listing, folder, split.pattern, driveRoot);
  if (!search->Next(findData)) return FailHandle(ERROR_FILE_NOT_FOUND);
  return platform::InsertHandle(std::move(search));
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData) {
  const std::shared_ptr<FindSearch> search = platform::ObjectFromHandle<FindSearch>(findFile);
  if (search == nullptr) return FALSE;
  if (findData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->Next(findData)) return TRUE;
  SetLastError(ERROR_NO_MORE_FILES);
  return FALSE;
}

BOOL FindClose(HANDLE findFile) { return platform::CloseHandleOf<FindSearch>(findFile); }
