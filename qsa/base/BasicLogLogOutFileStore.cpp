/*
 * Carries a log between its kept form and a live plain file that lines are appended to. The
 * constructor only derives names; Restore belongs before the first line of a run and Store after
 * the last. In the packed mode Restore goes from archive to encrypted log to live file, and Store
 * goes the same way back. Each new file is built in a staging folder and then moved, and its
 * source is deleted only after that move, so a step that fails leaves its source for the next run.
 */
#include "qsa/base/BasicLogLogOutFileStore.h"

#include "platform/fs/FileAttributes.h"
#include "platform/fs/FileManagement.h"
#include "qsa/base/AnsiBuffer.h"
#include "qsa/base/BasicLogLogOutFileStaging.h"
#include "qsa/base/BasicLogLogOutFileStream.h"
#include "qsa/base/BuildConfiguration.h"
#include "qsa/base/FileHelpers.h"
#include "qsa/base/InfoZip.h"
#include "qsa/base/LogFileCrypto.h"

namespace {

bool FileExists(const CString& path) {
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The path with its extension replaced; a path without one gets it appended.
CString WithExtension(const CString& path, LPCWSTR extension) {
  // The extension counts with its dot: "C:\a\run.zip" has 12 characters, less 4 leaves "C:\a\run",
  // and ".CRP" makes "C:\a\run.CRP".
  const CString current = GetExtensionFromPath(path);
  return path.Left(path.GetLength() - current.GetLength()) + extension;
}

// Case does not matter: "run.log" is plain and "run.crp" encrypted. Any other extension, or none,
// means packed.
C_BasicLog_LogOutFileStore::EMode ModeOf(const CString& path) {
  const CString extension = GetExtensionFromPath(path);
  if (extension.CompareNoCase(u".LOG") == 0) return C_BasicLog_LogOutFileStore::eModePlain;
  if (extension.CompareNoCase(u".CRP") == 0) return C_BasicLog_LogOutFileStore::eModeEncrypted;
  return C_BasicLog_LogOutFileStore::eModePacked;
}

}  // namespace

// Members are initialised in declaration order, so m_configuredName must stay declared ahead of
// m_mode, which is worked out from it.
C_BasicLog_LogOutFileStore::C_BasicLog_LogOutFileStore(LPCWSTR configuredName, LPCWSTR liveFolder)
    : m_configuredName(configuredName), m_mode(ModeOf(m_configuredName)) {
  if (m_mode == eModePlain) {
    m_liveName = m_configuredName;
    return;
  }
  // For "D:\logs\run.zip" with live folder "C:\tmp" the stored name is "D:\logs\run.CRP" and the
  // live name "C:\tmp\run.LOG".
  m_storedName = m_mode == eModeEncrypted ? m_configuredName : WithExtension(m_configuredName, u".CRP");
  CString folder = liveFolder != nullptr ? CString(liveFolder) : GetSpecialFolderPath(RkOSAL::RkPath::eInternetCache);
  AppendMissingBackslash(folder);
  m_liveName = folder + GetFileNameFromPath(m_configuredName, FALSE) + u".LOG";
}

CString C_BasicLog_LogOutFileStore::GetKeptName() const {
  if (m_mode == eModePlain) return m_liveName;
  return m_mode == eModeEncrypted ? m_storedName : WithExtension(m_storedName, u".ZIP");
}

CString C_BasicLog_LogOutFileStore::GetAsideName() const {
  return WithExtension(m_storedName, u".unreadable.CRP");
}

void C_BasicLog_LogOutFileStore::Restore() {
  if (m_mode == eModePlain) return;
  CreateDirectoryPath(GetDirectoryFromPath(m_liveName));
  // Unpacking comes first because it puts the encrypted log where the next check looks for it.
  if (m_mode == eModePacked) Unpack();
  if (!FileExists(m_storedName)) return;
  // The live file is tested first because decrypting would replace it, and with it lines an
  // earlier run could not store. The stored log is then moved aside, since the next Store deletes
  // whatever has the stored name.
  if (FileExists(m_liveName) || !DecryptIntoLive()) {
    SetAside();
    return;
  }
  DeleteFileW(m_storedName);
}

void C_BasicLog_LogOutFileStore::Store() {
  if (m_mode == eModePlain || !FileExists(m_liveName)) return;
  if (FileExists(m_storedName) && !DeleteFileW(m_storedName)) return;
  const C_BasicLog_StagingFolder staging(GetDirectoryFromPath(m_storedName));
  if (!staging.IsReady()) return;
  const CString staged = staging.GetPath() + GetFileNameFromPath(m_storedName, TRUE);
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  if (EncryptLogFile(password, m_liveName, staged) != kEncryptLogDone || !PlaceFrom(staged, m_storedName)) return;
  DeleteFileW(m_liveName);
  // The staging folder still exists here and is reused for the archive. If packing fails, the
  // encrypted log stays under its stored name and the next Restore reads it from there.
  if (m_mode == eModePacked) Pack(staging.GetPath());
}

BOOL C_BasicLog_LogOutFileStore::DecryptIntoLive() {
  // The folder lies beside the live file, not the stored one, so the plain text reaches its place
  // by a rename on one volume. A partly decrypted text is deleted with the folder on return.
  const C_BasicLog_StagingFolder staging(GetDirectoryFromPath(m_liveName));
  if (!staging.IsReady()) return FALSE;
  const CString staged = staging.GetPath() + GetFileNameFromPath(m_liveName, TRUE);
  CAnsiBuffer password;
  password.Assign(kLogFilePassword);
  return DecryptLogFile(password, m_storedName, staged) == kDecryptLogDone && PlaceFrom(staged, m_liveName);
}

void C_BasicLog_LogOutFileStore::SetAside() {
  MoveFileExW(m_storedName, GetAsideName(), MOVEFILE_REPLACE_EXISTING);
}

void C_BasicLog_LogOutFileStore::Unpack() {
  if (!FileExists(m_configuredName)) return;
  const C_BasicLog_StagingFolder staging(GetDirectoryFromPath(m_configuredName));
  if (!staging.IsReady()) return;
  CInfoZip zip;
  zip.ClearFileList();
  if (!zip.Unzip(m_configuredName, staging.GetPath())) return;
  // Only the encrypted log leaves the staging folder; whatever else the archive held goes with it. An encrypted
  // log already beside the archive is newer (its packing failed) and continued the archive's text, so it stays.
  const CString unpacked = staging.GetPath() + GetFileNameFromPath(m_storedName, TRUE);
  // The archive is deleted when an encrypted log was already there or when the unpacked one has
  // been moved out. Without the expected file inside, or after a failed move, the archive stays.
  if (FileExists(unpacked) && (FileExists(m_storedName) || (C_BasicLog_FileStream::MakePrivate(unpacked) &&
                                                             MoveFileExW(unpacked, m_storedName, 0)))) {
    DeleteFileW(m_configuredName);
  }
}

void C_BasicLog_LogOutFileStore::Pack(const CString& staging) {
  const CString archive = GetKeptName();
  const CString staged = staging + GetFileNameFromPath(archive, TRUE);
  const WCHAR* pattern = m_storedName.GetString();
  CInfoZip zip;
  zip.ClearFileList();
  if (zip.Zip(staged, &pattern) && PlaceFrom(staged, archive)) DeleteFileW(m_storedName);
}

BOOL C_BasicLog_LogOutFileStore::PlaceFrom(const CString& staged, const CString& target) {
  // Rights are narrowed before the move, so the target name never shows a file that others may
  // open.
  return C_BasicLog_FileStream::MakePrivate(staged) && MoveFileExW(staged, target, MOVEFILE_REPLACE_EXISTING);
}
