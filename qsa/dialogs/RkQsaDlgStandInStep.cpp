// The stand-in dialogs' single step.
#include "qsa/dialogs/RkQsaDlgStandInStep.h"

#include "qsa/base/RkQsaException.h"

namespace {

// Finishes the dialog in one call. The error is stored before EndDialog, so it is already there
// when the dialog ends; no owner means no abort.
constexpr LPCWSTR kErrorSource = u"qsa\\dialogs";

}  // namespace

void RunStandInStep(CRkQsaDlgBase& dialog) {
  CRkQsaDlgOwner* owner = dialog.GetOwner();
  if (owner != nullptr && owner->CB_IsAbortRequested()) {
    dialog.KeepException(new CRkQsaException(kErrorSource, __LINE__, kQsaDlgCancelled, 0));
    dialog.EndDialog(IDCANCEL);
    return;
  }
  dialog.EndDialog(IDOK);
}
