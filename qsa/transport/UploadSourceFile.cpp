#include "qsa/transport/UploadSourceFile.h"

#include "platform/fs/FileHandle.h"
#include "platform/kernel/Handle.h"

BOOL CRkUploadSourceFile::Open(const CString& path) {
  Close();
  HANDLE handle = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FALSE;
  m_handle = handle;
  return TRUE;
}

void CRkUploadSourceFile::Close() {
  if (m_handle == nullptr) return;
  CloseHandle(m_handle);
  m_handle = nullptr;
}

BOOL CRkUploadSourceFile::GetLength(INT64& length) {
  LARGE_INTEGER none = {};
  LARGE_INTEGER end = {};
  if (m_handle == nullptr || !SetFilePointerEx(m_handle, none, &end, FILE_END)) return FALSE;
  length = end.QuadPart;
  return TRUE;
}

BOOL CRkUploadSourceFile::SeekTo(INT64 offset) {
  LARGE_INTEGER position = {};
  position.QuadPart = offset;
  return m_handle != nullptr && SetFilePointerEx(m_handle, position, nullptr, FILE_BEGIN);
}

BOOL CRkUploadSourceFile::Read(BYTE* buffer, DWORD size, DWORD& read) {
  read = 0;
  return m_handle != nullptr && ReadFile(m_handle, buffer, size, &read, nullptr);
}
