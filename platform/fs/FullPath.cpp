#include "platform/fs/FullPath.h"

#include <vector>

#include "platform/fs/CurrentDirectory.h"
#include "platform/types/ErrorCodes.h"
#include "platform/types/LastError.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

bool IsDriveLetter(WCHAR c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

bool HasDrive(std::u16string_view path) { return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == u':'; }

bool SameDrive(WCHAR a, WCHAR b) { return (a | 0x20) == (b | 0x20); }

bool IsAllDots(std::u16string_view name) { return name.find_first_not_of(u'.') == std::u16string_view::npos; }

// The root of a UNC path ("\\server\share", or "\\server" alone) and where the rest begins.
size_t UncRootLength(std::u16string_view path) {
  size_t i = 2;
  for (int part = 0; part < 2 && i < path.size(); ++part) {
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    if (part == 0 && i < path.size()) ++i;
  }
  return i;
}

std::u16string WithBackslashes(std::u16string_view path) {
  std::u16string text(path);
  for (WCHAR& c : text) {
    if (c == u'/') c = u'\\';
  }
  return text;
}

// The absolute text the path stands for, before "." and ".." are resolved: root and rest.
struct Anchored {
  std::u16string root;  // "X:\", "\\server\share\" or "\\server\share"
  std::u16string rest;
};

// A UNC root keeps its separator when anything follows it, as "\\\\server\\share\\" does.
Anchored UncAnchored(const std::u16string& path) {
  const size_t rootLength = UncRootLength(path);
  if (rootLength >= path.size()) return {path, u""};
  return {path.substr(0, rootLength + 1), path.substr(rootLength + 1)};
}

Anchored RootOf(const std::u16string& directory) {
  if (HasDrive(directory)) return {directory.substr(0, 2) + u"\\", directory.size() > 3 ? directory.substr(3) : u""};
  return UncAnchored(directory);
}

Anchored Anchor(const std::u16string& path) {
  if (path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\') {
    return UncAnchored(path);
  }
  const std::u16string current = platform::CurrentDirectoryPath();
  if (HasDrive(path)) {
    if (path.size() >= 3 && path[2] == u'\\') return {path.substr(0, 3), path.substr(3)};
    if (HasDrive(current) && SameDrive(current[0], path[0])) {
      const Anchored base = RootOf(current);
      return {base.root, base.rest + u"\\" + path.substr(2)};
    }
    return {path.substr(0, 2) + u"\\", path.substr(2)};
  }
  const Anchored base = RootOf(current);
  if (!path.empty() && path[0] == u'\\') return {base.root, path.substr(1)};
  return {base.root, base.rest + u"\\" + path};
}

std::u16string TrimTrailingDotsAndBlanks(std::u16string_view name) {
  const size_t end = name.find_last_not_of(u". ");
  return std::u16string(end == std::u16string_view::npos ? u"" : name.substr(0, end + 1));
}

std::u16string Resolve(const Anchored& anchored, bool endsInSeparator) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  const std::u16string& rest = anchored.rest;
  while (start <= rest.size()) {
    size_t end = rest.find(u'\\', start);
    if (end == std::u16string::npos) end = rest.size();
    std::u16string name = rest.substr(start, end - start);
    const bool last = end == rest.size();
    start = end + 1;
    if (last && !endsInSeparator && name != u"." && name != u"..") name = TrimTrailingDotsAndBlanks(name);
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    if (!last && name.size() > 1 && name.back() == u'.' && !IsAllDots(name)) name.pop_back();
    parts.push_back(std::move(name));
  }
  std::u16string full = anchored.root;
  for (const std::u16string& name : parts) {
    if (full.back() != u'\\') full += u'\\';
    full += name;
  }
  if (endsInSeparator && full.back() != u'\\') full += u'\\';
  return full;
}

}  // namespace

DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart) {
  const std::u16string full = platform::FullWindowsPath(fileName != nullptr ? fileName : u"");
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  if (buffer == nullptr || full.size() + 1 > bufferLength) return static_cast<DWORD>(full.size() + 1);
  full.copy(buffer, full.size());
  buffer[full.size()] = u'\0';
  if (filePart != nullptr) {
    const size_t lastSeparator = full.rfind(u'\\');
    *filePart = lastSeparator + 1 == full.size() ? nullptr : buffer + lastSeparator + 1;
  }
  return static_cast<DWORD>(full.size());
}

namespace platform {

std::u16string FullWindowsPath(std::u16string_view path) {
  if (path.empty()) return std::u16string();
  const std::u16string text = WithBackslashes(path);
  if (text.starts_with(u"\\\\?\\") || text.starts_with(u"\\\\.\\")) return std::u16string(path);
  const bool endsInSeparator = text.back() == u'\\';
  return Resolve(Anchor(text), endsInSeparator);
}

}  // namespace platform
