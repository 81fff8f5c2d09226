// Dispatching the window messages waiting for the calling thread, so a thread that waits keeps its windows alive.
#pragma once

#include "platform/types/BaseTypes.h"

// While a message of the calling thread in first..last (0 and 0: all) is waiting, takes it out, translates and
// dispatches it; returns when none is left and never waits. Window procedures and timers of the thread run inside.
void PumpMessages(UINT first, UINT last);
