// The class library's file search over FindFirstFileW: FindFile starts a search by pattern, and each FindNextFile
// steps to the next match, whose path GetFilePath gives. FindNextFile returns FALSE when the match it stepped to is
// the last one (that match is still readable). The search is closed with the object.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class CFileFind {
 public:
  CFileFind() = default;
  ~CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // A null name searches "*.*" in the current directory; flags must be 0. FALSE when nothing matches.
  BOOL FindFile(LPCWSTR name = nullptr, DWORD flags = 0);
  BOOL FindNextFile();
  // The full path of the match FindNextFile stepped to: the folder of the pattern and the match's name.
  CString GetFilePath() const;
  void Close();

 private:
  HANDLE m_find = nullptr;
  CString m_root;  // the pattern's folder, full, with a trailing "\"
  CString m_found;
  CString m_next;
  bool m_hasNext = false;
};
