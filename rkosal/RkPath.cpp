// The path object: construction, assignment, component access, drive numbers and classification.
#include "rkosal/RkPath.h"

#include "platform/fs/ShellPath.h"
#include "rkosal/RkStringFormat.h"

namespace RkOSAL {

const WCHAR* const RkPath::PathSeparator = u"\\";
const WCHAR* const RkPath::m_sSeparatorAlternative = u"/";
const WCHAR* const RkPath::m_sRootColon = u":";
const WCHAR* const RkPath::sPathParent = u"\\..\\";
const WCHAR* const RkPath::sPathLeading = u".\\";
const WCHAR* const RkPath::sPathIgnore = u"\\.\\";
const WCHAR* const RkPath::UPnPProtocol = u"upnp://";
const RkPath::ESplitMethod RkPath::m_eSplitMethod = RkPath::eSplitMethodComponents;

namespace {

bool IsAsciiLetter(WCHAR c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

}  // namespace

RkPath::RkPath()
    : m_bAllSplit(false), m_bDirSplit(false), m_bFileNameSplit(false), m_bExtSplit(false), m_bRootSplit(false) {}

RkPath::RkPath(const WCHAR* path) : RkPath() { operator=(path); }

RkPath::RkPath(const RkString& path) : RkPath() { operator=(path); }

RkPath::RkPath(const RkPath& other) : RkPath() { operator=(other); }

RkPath::RkPath(EDriveNumber drive) : RkPath() { SetRoot(GetRootFromDriveNumber(drive)); }

RkPath::~RkPath() = default;

RkPath& RkPath::operator=(const RkPath& other) {
  m_bAllSplit = other.m_bAllSplit;
  m_bDirSplit = other.m_bDirSplit;
  m_bFileNameSplit = other.m_bFileNameSplit;
  m_bExtSplit = other.m_bExtSplit;
  m_bRootSplit = other.m_bRootSplit;
  m_sRoot = other.m_sRoot;
  m_sDir = other.m_sDir;
  m_sFileName = other.m_sFileName;
  m_sExt = other.m_sExt;
  m_sFullPath = other.m_sFullPath;
  return *this;
}

RkPath& RkPath::operator=(const RkString& path) {
  // The text may be one of this path's own components, which Reset empties.
  RkString text(path);
  Reset();
  m_sFullPath = text;
  if (PathIsValidDriveLetter(m_sFullPath)) {
    m_sFullPath += PathSeparator;
  }
  return *this;
}

RkPath& RkPath::operator=(const WCHAR* const path) { return operator=(RkString(path)); }

const RkString& RkPath::GetRoot() const {
  if (!m_bRootSplit && !m_bAllSplit) {
    SplitFullPathIntoComponents(m_sFullPath, &m_sRoot, nullptr, nullptr, nullptr);
    m_bRootSplit = true;
  }
  return m_sRoot;
}

const RkString& RkPath::GetDir() const {
  if (!m_bDirSplit && !m_bAllSplit) {
    SplitFullPathIntoComponents(m_sFullPath, nullptr, &m_sDir, nullptr, nullptr);
    m_bDirSplit = true;
  }
  return m_sDir;
}

const RkString& RkPath::GetFileName() const {
  if (!m_bFileNameSplit && !m_bAllSplit) {
    SplitFullPathIntoComponents(m_sFullPath, nullptr, nullptr, &m_sFileName, &m_sExt);
    m_bFileNameSplit = true;
    m_bExtSplit = true;
  }
  return m_sFileName;
}

const RkString& RkPath::GetExt() const {
  if (!m_bExtSplit && !m_bAllSplit) {
    SplitFullPathIntoComponents(m_sFullPath, nullptr, nullptr, &m_sFileName, &m_sExt);
    m_bFileNameSplit = true;
    m_bExtSplit = true;
  }
  return m_sExt;
}

RkString RkPath::GetRootAndDir() const {
  if (!GetRoot().IsEmpty() && GetDir().IsEmpty()) {
    return GetRoot() + PathSeparator;
  }
  return GetRoot() + GetDir();
}

RkString RkPath::GetFileNameAndExt() const { return GetFileName() + GetExt(); }

RkString RkPath::GetPathWithoutExtension() const { return GetRoot() + GetDir() + GetFileName(); }

RkString RkPath::GetPathWithoutRoot() const { return GetDir() + GetFileName() + GetExt(); }

const RkString& RkPath::ToString() const { return m_sFullPath; }

RkPath::operator const WCHAR*() const { return m_sFullPath; }

bool RkPath::SplitPath(RkString& root, RkString& dir, RkString& name, RkString& ext) const {
  root = GetRoot();
  dir = GetDir();
  name = GetFileName();
  ext = GetExt();
  return true;
}

bool RkPath::SplitPath(const RkPath& path, RkString& root, RkString& dir, RkString& name, RkString& ext) {
  return path.SplitPath(root, dir, name, ext);
}

bool RkPath::HasRoot() const { return !GetRoot().IsEmpty(); }

bool RkPath::HasDirectory() const { return !GetDir().IsEmpty(); }

bool RkPath::HasFilename() const { return !GetFileName().IsEmpty(); }

bool RkPath::HasExtension() const { return !GetExt().IsEmpty(); }

bool RkPath::IsEmpty() const { return m_sFullPath.IsEmpty(); }

EDriveNumber RkPath::GetDriveNumber() const { return IsUNC() ? eDriveNetwork : GetDriveNumberFromRoot(GetRoot()); }

RkString RkPath::GetRootFromDriveNumber(EDriveNumber drive) {
  RkString root;
  if (drive >= eDriveA && drive <= eDriveZ) {
    FormatTyped(root, u"%c:", static_cast<WCHAR>(u'A' + drive));
  }
  return root;
}

EDriveNumber RkPath::GetDriveNumberFromRoot(const RkString& root) {
  const int length = root.GetLength();
  if ((length != 1 && length != 2) || !IsAsciiLetter(root[0])) {
    return eDriveNone;
  }
  return static_cast<EDriveNumber>((root[0] | 0x20) - u'a');
}

bool RkPath::PathIsValidDriveLetter(const RkString& text) {
  return text.GetLength() == 2 && text.Find(u':') == 1 && IsAsciiLetter(text[0]);
}

bool RkPath::IsUNC() const { return PathIsUNCW(m_sFullPath); }

bool RkPath::IsURL() const { return PathIsURLW(m_sFullPath); }

bool RkPath::IsNetwork() const { return IsURL() || IsUNC(); }

bool RkPath::IsUNCServer() const {
  RkString text(m_sFullPath);
  if (GetDir() == PathSeparator) {
    RemoveTrailingPathSeparator(text);
  }
  return PathIsUNCServerW(text);
}

bool RkPath::IsUNCServerShare() const {
  RkString text(m_sFullPath);
  if (GetDir() == PathSeparator) {
    RemoveTrailingPathSeparator(text);
  }
  return PathIsUNCServerShareW(text);
}

EPathType RkPath::GetPathType() const {
  if (IsUNC()) {
    return ePathUNC;
  }
  if (IsURL()) {
    return ePathURL;
  }
  if (!HasRoot()) {
    return ePathRelative;
  }
  return GetDriveNumberFromRoot(GetRoot()) == eDriveNone ? ePathRooted : ePathDrive;
}

bool RkPath::IsRelative() const { return GetRoot().IsEmpty(); }

bool RkPath::IsRelative(const RkString& path) { return RkPath(path).IsRelative(); }

bool RkPath::IsRoot() const {
  return PathIsRootW(m_sFullPath) || (HasRoot() && !HasDirectory() && !HasFilename() && !HasExtension());
}

bool RkPath::IsDirectory() const { return !IsEmpty() && HasDirectory() && !HasFilename() && !HasExtension(); }

bool RkPath::IsFile() const { return HasFilename() || HasExtension(); }

bool RkPath::IsFullPath() const { return HasRoot() && HasDirectory() && HasFilename(); }

const WCHAR* RkPath::GetPathSeparator() { return PathSeparator; }

}  // namespace RkOSAL
