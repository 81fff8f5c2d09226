// A file written under a temporary name beside its target, so that the target is only ever replaced by a complete
// file: Commit renames it onto the target, and a file not committed is deleted when the object goes.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CReplacingFile {
 public:
  // Creates the temporary file in the target's folder; IsOpen tells whether that worked.
  explicit CReplacingFile(LPCWSTR target);
  ~CReplacingFile();
  CReplacingFile(const CReplacingFile&) = delete;
  CReplacingFile& operator=(const CReplacingFile&) = delete;

  bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
  bool Write(const void* data, DWORD size);
  // Closes the file and renames it onto the target, replacing what was there; false (the target untouched and the
  // temporary deleted) when that fails.
  bool Commit();

 private:
  void Close();

  CString m_target;
  CString m_temporary;
  HANDLE m_file = INVALID_HANDLE_VALUE;
};
