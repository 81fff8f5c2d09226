// The path object's splitting of its full text into root, directory, file name and extension, for local, UNC and
// URL paths. Components have no length limit.
#include <algorithm>
#include <string_view>

#include "platform/fs/ShellPath.h"
#include "rkosal/RkPath.h"

namespace RkOSAL {

namespace {

RkString Piece(std::u16string_view text) { return RkString(text.data(), static_cast<int>(text.size())); }

struct Parts {
  std::u16string_view drive, dir, name, ext;
};

// The C runtime's path splitter rules: a drive when the second character is ":", the directory up to the last
// separator, the extension from the last "." behind it.
Parts SplitByRuntimeRules(std::u16string_view text) {
  Parts parts;
  if (text.size() >= 2 && text[1] == u':') {
    parts.drive = text.substr(0, 2);
    text.remove_prefix(2);
  }
  size_t slash = text.find_last_of(u"\\/");
  size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
  parts.dir = text.substr(0, nameStart);
  std::u16string_view file = text.substr(nameStart);
  size_t dot = file.rfind(u'.');
  parts.name = file.substr(0, dot);
  parts.ext = dot == std::u16string_view::npos ? std::u16string_view() : file.substr(dot);
  return parts;
}

void Store(RkString* target, std::u16string_view text) {
  if (target) {
    *target = Piece(text);
  }
}

void Copy(RkString* target, const RkString& source) {
  if (target && target != &source) {
    *target = source;
  }
}

}  // namespace

bool RkPath::SplitFullPathIntoComponents(const RkString& path, RkString* root, RkString* dir, RkString* name,
                                         RkString* ext) const {
  if (PathIsUNCW(path)) {
    SplitUNCPath(path);
  } else if (PathIsURLW(path)) {
    SplitURLPath(path);
  } else {
    return SplitLocalPath(path, root, dir, name, ext);
  }
  Copy(root, m_sRoot);
  Copy(dir, m_sDir);
  Copy(name, m_sFileName);
  Copy(ext, m_sExt);
  return true;
}

bool RkPath::SplitLocalPath(const RkString& path, RkString* root, RkString* dir, RkString* name, RkString* ext) const {
  RkString repaired(path);
  CheckAndRepairLocalPath(repaired);
  const Parts parts = SplitByRuntimeRules(std::u16string_view(repaired.c_str(), repaired.GetLength()));
  Store(root, parts.drive);
  Store(dir, parts.dir);
  Store(name, parts.name);
  Store(ext, parts.ext);
  if (root && dir && !root->IsEmpty() && dir->IsEmpty()) {
    *dir = PathSeparator;
  }
  return true;
}

bool RkPath::SplitUNCPath(const RkString& path) const {
  const std::u16string_view text(path.c_str(), path.GetLength());
  if (PathIsUNCServerW(path) || PathIsUNCServerShareW(path)) {
    m_sRoot = path;
    m_sDir = PathIsUNCServerShareW(path) ? PathSeparator : u"";
    m_sFileName.Empty();
    m_sExt.Empty();
    return true;
  }
  const WCHAR* behindRoot = PathSkipRootW(path);
  const size_t rootLength = behindRoot && behindRoot > path.c_str() ? behindRoot - path.c_str() - 1 : 0;
  m_sRoot = Piece(text.substr(0, rootLength));
  const Parts parts = SplitByRuntimeRules(text.substr(rootLength));
  m_sDir = Piece(parts.dir);
  m_sFileName = Piece(parts.name);
  m_sExt = Piece(parts.ext);
  return true;
}

bool RkPath::SplitURLPath(const RkString& path) const {
  m_sRoot.Empty();
  m_sDir.Empty();
  m_sFileName.Empty();
  m_sExt.Empty();
  const std::u16string_view text(path.c_str(), path.GetLength());
  const int scheme = path.Find(u"://");
  const size_t restStart = std::min(text.size(), static_cast<size_t>(scheme + 3));
  const std::u16string_view rest = text.substr(restStart);
  const size_t first = rest.find_first_of(u"\\/");
  if (first == std::u16string_view::npos) {
    m_sRoot = path;
    return true;
  }
  const size_t last = rest.find_last_of(u"\\/");
  const std::u16string_view file = rest.substr(last + 1);
  const size_t dot = file.rfind(u'.');
  m_sRoot = Piece(text.substr(0, restStart + first));
  m_sDir = Piece(rest.substr(first, last - first + 1));
  m_sFileName = Piece(file.substr(0, dot));
  if (dot != std::u16string_view::npos) {
    m_sExt = Piece(file.substr(dot));
  }
  return true;
}

void RkPath::RebuildFullPath() { m_sFullPath = GetRoot() + GetDir() + GetFileName() + GetExt(); }

void RkPath::AssignAndSplit(const RkString& path) {
  RkString text(path);
  SplitFullPathIntoComponents(text, &m_sRoot, &m_sDir, &m_sFileName, &m_sExt);
  m_bRootSplit = m_bDirSplit = m_bFileNameSplit = m_bExtSplit = true;
  RebuildFullPath();
}

void RkPath::Reset() {
  ResetFlags();
  m_sRoot.Empty();
  m_sDir.Empty();
  m_sFileName.Empty();
  m_sExt.Empty();
}

void RkPath::ResetFlags() { m_bAllSplit = m_bDirSplit = m_bFileNameSplit = m_bExtSplit = m_bRootSplit = false; }

}  // namespace RkOSAL
