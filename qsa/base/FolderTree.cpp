#include "qsa/base/FolderTree.h"

#include <vector>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "platform/fs/FindFile.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"
#include "qsa/base/FileHelpers.h"

namespace {

// The drive types that count as an existing drive root: removable, fixed, remote, CD-ROM and RAM disk.
constexpr UINT kFirstDriveType = DRIVE_REMOVABLE;
constexpr UINT kLastDriveType = DRIVE_RAMDISK;
// A path shorter than this is no folder unless it is a drive root.
constexpr int kShortestFolderPath = 4;

UINT DriveTypeOf(WCHAR letter) {
  const WCHAR root[] = {letter, u':', u'\\', u'\0'};
  return GetDriveTypeW(root);
}

bool IsAsciiLetter(WCHAR ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); }

bool IsDriveRoot(const CString& path) {
  const int length = path.GetLength();
  return (length == 2 || length == 3) && path[1] == u':' && (length == 2 || path[2] == u'\\') && IsAsciiLetter(path[0]);
}

// A search by a FindFirstFileW pattern, closed when it goes.
class FolderSearch {
 public:
  FolderSearch(const CString& pattern, WIN32_FIND_DATAW* first) : m_handle(FindFirstFileW(pattern, first)) {}
  ~FolderSearch() {
    if (m_handle != INVALID_HANDLE_VALUE) FindClose(m_handle);
  }
  FolderSearch(const FolderSearch&) = delete;
  FolderSearch& operator=(const FolderSearch&) = delete;

  bool Found() const { return m_handle != INVALID_HANDLE_VALUE; }
  bool Next(WIN32_FIND_DATAW* entry) const { return FindNextFileW(m_handle, entry) != FALSE; }

 private:
  HANDLE m_handle;
};

// Creates one folder; one that another caller has just made counts as made.
BOOL CreateFolder(const CString& path) {
  if (CreateDirectoryW(path, nullptr)) return TRUE;
  return GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path + u"\\") ? TRUE : FALSE;
}

// Removes a symbolic link itself, whether it points to a folder, a file or nothing.
BOOL RemoveLink(const CString& path, DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryW(path) : DeleteFileW(path);
}

// Without recurse a subfolder stays, and so does the folder that holds it.
BOOL DeleteEntry(const CString& path, DWORD attributes, BOOL recurse) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return RemoveLink(path, attributes);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return DeleteFileW(path);
  if (recurse) return DeleteDirectoryTree(path, TRUE);
  SetLastError(ERROR_DIR_NOT_EMPTY);
  return FALSE;
}

// Deletes what the folder holds; TRUE when every entry went, else FALSE with the first failure's error.
BOOL DeleteContents(const CString& folder, BOOL recurse) {
  WIN32_FIND_DATAW entry{};
  const FolderSearch search(folder + u"/*.*", &entry);
  if (!search.Found()) return GetLastError() == ERROR_FILE_NOT_FOUND ? TRUE : FALSE;
  BOOL all = TRUE;
  DWORD failure = ERROR_SUCCESS;
  do {
    const CString name(entry.cFileName);
    if (name == u"." || name == u"..") continue;
    if (!DeleteEntry(folder + u"/" + name, entry.dwFileAttributes, recurse) && all) {
      all = FALSE;
      failure = GetLastError();
    }
  } while (search.Next(&entry));
  if (!all) SetLastError(failure);
  return all;
}

}  // namespace

BOOL DirectoryExists(const CString& path) {
  if (path.IsEmpty()) return FALSE;
  if (IsDriveRoot(path)) {
    const UINT type = DriveTypeOf(path[0]);
    if (type >= kFirstDriveType && type <= kLastDriveType) return TRUE;
  }
  if (path.GetLength() < kShortestFolderPath) return FALSE;
  const CString folder = path[path.GetLength() - 1] == u'\\' ? path.Left(path.GetLength() - 1) : path;
  WIN32_FIND_DATAW match{};
  const FolderSearch search(folder, &match);
  if (!search.Found()) return FALSE;
  return (match.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryPath(LPCWSTR path) {
  if (path == nullptr) return FALSE;
  CString folder(path);
  AppendMissingBackslash(folder);
  if (DirectoryExists(folder)) return TRUE;
  folder = folder.Left(folder.GetLength() - 1);
  std::vector<CString> missing;
  for (int cut = folder.ReverseFind(u'\\'); cut >= 0;) {
    const CString parent = folder.Left(cut);
    if (DirectoryExists(parent + u"\\")) break;
    missing.push_back(parent);
    cut = parent.ReverseFind(u'\\');
  }
  for (auto parent = missing.rbegin(); parent != missing.rend(); ++parent) CreateFolder(*parent);
  return CreateFolder(folder);
}

CString CreateSubDirectory(LPCWSTR base, LPCWSTR relative) {
  if (base == nullptr || relative == nullptr) return CString();
  CString sub(relative);
  if (!sub.IsEmpty() && sub[sub.GetLength() - 1] == u'\\') sub = sub.Left(sub.GetLength() - 1);
  CString folder(base);
  AppendMissingBackslash(folder);
  if (!CreateDirectoryPath(folder)) return CString();
  CString full;
  full.Format(u"%s%s\\", folder, sub);
  return CreateDirectoryPath(full) ? full : CString();
}

BOOL DeleteDirectoryTree(LPCWSTR folder, BOOL recurse) {
  if (folder == nullptr || *folder == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const CString path(folder);
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return RemoveLink(path, attributes);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_DIRECTORY);
    return FALSE;
  }
  const BOOL contents = DeleteContents(path, recurse);
  const DWORD failure = GetLastError();
  if (RemoveDirectoryW(path) && contents) return TRUE;
  if (!contents) SetLastError(failure);
  return FALSE;
}
