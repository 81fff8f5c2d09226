#include "qsa/transport/LocalFile.h"

#include "platform/fs/FileAttributes.h"
#include "platform/kernel/Handle.h"

BOOL CRkLocalFile::OpenForWriting(const CString& path, DWORD disposition) {
  return Open(path, GENERIC_WRITE, disposition);
}

BOOL CRkLocalFile::OpenForReading(const CString& path) { return Open(path, GENERIC_READ, OPEN_EXISTING); }

BOOL CRkLocalFile::Open(const CString& path, DWORD access, DWORD disposition) {
  Close();
  m_handle = CreateFileW(path.GetString(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (m_handle == INVALID_HANDLE_VALUE) return FALSE;
  m_path = path;
  return TRUE;
}

void CRkLocalFile::Close() {
  if (m_handle == INVALID_HANDLE_VALUE) return;
  CloseHandle(m_handle);
  m_handle = INVALID_HANDLE_VALUE;
  m_path.Empty();
}

BOOL CRkLocalFile::WriteAll(const void* data, DWORD length) {
  DWORD written = 0;
  return WriteFile(m_handle, data, length, &written, nullptr) && written == length;
}

BOOL CRkLocalFile::PositionAtEnd(INT64 offset) {
  LARGE_INTEGER none = {};
  LARGE_INTEGER end = {};
  return SetFilePointerEx(m_handle, none, &end, FILE_END) && end.QuadPart == offset;
}

BOOL CRkLocalFile::Truncate() {
  LARGE_INTEGER none = {};
  return SetFilePointerEx(m_handle, none, nullptr, FILE_BEGIN) && SetEndOfFile(m_handle);
}

INT64 GetOpenFileLength(const CRkLocalFile& file) {
  INT64 length = 0;
  WIN32_FILE_ATTRIBUTE_DATA facts = {};
  if (GetFileAttributesExW(file.GetPath().GetString(), GetFileExInfoStandard, &facts)) {
    length = static_cast<INT64>((static_cast<ULONGLONG>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow);
  }
  LARGE_INTEGER none = {};
  if (length == 0) {
    LARGE_INTEGER end = {};
    length = SetFilePointerEx(file.GetHandle(), none, &end, FILE_END) ? end.QuadPart : -1;
  }
  SetFilePointerEx(file.GetHandle(), none, nullptr, FILE_BEGIN);
  return length;
}
