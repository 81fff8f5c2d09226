// The shell's path functions over Windows path text.
#include "platform/fs/ShellPath.h"

#include <algorithm>
#include <vector>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileNameMatch.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

constexpr WCHAR kBackslash = u'\\';

std::u16string_view View(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// The shell compares paths as the file system compares names, not by the C locale.
WCHAR Fold(WCHAR c) { return platform::FoldFileNameCase(c); }

bool IsAsciiLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAsciiDigit(WCHAR c) { return c >= u'0' && c <= u'9'; }

bool StartsWithUncPrefix(std::u16string_view path) {
  return path.size() >= 2 && path[0] == kBackslash && path[1] == kBackslash;
}

bool HasDrive(std::u16string_view path) { return path.size() >= 2 && path[1] == u':'; }

// Copies a result into a caller's MAX_PATH buffer, or leaves an empty text there when it does not fit.
bool StoreMaxPath(LPWSTR out, std::u16string_view text) {
  if (text.size() >= MAX_PATH) {
    out[0] = 0;
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = 0;
  return true;
}

// The part of a path that ".." can never remove, and whether a separator follows it.
struct RootPart {
  size_t length = 0;
  bool rooted = false;
};

RootPart SplitRoot(std::u16string_view path) {
  RootPart root;
  if (StartsWithUncPrefix(path)) {
    size_t server = path.find(kBackslash, 2);
    size_t share = server == std::u16string_view::npos ? server : path.find(kBackslash, server + 1);
    root.length = share == std::u16string_view::npos ? path.size() : share;
  } else if (HasDrive(path)) {
    root.length = 2;
  }
  if (root.length < path.size() && path[root.length] == kBackslash) {
    root.rooted = true;
  }
  return root;
}

bool WildcardMatch(std::u16string_view name, std::u16string_view pattern) {
  size_t n = 0;
  size_t p = 0;
  size_t starPattern = std::u16string_view::npos;
  size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++n;
      ++p;
    } else if (starPattern != std::u16string_view::npos) {
      p = starPattern + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

namespace shellpath {

std::u16string Canonicalize(std::u16string_view path) {
  const RootPart root = SplitRoot(path);
  std::u16string_view rest = path.substr(std::min(path.size(), root.length + (root.rooted ? 1 : 0)));
  const bool trailing = !rest.empty() && rest.back() == kBackslash;
  if (trailing) {
    rest.remove_suffix(1);
  }
  std::vector<std::u16string_view> segments;
  while (!rest.empty()) {
    size_t end = rest.find(kBackslash);
    std::u16string_view segment = rest.substr(0, end);
    if (segment == u"..") {
      if (!segments.empty()) {
        segments.pop_back();
      }
    } else if (segment != u".") {
      segments.push_back(segment);
    }
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
  }
  std::u16string result(path.substr(0, root.length));
  if (root.rooted) {
    result += kBackslash;
  }
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) {
      result += kBackslash;
    }
    result += segments[i];
  }
  if (trailing && !segments.empty()) {
    result += kBackslash;
  }
  if (result.empty()) {
    result = u"\\";
  }
  return result;
}

size_t CommonPrefixLength(std::u16string_view path1, std::u16string_view path2) {
  const bool unc = StartsWithUncPrefix(path1) && StartsWithUncPrefix(path2);
  size_t common = 0;
  for (size_t i = 0;; ++i) {
    const WCHAR a = i < path1.size() ? path1[i] : 0;
    const WCHAR b = i < path2.size() ? path2[i] : 0;
    const bool boundary = (a == 0 || a == kBackslash) && (b == 0 || b == kBackslash);
    if (boundary && i > 0 && !(unc && i < 2)) {
      const bool driveRoot = i == 2 && path1[1] == u':' && a == kBackslash && b == kBackslash;
      common = driveRoot ? 3 : std::max(common, i);
    }
    if (a == 0 || b == 0 || Fold(a) != Fold(b)) {
      return common;
    }
  }
}

std::optional<std::u16string> RelativePathTo(std::u16string_view from, DWORD attributesFrom, std::u16string_view to,
                                             DWORD attributesTo) {
  if ((attributesFrom & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    from = from.substr(0, RemoveFileSpecLength(from));
  }
  std::u16string_view toFolder = to;
  if ((attributesTo & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    toFolder = to.substr(0, RemoveFileSpecLength(to));
  }
  const size_t common = CommonPrefixLength(from, toFolder);
  if (common == 0) {
    return std::nullopt;
  }
  std::u16string result;
  std::u16string_view up = from.substr(common);
  while (!up.empty()) {
    size_t end = up.find(kBackslash);
    if (end != 0) {
      result += result.empty() ? u".." : u"\\..";
    }
    up.remove_prefix(end == std::u16string_view::npos ? up.size() : end + 1);
  }
  if (result.empty()) {
    result = u".";
  }
  std::u16string_view down = to.substr(common);
  while (!down.empty() && down.front() == kBackslash) {
    down.remove_prefix(1);
  }
  if (!down.empty()) {
    result += kBackslash;
    result += down;
  }
  return result;
}

std::u16string Combine(std::u16string_view directory, std::u16string_view file) {
  std::u16string joined;
  if (file.empty()) {
    joined = directory;
  } else if (file.front() == kBackslash && !StartsWithUncPrefix(file)) {
    std::u16string_view root = directory.substr(0, RootLength(directory));
    while (!root.empty() && root.back() == kBackslash) {
      root.remove_suffix(1);
    }
    joined = std::u16string(root) + std::u16string(file);
  } else if (file.front() == kBackslash || HasDrive(file)) {
    joined = file;
  } else {
    joined = directory;
    if (!joined.empty() && joined.back() != kBackslash) {
      joined += kBackslash;
    }
    joined += file;
  }
  return Canonicalize(joined);
}

std::optional<size_t> SkipRoot(std::u16string_view path) {
  if (StartsWithUncPrefix(path)) {
    size_t server = path.find(kBackslash, 2);
    size_t share = server == std::u16string_view::npos ? server : path.find(kBackslash, server + 1);
    return share == std::u16string_view::npos ? path.size() : share + 1;
  }
  if (path.size() >= 3 && HasDrive(path) && path[2] == kBackslash) {
    return 3;
  }
  if (!path.empty() && path[0] == kBackslash) {
    return 1;
  }
  return std::nullopt;
}

size_t RemoveFileSpecLength(std::u16string_view path) {
  size_t last = path.rfind(kBackslash);
  if (last == std::u16string_view::npos) {
    return HasDrive(path) ? 2 : 0;
  }
  if (last == 0 || (last == 2 && HasDrive(path))) {
    return last + 1;
  }
  if (last == 1 && path[0] == kBackslash) {
    return 2;
  }
  return last;
}

size_t RootLength(std::u16string_view path) {
  const RootPart root = SplitRoot(path);
  if (StartsWithUncPrefix(path)) {
    return root.length;
  }
  return root.length + (root.rooted ? 1 : 0);
}

bool IsSameRoot(std::u16string_view path1, std::u16string_view path2) {
  std::optional<size_t> root = SkipRoot(path1);
  return root && *root <= CommonPrefixLength(path1, path2) + 1;
}

}  // namespace shellpath

BOOL PathIsUNCW(LPCWSTR path) {
  std::u16string_view p = View(path);
  if (!StartsWithUncPrefix(p)) {
    return FALSE;
  }
  if (p.substr(0, 4) == u"\\\\?\\") {
    return p.substr(4, 4) == u"UNC\\";
  }
  return TRUE;
}

BOOL PathIsUNCServerW(LPCWSTR path) {
  std::u16string_view p = View(path);
  return StartsWithUncPrefix(p) && p.find(kBackslash, 2) == std::u16string_view::npos;
}

BOOL PathIsUNCServerShareW(LPCWSTR path) {
  std::u16string_view p = View(path);
  if (!StartsWithUncPrefix(p)) {
    return FALSE;
  }
  size_t slash = p.find(kBackslash, 2);
  return slash != std::u16string_view::npos && slash > 2 && slash + 1 < p.size() &&
         p.find(kBackslash, slash + 1) == std::u16string_view::npos;
}

BOOL PathIsURLW(LPCWSTR path) {
  std::u16string_view p = View(path);
  size_t colon = p.find(u':');
  if (colon == std::u16string_view::npos || colon < 2 || !IsAsciiLetter(p[0])) {
    return FALSE;
  }
  return std::all_of(p.begin(), p.begin() + static_cast<ptrdiff_t>(colon), [](WCHAR c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.';
  });
}

BOOL PathIsRootW(LPCWSTR path) {
  std::u16string_view p = View(path);
  if (p == u"\\" || (p.size() == 3 && HasDrive(p) && p[2] == kBackslash)) {
    return TRUE;
  }
  return PathIsUNCServerW(path) || PathIsUNCServerShareW(path);
}

BOOL PathIsRelativeW(LPCWSTR path) {
  std::u16string_view p = View(path);
  return !(!p.empty() && (p[0] == kBackslash || HasDrive(p)));
}

BOOL PathIsSameRootW(LPCWSTR path1, LPCWSTR path2) {
  if (!path1 || !path2) {
    return FALSE;
  }
  return shellpath::IsSameRoot(path1, path2);
}

LPWSTR PathSkipRootW(LPCWSTR path) {
  if (!path) {
    return nullptr;
  }
  std::optional<size_t> root = shellpath::SkipRoot(path);
  return root ? const_cast<LPWSTR>(path + *root) : nullptr;
}

int PathGetDriveNumberW(LPCWSTR path) {
  std::u16string_view p = View(path);
  if (!HasDrive(p) || !IsAsciiLetter(p[0])) {
    return -1;
  }
  return (p[0] | 0x20) - u'a';
}

BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path) {
  if (!out || !path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StoreMaxPath(out, shellpath::Canonicalize(path));
}

int PathCommonPrefixW(LPCWSTR path1, LPCWSTR path2, LPWSTR out) {
  if (out) {
    out[0] = 0;
  }
  if (!path1 || !path2) {
    return 0;
  }
  size_t length = shellpath::CommonPrefixLength(path1, path2);
  if (out) {
    std::copy(path1, path1 + length, out);
    out[length] = 0;
  }
  return static_cast<int>(length);
}

BOOL PathRelativePathToW(LPWSTR out, LPCWSTR from, DWORD attributesFrom, LPCWSTR to, DWORD attributesTo) {
  if (!out || !from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  out[0] = 0;
  std::optional<std::u16string> relative = shellpath::RelativePathTo(from, attributesFrom, to, attributesTo);
  return relative && StoreMaxPath(out, *relative);
}

LPWSTR PathCombineW(LPWSTR out, LPCWSTR directory, LPCWSTR file) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!directory && !file) {
    out[0] = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StoreMaxPath(out, shellpath::Combine(View(directory), View(file))) ? out : nullptr;
}

BOOL PathAppendW(LPWSTR path, LPCWSTR more) {
  if (!path || !more) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view tail(more);
  if (!PathIsUNCW(more) && !HasDrive(tail)) {
    while (!tail.empty() && tail.front() == kBackslash) {
      tail.remove_prefix(1);
    }
  }
  return StoreMaxPath(path, shellpath::Combine(path, tail));
}

LPWSTR PathAddBackslashW(LPWSTR path) {
  if (!path) {
    return nullptr;
  }
  size_t length = View(path).size();
  if (length > 0 && path[length - 1] != kBackslash) {
    if (length + 1 >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    path[length++] = kBackslash;
    path[length] = 0;
  }
  return path + length;
}

LPWSTR PathRemoveBackslashW(LPWSTR path) {
  if (!path) {
    return nullptr;
  }
  size_t length = View(path).size();
  if (length == 0) {
    return path;
  }
  LPWSTR last = path + length - 1;
  if (*last == kBackslash && !PathIsRootW(path)) {
    *last = 0;
  }
  return last;
}

BOOL PathRemoveFileSpecW(LPWSTR path) {
  if (!path) {
    return FALSE;
  }
  std::u16string_view p(path);
  size_t keep = shellpath::RemoveFileSpecLength(p);
  if (keep == p.size()) {
    return FALSE;
  }
  path[keep] = 0;
  return TRUE;
}

BOOL PathStripToRootW(LPWSTR path) {
  if (!path) {
    return FALSE;
  }
  size_t keep = shellpath::RootLength(path);
  path[keep] = 0;
  return keep > 0;
}

LPWSTR PathFindExtensionW(LPCWSTR path) {
  if (!path) {
    return nullptr;
  }
  std::u16string_view p(path);
  size_t dot = p.rfind(u'.');
  size_t slash = p.rfind(kBackslash);
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && slash > dot)) {
    dot = p.size();
  }
  return const_cast<LPWSTR>(path + dot);
}

LPWSTR PathFindFileNameW(LPCWSTR path) {
  if (!path) {
    return nullptr;
  }
  LPCWSTR name = path;
  for (LPCWSTR c = path; *c; ++c) {
    const bool separator = *c == kBackslash || *c == u'/' || *c == u':';
    if (separator && c[1] && c[1] != kBackslash && c[1] != u'/') {
      name = c + 1;
    }
  }
  return const_cast<LPWSTR>(name);
}

BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR spec) {
  if (!file || !spec) {
    return FALSE;
  }
  std::u16string_view patterns(spec);
  while (true) {
    while (!patterns.empty() && patterns.front() == u' ') {
      patterns.remove_prefix(1);
    }
    size_t end = patterns.find(u';');
    std::u16string_view pattern = patterns.substr(0, end);
    if (pattern == u"*.*" || WildcardMatch(file, pattern)) {
      return TRUE;
    }
    if (end == std::u16string_view::npos) {
      return FALSE;
    }
    patterns.remove_prefix(end + 1);
  }
}

BOOL PathFileExistsW(LPCWSTR path) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

BOOL PathIsDirectoryW(LPCWSTR path) {
  if (!path) {
    return FALSE;
  }
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return FALSE;
  }
  return static_cast<BOOL>(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
