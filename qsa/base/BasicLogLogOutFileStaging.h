// A new folder that only the owner may enter, made beside the files a log restores, so that an unpacked or
// decrypted log is never readable by others and only the expected file leaves it; deleted with all it holds when
// the object goes.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

class C_BasicLog_StagingFolder {
 public:
  // Makes the folder inside parent (a folder path with or without its trailing "\"); IsReady tells whether that
  // worked.
  explicit C_BasicLog_StagingFolder(const CString& parent);
  ~C_BasicLog_StagingFolder();
  C_BasicLog_StagingFolder(const C_BasicLog_StagingFolder&) = delete;
  C_BasicLog_StagingFolder& operator=(const C_BasicLog_StagingFolder&) = delete;

  bool IsReady() const { return !m_path.IsEmpty(); }
  // The folder with its trailing "\"; empty when it could not be made.
  const CString& GetPath() const { return m_path; }

 private:
  CString m_path;
};
