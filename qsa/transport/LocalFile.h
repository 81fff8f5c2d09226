// A local file opened through the file API, held with the path it was opened by and closed when its holder goes;
// the download writes into one and asks it for its length.
#pragma once

#include "platform/fs/FileHandle.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CRkLocalFile {
 public:
  CRkLocalFile() = default;
  CRkLocalFile(const CRkLocalFile&) = delete;
  CRkLocalFile& operator=(const CRkLocalFile&) = delete;
  ~CRkLocalFile() { Close(); }

  // Opens the file for writing with the disposition (OPEN_ALWAYS keeps a file that exists, CREATE_ALWAYS empties
  // it); FALSE with the reason in GetLastError.
  BOOL OpenForWriting(const CString& path, DWORD disposition);
  // Opens an existing file for reading.
  BOOL OpenForReading(const CString& path);
  void Close();

  BOOL IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE GetHandle() const { return m_handle; }
  const CString& GetPath() const { return m_path; }

  // Writes all bytes at the current position; FALSE when the file system took fewer.
  BOOL WriteAll(const void* data, DWORD length);
  // Moves to the end and answers TRUE only when the end is exactly at offset, so what follows is appended to
  // exactly the bytes that are there.
  BOOL PositionAtEnd(INT64 offset);
  // Cuts the file to no bytes, positioned at the start.
  BOOL Truncate();

 private:
  BOOL Open(const CString& path, DWORD access, DWORD disposition);

  HANDLE m_handle = INVALID_HANDLE_VALUE;
  CString m_path;
};

// The open file's length: the file system's size for its path when that can be read and is not 0, else the end
// position found by seeking (-1 when the seek fails). The position is set back to the start in both cases.
INT64 GetOpenFileLength(const CRkLocalFile& file);
