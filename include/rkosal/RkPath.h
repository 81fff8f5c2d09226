// The base library's path: a file-system or URL path kept as its full text, from which root, directory, file name
// and extension are split on demand and cached; it composes, canonicalises, compares and relates paths, makes names
// safe for the file system and finds the special folders.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "rkosal/RkOsalExport.h"
#include "rkosal/RkPathTypes.h"
#include "rkosal/RkString.h"

namespace RkOSAL {

class RKOSAL_API RkPath {
 public:
  enum ESplitMethod : int { eSplitMethodComponents = 2 };

  // The library's own folder numbers; each names a shell folder or follows a rule of its own.
  enum ESpecialFolders : int {
    eAppData = 0,
    eCommonAppData = 1,
    eCommonDocuments = 2,
    eCommonPrograms = 3,
    eCommonStartMenu = 4,
    eCommonStartup = 5,
    eCommonTemplates = 6,
    eTemp = 7,
    eCookies = 8,
    eDesktop = 9,
    eDesktopDirectory = 10,
    eDrives = 11,
    eFavorites = 12,
    eFonts = 13,
    eInternetCache = 14,
    eLocalAppData = 15,
    eMyMusic = 16,
    eMyPictures = 17,
    ePersonal = 18,
    eProfile = 19,
    eTemplates = 20,
    eProgramFiles = 21,
    eProgramFilesCommon = 22,
    eSystem = 23,
    eWindows = 24,
    eNetwork = 25,
    eNetHood = 26,
    eCommonAdminTools = 27,
    eCommonMusic = 28,
    eCommonOemLinks = 29,
    eCommonPictures = 30,
    eCommonVideo = 31,
    eComputersNearMe = 32,
    eConnections = 33,
    eMyDocuments = 34,
    eMyVideo = 35,
    eVstPlugins = 36,
    eProgramFilesX86 = 37,
    eProgramFilesCommonX86 = 38,
    eResources = 39,
    eResourcesLocalized = 40,
    eSystemX86 = 41,
    eHostProgramFolder = 42,
    eHostProgramFile = 43,
    eHistory = 44,
    eAdminTools = 45,
    eCdBurnArea = 46,
  };

  static const WCHAR* const PathSeparator;
  static const WCHAR* const m_sSeparatorAlternative;
  static const WCHAR* const m_sRootColon;
  static const WCHAR* const sPathParent;
  static const WCHAR* const sPathLeading;
  static const WCHAR* const sPathIgnore;
  static const WCHAR* const UPnPProtocol;
  static const ESplitMethod m_eSplitMethod;

  // Construction and assignment. The text forms keep the text as given; only "X:" becomes "X:\".
  RkPath();
  RkPath(const WCHAR* path);
  RkPath(const RkString& path);
  RkPath(const RkPath& other);
  explicit RkPath(EDriveNumber drive);
  RkPath(ESpecialFolders folder, const WCHAR* subDir);
  virtual ~RkPath();
  virtual RkPath& operator=(const RkPath& other);
  virtual RkPath& operator=(const RkString& path);
  virtual RkPath& operator=(const WCHAR* const path);

  // Components, split from the full text when first read.
  const RkString& GetRoot() const;
  const RkString& GetDir() const;
  const RkString& GetFileName() const;
  const RkString& GetExt() const;
  RkString GetRootAndDir() const;
  RkString GetFileNameAndExt() const;
  RkString GetPathWithoutExtension() const;
  RkString GetPathWithoutRoot() const;
  const RkString& ToString() const;
  operator const WCHAR*() const;
  bool SplitPath(RkString& root, RkString& dir, RkString& name, RkString& ext) const;
  static bool SplitPath(const RkPath& path, RkString& root, RkString& dir, RkString& name, RkString& ext);
  bool HasRoot() const;
  bool HasDirectory() const;
  bool HasFilename() const;
  bool HasExtension() const;
  bool IsEmpty() const;

  // Drive numbers.
  EDriveNumber GetDriveNumber() const;
  static RkString GetRootFromDriveNumber(EDriveNumber drive);
  static EDriveNumber GetDriveNumberFromRoot(const RkString& root);

  // Classification of the text; none of these asks the file system.
  bool IsUNC() const;
  bool IsURL() const;
  bool IsNetwork() const;
  bool IsUNCServer() const;
  bool IsUNCServerShare() const;
  EPathType GetPathType() const;
  bool IsRelative() const;
  static bool IsRelative(const RkString& path);
  bool IsRoot() const;
  bool IsDirectory() const;
  bool IsFile() const;
  bool IsFullPath() const;
  static const WCHAR* GetPathSeparator();

