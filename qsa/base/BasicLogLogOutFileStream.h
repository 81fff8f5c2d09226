// An open log file, closed when the object goes, and the creation of the files and folders a log keeps to the
// user alone: the owner may read and write them, nobody else may open them.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class C_BasicLog_FileStream {
 public:
  C_BasicLog_FileStream() = default;
  // Takes over an open handle (INVALID_HANDLE_VALUE: none).
  explicit C_BasicLog_FileStream(HANDLE file) : m_file(file) {}
  C_BasicLog_FileStream(C_BasicLog_FileStream&& other) noexcept : m_file(other.m_file) {
    other.m_file = INVALID_HANDLE_VALUE;
  }
  C_BasicLog_FileStream& operator=(C_BasicLog_FileStream&& other) noexcept;
  C_BasicLog_FileStream(const C_BasicLog_FileStream&) = delete;
  C_BasicLog_FileStream& operator=(const C_BasicLog_FileStream&) = delete;
  ~C_BasicLog_FileStream() { Close(); }

  // The file for reading and writing, positioned at its start; none when it does not exist or cannot be opened.
  static C_BasicLog_FileStream OpenExisting(LPCWSTR path);
  // Creates a missing file readable and writable by the owner only; TRUE when the file exists afterwards.
  static BOOL CreatePrivateFile(LPCWSTR path);
  // Creates a missing folder that only the owner may enter; FALSE when it exists already or cannot be made.
  static BOOL CreatePrivateFolder(LPCWSTR path);
  // Takes away every right of others from an existing file; TRUE when that worked.
  static BOOL MakePrivate(LPCWSTR path);

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  explicit operator bool() const { return IsOpen(); }
  // Bytes written (fewer when the disk refused the rest).
  DWORD Write(const void* data, DWORD size);
  bool WriteAll(const void* data, DWORD size) { return Write(data, size) == size; }
  // Up to size bytes at the current position; 0 at the end or on a failure.
  DWORD Read(void* data, DWORD size);
  // The file's length, or -1 when it cannot be told.
  LONGLONG GetLength();
  bool Seek(LONGLONG offset);
  bool SeekToEnd();
  // Cuts the file at the current position.
  bool Truncate();
  void Close();

 private:
  HANDLE m_file = INVALID_HANDLE_VALUE;
};
