// The save dialog of the log export: an encrypted log file (".crp") named by the user, asking before it replaces a
// file and refusing read-only ones. Choosing another file type keeps "crp" as the extension of a bare name.
#pragma once

#include "platform/mfc/CFileDialog.h"

class CMyFileDialog : public CFileDialog {
 public:
  explicit CMyFileDialog(LPCWSTR defaultFile);

 protected:
  void OnTypeChange() override;
};
