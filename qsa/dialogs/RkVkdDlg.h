// The print-order dialog of run action 1 and the print-client discovery. Ordering prints and finding the partner
// print programs are not part of the component yet: no print client is found, and the dialog only ends at once,
// cancelled when the host asked to abort.
#pragma once

#include "qsa/dialogs/RkQsaDlgBase.h"

// The print-order dialog's templates: the usual one and the one for print clients of kind 2.
inline constexpr UINT IDD_QSA_PRINTORDER = 12206;
inline constexpr UINT IDD_QSA_PRINTORDER_KIND2 = 12214;

class CRkVkdDlg : public CRkQsaDlgBase {
 public:
  CRkVkdDlg(UINT templateId, CRkQsaDlgOwner* owner, CWnd* parent);

  // The installed print client's name (empty when there is none) and its kind (0 for none).
  static void SelectPrintClient(CString& name, DWORD& kind);

  void ShowStatusLine(bool shown) override;
  void Step() override;
  void OnOK() override;
  void OnCancel() override;

 private:
};
