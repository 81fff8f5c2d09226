// The one step of the stand-in service dialogs whose pages are not part of the component yet: the dialog ends at
// once, cancelled when the host asked to abort.
#pragma once

#include "qsa/dialogs/RkQsaDlgBase.h"

// The Windows error of a cancelled operation; the dialog's error carries it as a positive value.
inline constexpr HRESULT kQsaDlgCancelled = 1223;

// With an abort request keeps an error carrying kQsaDlgCancelled in the dialog's slot and ends it with IDCANCEL;
// otherwise ends it with IDOK.
void RunStandInStep(CRkQsaDlgBase& dialog);
