// The desktop facts windows are placed by. The layer has no screen: the work area is a setting of the process that
// hosts and tests may change.
#pragma once

#include "platform/ui/WindowTypes.h"

#define SPI_GETWORKAREA 0x0030u

// SPI_GETWORKAREA copies the work area into the RECT param points to; TRUE. Any other action, or a null param,
// fails with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID param, UINT winIni);

namespace platform {

// The work area SystemParametersInfoW answers, in screen coordinates; kDefaultWorkArea until it is set.
inline constexpr RECT kDefaultWorkArea{0, 0, 1920, 1040};
void SetWorkArea(const RECT& area);

}  // namespace platform
