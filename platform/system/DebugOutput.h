// The debugger output of the process. No debugger listens here: a text goes to stderr, as UTF-8, when the
// environment variable ORVEK_DEBUG_OUTPUT is set to anything but "" or "0", and nowhere otherwise.
#pragma once

#include "platform/types/BaseTypes.h"

// The environment variable that sends the debugger output to stderr.
inline constexpr char kDebugOutputVariable[] = "ORVEK_DEBUG_OUTPUT";

// Writes the text as it stands (a null text writes nothing); callers end their lines themselves.
void OutputDebugStringW(LPCWSTR text);
