// The path object's composition, canonical form, comparison, relations and file-system correction. Canonical
// forms and relative paths are made without a length limit, so paths of any length keep working.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/FileAttributes.h"
#include "platform/fs/ShellPath.h"
#include "rkosal/RkPath.h"
#include "rkosal/RkStringFormat.h"

namespace RkOSAL {

namespace {

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

std::u16string_view View(const RkString& text) { return std::u16string_view(text.c_str(), text.GetLength()); }

RkString FromView(std::u16string_view text) { return RkString(text.data(), static_cast<int>(text.size())); }

RkString CanonicalText(const RkString& text) { return FromView(shellpath::Canonicalize(View(text))); }

WCHAR LastChar(const RkString& text) { return text.IsEmpty() ? 0 : text[text.GetLength() - 1]; }

// What a code unit below 0x100 becomes in a file name: 0 dropped, 1 kept, otherwise the replacement.
constexpr std::array<WCHAR, 256> MakeFileNameMap() {
  std::array<WCHAR, 256> map{};
  for (WCHAR& entry : map) {
    entry = 1;
  }
  for (int c = 0; c < 0x20; ++c) {
    map[c] = 0;
  }
  map[u'"'] = u'\'';
  map[u'*'] = u'-';
  map[u'/'] = u'-';
  map[u':'] = u';';
  map[u'<'] = u'(';
  map[u'>'] = u')';
  map[u'?'] = 0;
  map[u'|'] = u'!';
  map[0x7F] = 0;
  return map;
}

constexpr std::array<WCHAR, 256> kFileNameMap = MakeFileNameMap();

}  // namespace

bool RkPath::MakePath(const RkString& root, const RkString& dir, const RkString& name, const RkString& ext) {
  RkString newRoot(root);
  RkString newDir(dir);
  RkString newName(name);
  RkString newExt(ext);
  TrimTrailingSpaces(newDir);
  VerifyTrailingPathSeparator(newDir);
  if (!newRoot.IsEmpty()) {
    if (newDir.IsEmpty()) {
      newDir = PathSeparator;
    }
    VerifyLeadingPathSeparator(newDir);
    VerifyRootColon(newRoot);
    if (PathIsUNCW(newRoot) && LastChar(newRoot) == u'\\') {
      RemoveTrailingPathSeparator(newRoot);
    }
  }
  VerifyLeadingPeriod(newExt);
  bool result = true;
  RkString& last = newExt.IsEmpty() ? newName : newExt;
  if (LastChar(last) == u' ') {
    result = false;
  }
  last.TrimRight();
  RkString text;
  FormatTyped(text, u"%s%s%s%s", newRoot, newDir, newName, newExt);
  operator=(text);
  return result;
}

bool RkPath::MakePath(const WCHAR* root, const WCHAR* dir, const WCHAR* name, const WCHAR* ext) {
  return MakePath(RkString(root), RkString(dir), RkString(name), RkString(ext));
}

bool RkPath::MakePath(EDriveNumber drive, const WCHAR* dir, const WCHAR* name, const WCHAR* ext) {
  return MakePath(GetRootFromDriveNumber(drive), RkString(dir), RkString(name), RkString(ext));
}

bool RkPath::MakePath(RkPath& out, const RkString& root, const RkString& dir, const RkString& name,
                      const RkString& ext) {
  return out.MakePath(root, dir, name, ext);
}

bool RkPath::CombinePath(const RkPath& a, const RkPath& b, RkPath& out) {
  if (a.HasRoot() && b.HasRoot()) {
    out = RkString();
    return false;
  }
  if (!a.HasRoot() && !b.HasRoot()) {
    return out.MakePath(a.GetRoot(), a.GetDir() + b.GetDir(), b.GetFileName(), b.GetExt());
  }
  const RkPath& rooted = a.HasRoot() ? a : b;
  const RkPath& other = a.HasRoot() ? b : a;
  RkString dir = rooted.GetDir() + other.GetDir();
  dir.Replace(u"\\\\", u"\\");
  return out.MakePath(rooted.GetRoot(), dir, other.GetFileName(), other.GetExt());
}

bool RkPath::SetRoot(const RkString& root) { return MakePath(root, GetDir(), GetFileName(), GetExt()); }

bool RkPath::SetDir(const RkString& dir) { return MakePath(GetRoot(), dir, GetFileName(), GetExt()); }

bool RkPath::SetFileName(const RkString& name) {
  return MakePath(GetRoot(), GetDir(), name, name.IsEmpty() ? RkString() : GetExt());
}

bool RkPath::SetExt(const RkString& ext) { return MakePath(GetRoot(), GetDir(), GetFileName(), ext); }

bool RkPath::SetFileNameAndExt(const RkString& text) {
  const int dot = text.ReverseFind(u'.');
  if (dot < 0) {
    return MakePath(GetRoot(), GetDir(), text, RkString());
  }
  return MakePath(GetRoot(), GetDir(), text.Left(dot), text.Mid(dot));
}

bool RkPath::SetRootAndDir(const RkString& text) {
  RkString folder(text);
  if (!folder.IsEmpty() && !IsSeparator(LastChar(folder))) {
    folder += PathSeparator;
  }
  RkString full;
  FormatTyped(full, u"%s%s%s", folder, GetFileName(), GetExt());
  operator=(full);
  return true;
}

bool RkPath::AppendDir(const RkPath& sub) {
  if (sub.HasRoot() || sub.HasFilename() || sub.HasExtension()) {
    return false;
  }
  RkString subDir(sub.GetDir());
  if (!subDir.IsEmpty() && !IsSeparator(subDir[0])) {
    subDir.Insert(0, u'\\');
  }
  RkString joined;
  FormatTyped(joined, u"%s.%s", GetDir(), subDir);
  return MakePath(GetRoot(), CanonicalText(joined), GetFileName(), GetExt());
}

bool RkPath::AppendDir(const RkString& dir) {
  RkPath sub;
  sub.SetDir(dir);
  return AppendDir(sub);
}

bool RkPath::AppendDir(const WCHAR* dir) { return AppendDir(RkString(dir)); }

bool RkPath::GotoParent() {
  SplitFullPathIntoComponents(m_sFullPath, &m_sRoot, &m_sDir, &m_sFileName, &m_sExt);
  m_bAllSplit = true;
  if (m_sDir.IsEmpty() || m_sDir == PathSeparator) {
    return false;
  }
  RkString dir(m_sDir);
  VerifyTrailingPathSeparator(dir);
  dir += u"..";
  RkString parent = CanonicalText(dir);
  VerifyTrailingBackSlash(parent);
  m_sDir = parent;
  RebuildFullPath();
  return true;
}

RkString RkPath::GetDirLastComponent() {
  RkString dir(GetDir());
  RemoveTrailingPathSeparator(dir);
  const int slash = dir.ReverseFind(u'\\');
  return slash < 0 ? RkString() : dir.Mid(slash + 1);
}

bool RkPath::SetDirLastComponent(const RkString& name) {
  RkString component(name);
  if (!component.IsEmpty() && !IsSeparator(LastChar(component))) {
    component += PathSeparator;
  }
  if (GetDir().IsEmpty()) {
    return SetDir(component);
  }
  VerifyLeadingPathSeparator(component);
  RkString dir;
  FormatTyped(dir, u"%s..%s", GetDir(), component);
  return SetDir(dir) && Canonicalize();
}

bool RkPath::Canonicalize() {
  const RkString& dir = GetDir();
  if (dir.IsEmpty() || dir == PathSeparator || IsCanonicalized()) {
    return false;
  }
  RkString canonical = CanonicalText(dir);
  VerifyTrailingPathSeparator(canonical);
  m_sDir = canonical;
  m_bDirSplit = true;
  RebuildFullPath();
  return true;
}

bool RkPath::IsCanonicalized() const {
  return m_sFullPath.Find(sPathIgnore) < 0 && m_sFullPath.Find(sPathParent) < 0 && m_sFullPath.Find(sPathLeading) < 0;
}

void RkPath::MakePretty() {
  Canonicalize();
  m_sFullPath.MakeLower();
  if (!m_bAllSplit) {
    SplitFullPathIntoComponents(m_sFullPath, &m_sRoot, &m_sDir, &m_sFileName, &m_sExt);
    m_bRootSplit = m_bDirSplit = m_bFileNameSplit = m_bExtSplit = true;
  }
}

bool RkPath::operator==(const RkPath& other) const {
  if (IsCanonicalized() && other.IsCanonicalized()) {
    return m_sFullPath.CompareNoCase(other.m_sFullPath) == 0;
  }
  RkPath mine(m_sFullPath);
  RkPath theirs(other);
  mine.Canonicalize();
  theirs.Canonicalize();
  return mine.m_sFullPath.CompareNoCase(theirs.m_sFullPath) == 0;
}

bool RkPath::operator==(const RkString& other) const { return operator==(RkPath(other)); }

bool RkPath::operator==(const WCHAR* other) const { return operator==(RkPath(other)); }

bool RkPath::operator!=(const RkPath& other) const { return !operator==(other); }

bool RkPath::operator!=(const RkString& other) const { return !operator==(other); }

bool RkPath::operator!=(const WCHAR* other) const { return !operator==(other); }

bool RkPath::IsSameRoot(const RkPath& other) const {
  RkPath mine(*this);
  RkPath theirs(other);
  if (mine.GetDir().IsEmpty()) {
    mine.AppendDir(PathSeparator);
  } else if (theirs.GetDir().IsEmpty()) {
    theirs.AppendDir(PathSeparator);
  }
  return PathIsSameRootW(mine.m_sFullPath, theirs.m_sFullPath);
}

bool RkPath::IsSameRoot(const RkString& other) const { return IsSameRoot(RkPath(other)); }

bool RkPath::IsSameRoot(const WCHAR* other) const { return IsSameRoot(RkPath(other)); }

bool RkPath::IsDirectSubDir(const RkPath& parent) const {
  RkPath copy(*this);
  return copy.GotoParent() && copy == parent;
}

bool RkPath::IsSubPath(const RkPath& base) const {
  if (operator==(base)) {
    return false;
  }
  RkPath copy(*this);
  return RkPath(copy.GetCommonPath(base)) == base;
}

RkString RkPath::GetCommonPath(const RkPath& other) {
  RkPath mine(*this);
  RkPath theirs(other);
  mine.Canonicalize();
  theirs.Canonicalize();
  RkString prefix = mine.m_sFullPath.Left(
      static_cast<int>(shellpath::CommonPrefixLength(View(mine.m_sFullPath), View(theirs.m_sFullPath))));
  if (!prefix.IsEmpty()) {
    const RkString name = GetFileNameAndExt();
    const int at = prefix.Find(name);
    const bool endsWithName = at >= 0 && at + name.GetLength() == prefix.GetLength();
    if (!endsWithName && !IsSeparator(LastChar(prefix))) {
      prefix += PathSeparator;
    }
  }
  return prefix;
}

RkString RkPath::GetCommonPath(const RkString& other) { return GetCommonPath(RkPath(other)); }

RkString RkPath::GetCommonPath(const WCHAR* other) { return GetCommonPath(RkPath(other)); }

RkPath RkPath::GetCommonPath(const RkString& a, const RkString& b) {
  RkPath path(a);
  return RkPath(path.GetCommonPath(b));
}

bool RkPath::RelativePathTo(const RkPath& to, RkPath& out) const {
  const DWORD fromAttributes = IsFile() ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
  const DWORD toAttributes = to.IsFile() ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_DIRECTORY;
  std::optional<std::u16string> relative =
      shellpath::RelativePathTo(View(m_sFullPath), fromAttributes, View(to.m_sFullPath), toAttributes);
  if (!relative) {
    out = static_cast<const WCHAR*>(u"");
    return false;
  }
  out = FromView(*relative);
  return true;
}

bool RkPath::RelativePathTo(const RkString& to, RkString& out) const {
  RkPath relative;
  if (!RelativePathTo(RkPath(to), relative)) {
    return false;
  }
  out = relative.ToString();
  return true;
}

bool RkPath::RelativePathTo(const WCHAR* to, RkString& out) const { return RelativePathTo(RkString(to), out); }

bool RkPath::CorrectPathForFileSystem(RkString& text) {
  if (text.IsEmpty()) {
    return false;
  }
  const std::u16string_view source = View(text);
  const size_t start = source.size() >= 2 && source[1] == u':' ? 2 : 0;
  std::u16string corrected(source.substr(0, start));
  bool replaced = false;
  for (WCHAR c : source.substr(start)) {
    const WCHAR mapped = c < 0x100 ? kFileNameMap[c] : 1;
    if (mapped == 1) {
      corrected += c;
    } else if (mapped != 0) {
      corrected += mapped;
      replaced = true;
    }
  }
  text = FromView(corrected);
  TrimTrailingDots(text);
  return replaced;
}

bool RkPath::CorrectPathForFileSystem(RkPath& path) {
  if (path.IsURL() || path.IsUNC()) {
    return false;
  }
  RkString text(path.m_sFullPath);
  const bool replaced = CorrectPathForFileSystem(text);
  path = text;
  return replaced;
}

bool RkPath::CorrectPathComponentForFileSystem(RkString& name) {
  const RkString original(name);
  name.TrimRight();
  name.Replace(u':', u' ');
  name.Replace(u'\\', u'-');
  name.Replace(u'/', u'-');
  const bool changed = name != original;
  CorrectPathForFileSystem(name);
  return changed;
}

bool RkPath::CheckAndRepairLocalPath(RkString& path) {
  bool changed = path.Replace(u'/', u'\\') > 0;
  while (path.Replace(u"\\\\", u"\\") > 0) {
    changed = true;
  }
  return changed;
}

bool RkPath::ConvertFromAlternativePathSeparator(RkString& path) { return path.Replace(u'/', u'\\') > 0; }

void RkPath::VerifyTrailingPathSeparator(RkString& path) {
  if (!path.IsEmpty() && !IsSeparator(LastChar(path))) {
    path += PathSeparator;
  }
}

void RkPath::VerifyTrailingBackSlash(RkString& path) { VerifyTrailingPathSeparator(path); }

void RkPath::RemoveTrailingPathSeparator(RkString& path) { path.TrimRight(u'\\'); }

void RkPath::VerifyLeadingPathSeparator(RkString& path) {
  if (!path.IsEmpty() && !IsSeparator(path[0])) {
    path.Insert(0, u'\\');
  }
}

void RkPath::VerifyLeadingBackSlash(RkString& path) { VerifyLeadingPathSeparator(path); }

void RkPath::VerifyLeadingPeriod(RkString& ext) {
  if (!ext.IsEmpty() && ext[0] != u'.') {
    ext.Insert(0, u'.');
  }
}

void RkPath::VerifyRootColon(RkString& root) {
  if (root.IsEmpty() || PathIsUNCW(root) || PathIsURLW(root)) {
    return;
  }
  root.TrimRight(u"\\/");
  const int colon = root.Find(u':');
  if (colon < 0 || colon != root.GetLength() - 1) {
    root += m_sRootColon;
  }
}

void RkPath::TrimTrailingSpaces(RkString& text) {
  if (LastChar(text) == u'\\') {
    text.TrimRight(u'\\');
  }
  text.TrimRight();
}

void RkPath::TrimTrailingDots(RkString& text) {
  const bool backslash = LastChar(text) == u'\\';
  if (backslash) {
    text.Delete(text.GetLength() - 1, 1);
  }
  text.TrimRight(u'.');
  if (backslash) {
    text += PathSeparator;
  }
}

}  // namespace RkOSAL
