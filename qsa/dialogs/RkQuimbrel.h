// The partner download dialog of run actions 4 and 5: it asks the host for the partner-download record and would
// show the partner's site and catch its downloads. Showing the site and catching downloads are not part of the
// component yet: each run asks for the record, keeps it and ends, cancelled when the host asked to abort.
#pragma once

#include "orvekqsa/HostInfoRecords.h"
#include "qsa/dialogs/RkQsaDlgBase.h"

inline constexpr UINT IDD_QSA_QUIMBREL = 12215;
// "Quimbrel-Download-Dialog konnte nicht erzeugt werden."
inline constexpr UINT IDS_QUIMBREL_DIALOG_FAILED = 59;

class CRkQuimbrel : public CRkQsaDlgBase {
 public:
  // Creates the window modeless; raises message 59 with E_FAIL when it cannot be made.
  CRkQuimbrel(CRkQsaDlgOwner* owner, CWnd* parent);

  // The download variant (run action 4) and the settings variant (run action 5): each asks the host for its
  // record, keeps it and runs the dialog's modal loop until it ends. Errors of the host's answer are raised.
  void ExecuteDownload();
  void ExecuteSettingDownload();
  // The file the host named in the kept record.
  CString GetDownloadFileName() const;

  void ShowStatusLine(bool shown) override;
  void Step() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void Execute(bool setting);

  TQuimbrelDownloadInfo m_Download{};
};
