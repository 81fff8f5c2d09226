// The module the class library loads string and dialog resources from: the component's own module until a
// language resource library is made current with AfxSetResourceHandle (null goes back to the component's).
// Process-wide.
#pragma once

#include "platform/types/BaseTypes.h"

HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The component's own module.
HINSTANCE AfxGetInstanceHandle();
