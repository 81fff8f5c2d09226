// The note a download keeps beside its partial file: the address the bytes came from and the server's validator
// of that version (its ETag, else its Last-Modified date). Only a file with a note for the same address and
// version is continued; the note is written before the first byte and removed once the file is complete.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// What the note's file name adds to the name of the file it is kept for.
inline constexpr WCHAR kResumeRecordSuffix[] = u".orvek-partial";
// The most bytes of a note that are read; a longer file is no note of ours.
inline constexpr DWORD kMaxResumeRecordBytes = 16 * 1024;

class CDownloadResumeRecord {
 public:
  explicit CDownloadResumeRecord(const CString& filePath);

  const CString& GetPath() const { return m_path; }
  // Reads the note; FALSE when there is none or it is not one this component wrote.
  BOOL Load();
  // Writes the note for address and validator, replacing an older one; FALSE when it cannot be written or a text
  // holds a line break, so that no note ever reads back as another address.
  BOOL Save(const CString& address, const CString& validator);
  void Remove() const;

  // Whether the loaded note is for this address and this version.
  BOOL Matches(const CString& address, const CString& validator) const;
  const CString& GetAddress() const { return m_address; }
  const CString& GetValidator() const { return m_validator; }

 private:
  CString m_path;
  CString m_address;
  CString m_validator;
  BOOL m_loaded = FALSE;
};
