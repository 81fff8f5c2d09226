#include "qsa/base/ReplacingFile.h"

#include "platform/fs/FileManagement.h"
#include "platform/fs/FullPath.h"
#include "platform/fs/TempFiles.h"

namespace {

// The folder of a path, made full, with its trailing "\"; empty when the path has none.
CString FolderOf(LPCWSTR path) {
  WCHAR full[MAX_PATH] = {};
  LPWSTR leaf = nullptr;
  const DWORD length = GetFullPathNameW(path, MAX_PATH, full, &leaf);
  if (length == 0 || length >= MAX_PATH || leaf == nullptr) return CString();
  return CString(full, static_cast<int>(leaf - full));
}

}  // namespace

CReplacingFile::CReplacingFile(LPCWSTR target) : m_target(target) {
  const CString folder = FolderOf(target);
  WCHAR temporary[MAX_PATH] = {};
  if (folder.IsEmpty() || GetTempFileNameW(folder, u"lcr", 0, temporary) == 0) return;
  m_temporary = temporary;
  m_file = CreateFileW(m_temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  if (m_file == INVALID_HANDLE_VALUE) DeleteFileW(m_temporary);
}

CReplacingFile::~CReplacingFile() {
  if (m_temporary.IsEmpty()) return;
  Close();
  DeleteFileW(m_temporary);
}

bool CReplacingFile::Write(const void* data, DWORD size) {
  DWORD written = 0;
  return IsOpen() && WriteFile(m_file, data, size, &written, nullptr) && written == size;
}

bool CReplacingFile::Commit() {
  if (!IsOpen()) return false;
  Close();
  if (!MoveFileExW(m_temporary, m_target, MOVEFILE_REPLACE_EXISTING)) return false;
  m_temporary.Empty();
  return true;
}

void CReplacingFile::Close() {
  if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
  m_file = INVALID_HANDLE_VALUE;
}
