#include "platform/fs/DriveMap.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/fs/FileChangeWatch.h"
#include "platform/fs/FileNameMatch.h"
#include "platform/fs/FullPath.h"
#include "platform/fs/MappedPathCache.h"
#include "platform/fs/RootFolder.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/WideString.h"

namespace {

std::mutex g_driveCLock;  // guards g_driveCReady, the drive C: folder last made sure of
std::string g_driveCReady;

// An absolute Linux path with ".", ".." and repeated or trailing slashes resolved by text.
std::string NormalizedAbsolute(std::string_view path) {
  std::string input(path);
  if (input.empty() || input[0] != '/') {
    char* working = getcwd(nullptr, 0);
    input = std::string(working != nullptr ? working : "/") + "/" + input;
    free(working);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('/', start);
    if (end == std::string::npos) end = input.size();
    const std::string name = input.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(name);
  }
  std::string normalized;
  for (const std::string& name : parts) normalized += "/" + name;
  return normalized.empty() ? "/" : normalized;
}

void CreateFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    mkdir(folder.substr(0, slash).c_str(), 0777);
    if (slash == std::string::npos) break;
  }
}

std::string DriveCPath() { return NormalizedAbsolute(platform::OrvekRoot() + "/drive_c"); }

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool IsInvalidNameCharacter(WCHAR c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The entry of a folder that equals a name without regard to case; the smallest in byte order when several do.
std::string FindCaseless(const std::string& folder, std::u16string_view name) {
  std::string best;
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return best;
  while (const dirent* entry = readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (platform::FileNamesEqual(Utf8ToUtf16(candidate), name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(dir);
  return best;
}

// Walks the components below a drive's folder, matching each without regard to case while its folder exists; every
// name looked up in a folder is watched there, so the answer is known to hold until one of them changes.
platform::LinuxPath MapComponents(std::string linux, std::u16string_view rest, platform::ChangeDependencies* watched) {
  bool folderExists = true;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string_view::npos) end = rest.size();
    const std::u16string_view name = rest.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    for (const WCHAR c : name) {
      if (IsInvalidNameCharacter(c)) return {std::string(), ERROR_INVALID_NAME};
    }
    std::string next = linux + "/" + Utf16ToUtf8(name);
    if (folderExists) watched->Add(linux, name);
    if (folderExists && !Exists(next)) {
      const std::string match = FindCaseless(linux, name);
      if (match.empty()) {
        folderExists = false;
      } else {
        next = linux + "/" + match;
      }
    }
    linux = std::move(next);
  }
  if (linux.empty() || rest.ends_with(u'\\')) linux += "/";
  return {linux, ERROR_SUCCESS};
}

std::u16string WithBackslashes(std::u16string_view path) {
  std::u16string text(path);
  for (WCHAR& c : text) {
    if (c == u'/') c = u'\\';
  }
  return text;
}

bool IsAbsoluteDrivePath(std::u16string_view text) {
  return text.size() >= 3 && ((text[0] | 0x20) >= u'a' && (text[0] | 0x20) <= u'z') && text[1] == u':' &&
         text[2] == u'\\';
}

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// $HOME counts only when $ORVEK_ROOT is not set.
platform::MappedPathCache::DriveRoot CurrentDriveRoot() {
  const std::string_view orvekRoot = Environment("ORVEK_ROOT");
  return {orvekRoot, orvekRoot.empty() ? Environment("HOME") : std::string_view()};
}

// Whether the drive C: folder follows from the root settings alone, without the working folder.
bool IsAbsoluteRoot(const platform::MappedPathCache::DriveRoot& root) {
  if (!root.orvekRoot.empty()) return root.orvekRoot.front() == '/';
  return root.home.empty() || root.home.front() == '/';
}

}  // namespace

namespace platform {

LinuxPath MapToLinux(std::u16string_view windowsPath) {
  std::u16string text = WithBackslashes(windowsPath);
  if (text.starts_with(u"\\\\?\\UNC\\")) return {std::string(), ERROR_BAD_NETPATH};
  if (text.starts_with(u"\\\\?\\")) text.erase(0, 4);
  if (text.starts_with(u"\\\\.\\")) return {std::string(), ERROR_PATH_NOT_FOUND};
  // An absolute path maps the same way until a name on it changes or drive C: moves; a relative one depends on the
  // current folder and a relative root on the working folder, so those are mapped afresh each time.
  const MappedPathCache::DriveRoot root = CurrentDriveRoot();
  const bool cacheable = IsAbsoluteDrivePath(text) && IsAbsoluteRoot(root);
  LinuxPath cached;
  if (cacheable) {
    CheckForChanges();
    if (MappedPathCache::Instance().Find(text, root, &cached)) return cached;
  } else {
    NoteUnwatchedAnswer();
  }
  const std::u16string full = FullWindowsPath(text);
  if (full.empty()) return {std::string(), ERROR_PATH_NOT_FOUND};
  if (full.starts_with(u"\\\\")) return {std::string(), ERROR_BAD_NETPATH};
  const WCHAR drive = static_cast<WCHAR>(full[0] | 0x20);
  if (drive != u'z' && drive != u'c') return {std::string(), ERROR_PATH_NOT_FOUND};
  const std::u16string_view rest = std::u16string_view(full).substr(3);
  ChangeDependencies watched;
  std::string folder;
  if (drive == u'c') {
    // The drive's own folder is watched in its parent, so its removal or replacement is seen as well.
    const std::string driveC = DriveCPath();
    const size_t slash = driveC.rfind('/');
    watched.Add(driveC.substr(0, slash), Utf8ToUtf16(driveC.substr(slash + 1)));
    folder = DriveCFolder();
  }
  const LinuxPath mapped = MapComponents(folder, rest, &watched);
  if (mapped && cacheable && !watched.Replaced()) {
    MappedPathCache::Instance().Store(text, root, mapped, std::move(watched));
  }
  return mapped;
}

std::u16string MapToWindows(std::string_view linuxPath) {
  const std::string path = NormalizedAbsolute(linuxPath);
  const std::string driveC = DriveCPath();
  std::string rest;
  std::u16string drive = u"Z:\\";
  char* realDriveC = realpath(driveC.c_str(), nullptr);
  const std::string resolvedDriveC = realDriveC != nullptr ? realDriveC : driveC;
  free(realDriveC);
  if (path == driveC || path == resolvedDriveC) {
    drive = u"C:\\";
  } else if (IsBelow(path, driveC) || IsBelow(path, resolvedDriveC)) {
    drive = u"C:\\";
    rest = path.substr((IsBelow(path, driveC) ? driveC : resolvedDriveC).size() + 1);
  } else {
    rest = path.substr(1);
  }
  std::u16string windows = drive + Utf8ToUtf16(rest);
  for (WCHAR& c : windows) {
    if (c == u'/') c = u'\\';
  }
  return windows;
}

std::string DriveCFolder() {
  const std::string folder = DriveCPath();
  std::lock_guard<std::mutex> lock(g_driveCLock);
  struct stat info {};
  if (folder != g_driveCReady || stat(folder.c_str(), &info) != 0) {
    CreateFolders(folder);
    g_driveCReady = folder;
  }
  return folder;
}

}  // namespace platform
