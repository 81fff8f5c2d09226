// The album page dialog of run action 0. Showing the album pages is not part of the component yet: this dialog
// only ends at once, cancelled when the host asked to abort.
#pragma once

#include "qsa/dialogs/RkQsaDlgBase.h"

inline constexpr UINT IDD_QSA_ALBUMPAGES = 12200;

class CRkQsaDlg : public CRkQsaDlgBase {
 public:
  CRkQsaDlg(CRkQsaDlgOwner* owner, CWnd* parent);

  void ShowStatusLine(bool shown) override;
  void Step() override;
  // The Enter key never ends the dialog.
  void OnOK() override;
  void OnCancel() override;

 private:
};
