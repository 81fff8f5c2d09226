// The class library's file: a file handle opened by name with the class library's open flags, read, written and
// positioned; failures of the calls without a result throw CFileException. Derived classes (a resource read like a
// file) override the virtual operations and may leave the handle unused.
#pragma once

#include "platform/mfc/CFileException.h"
#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoTruncate = 0x0200,
    modeCreate = 0x1000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Takes over an open handle, which Close and the destructor close.
  explicit CFile(HANDLE file);
  // Opens as Open does; throws the failure.
  CFile(LPCWSTR fileName, UINT openFlags);
  // Closes the handle when it is still open; failures are not reported.
  virtual ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE with the cause, the system error and the name in the record (when given) on failure.
  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
  // The bytes read; 0 at the end of the file.
  virtual UINT Read(void* buffer, UINT count);
  virtual void Write(const void* buffer, UINT count);
  // The new position from the start.
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void Flush();
  virtual void Close();
  // Files that live in memory hand out their bytes here; a file on disk answers 0.
  virtual UINT GetBufferPtr(UINT command, UINT count = 0, void** bufferStart = nullptr, void** bufferMax = nullptr);

  CString GetFilePath() const { return m_strFileName; }

  HANDLE m_hFile;

 protected:
  CString m_strFileName;

 private:
  [[noreturn]] void ThrowLastError() const;
};