  // Composition: every composing member ends in MakePath, which normalises the components and stores them.
  bool MakePath(const RkString& root, const RkString& dir, const RkString& name, const RkString& ext);
  bool MakePath(const WCHAR* root, const WCHAR* dir, const WCHAR* name, const WCHAR* ext);
  bool MakePath(EDriveNumber drive, const WCHAR* dir, const WCHAR* name, const WCHAR* ext);
  static bool MakePath(RkPath& out, const RkString& root, const RkString& dir, const RkString& name,
                       const RkString& ext);
  static bool CombinePath(const RkPath& a, const RkPath& b, RkPath& out);
  bool SetRoot(const RkString& root);
  bool SetDir(const RkString& dir);
  bool SetFileName(const RkString& name);
  bool SetExt(const RkString& ext);
  bool SetFileNameAndExt(const RkString& text);
  bool SetRootAndDir(const RkString& text);
  bool AppendDir(const RkPath& sub);
  bool AppendDir(const RkString& dir);
  bool AppendDir(const WCHAR* dir);
  bool GotoParent();
  RkString GetDirLastComponent();
  bool SetDirLastComponent(const RkString& name);

  // Canonical form, comparison and relations.
  bool Canonicalize();
  bool IsCanonicalized() const;
  void MakePretty();
  bool operator==(const RkPath& other) const;
  bool operator==(const RkString& other) const;
  bool operator==(const WCHAR* other) const;
  bool operator!=(const RkPath& other) const;
  bool operator!=(const RkString& other) const;
  bool operator!=(const WCHAR* other) const;
  bool IsSameRoot(const RkPath& other) const;
  bool IsSameRoot(const RkString& other) const;
  bool IsSameRoot(const WCHAR* other) const;
  bool IsDirectSubDir(const RkPath& parent) const;
  bool IsSubPath(const RkPath& base) const;
  RkString GetCommonPath(const RkPath& other);
  RkString GetCommonPath(const RkString& other);
  RkString GetCommonPath(const WCHAR* other);
  static RkPath GetCommonPath(const RkString& a, const RkString& b);
  bool RelativePathTo(const RkPath& to, RkPath& out) const;
  bool RelativePathTo(const RkString& to, RkString& out) const;
  bool RelativePathTo(const WCHAR* to, RkString& out) const;

  // Special folders.
  bool IsSpecialFolder(ESpecialFolders folder);
  static bool IsSpecialFolder(const RkPath& path, ESpecialFolders folder);
  bool IsSpecialFolder();
  static bool IsSpecialFolder(const RkPath& path);

  // File-system correction and the string rules the members share.
  static bool CorrectPathForFileSystem(RkString& text);
  static bool CorrectPathForFileSystem(RkPath& path);
  static bool CorrectPathComponentForFileSystem(RkString& name);
  static bool CheckAndRepairLocalPath(RkString& path);
  static bool ConvertFromAlternativePathSeparator(RkString& path);
  static void VerifyTrailingPathSeparator(RkString& path);
  static void VerifyTrailingBackSlash(RkString& path);
  static void RemoveTrailingPathSeparator(RkString& path);
  static void VerifyLeadingPathSeparator(RkString& path);
  static void VerifyLeadingPeriod(RkString& ext);

 private:
  static bool PathIsValidDriveLetter(const RkString& text);
  static void VerifyLeadingBackSlash(RkString& path);
  static void VerifyRootColon(RkString& root);
  static void TrimTrailingSpaces(RkString& text);
  static void TrimTrailingDots(RkString& text);

  bool SplitFullPathIntoComponents(const RkString& path, RkString* root, RkString* dir, RkString* name,
                                   RkString* ext) const;
  bool SplitLocalPath(const RkString& path, RkString* root, RkString* dir, RkString* name, RkString* ext) const;
  bool SplitUNCPath(const RkString& path) const;
  bool SplitURLPath(const RkString& path) const;
  void RebuildFullPath();
  void AssignAndSplit(const RkString& path);
  void Reset();
  void ResetFlags();
  GUID* GetKnownFolderIDFromCSIDL(int csidl);

  // The component caches are filled by the const getters.
  mutable bool m_bAllSplit;
  mutable bool m_bDirSplit;
  mutable bool m_bFileNameSplit;
  mutable bool m_bExtSplit;
  mutable bool m_bRootSplit;
  mutable RkString m_sRoot;
  mutable RkString m_sDir;
  mutable RkString m_sFileName;
  mutable RkString m_sExt;
  RkString m_sFullPath;
};

// The virtual table pointer, the five flags padded to pointer alignment, then the five strings.
static_assert(sizeof(RkPath) == sizeof(void*) + (5 + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*) +
                                    5 * sizeof(RkString) &&
              alignof(RkPath) == alignof(void*));
static_assert(sizeof(RkPath::ESplitMethod) == 4 && sizeof(RkPath::ESpecialFolders) == 4);

}  // namespace RkOSAL
