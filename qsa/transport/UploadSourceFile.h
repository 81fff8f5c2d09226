// The local file an upload reads: opened for reading with reads and writes of others allowed, and closed when its
// holder goes.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CRkUploadSourceFile {
 public:
  CRkUploadSourceFile() = default;
  CRkUploadSourceFile(const CRkUploadSourceFile&) = delete;
  CRkUploadSourceFile& operator=(const CRkUploadSourceFile&) = delete;
  ~CRkUploadSourceFile() { Close(); }

  // FALSE when the file cannot be opened; the reason is left in GetLastError.
  BOOL Open(const CString& path);
  void Close();
  BOOL IsOpen() const { return m_handle != nullptr; }

  // The length found by seeking to the end; FALSE when it cannot be had.
  BOOL GetLength(INT64& length);
  // Sets the read position; FALSE when the file cannot be positioned there.
  BOOL SeekTo(INT64 offset);
  // Reads up to size bytes at the read position; 0 bytes read at the end. FALSE on a read failure.
  BOOL Read(BYTE* buffer, DWORD size, DWORD& read);

 private:
  HANDLE m_handle = nullptr;
};
