// The stand-in dialogs' single step.
#include "qsa/dialogs/RkQsaDlgStandInStep.h"

#include "qsa/base/RkQsaException.h"

namespace {

constexpr LPCWSTR kErrorSource = u"qsa\\dialogs";

}  // namespace

void RunStandInStep(CRkQsaDlgBase& dialog, const CRkQsaDlgOwnerCalls& owner) {
  if (owner.isAbortRequested && owner.isAbortRequested()) {
    dialog.KeepException(new CRkQsaException(kErrorSource, __LINE__, kQsaDlgCancelled, 0));
    dialog.EndDialog(IDCANCEL);
    return;
  }
  dialog.EndDialog(IDOK);
}
