// What the component sets in the embedded browser's registry values: the per-program emulation mode that makes the
// control render as the installed browser does, and the browser's script-error and script-debugger switches.
#pragma once

#include "platform/types/BaseTypes.h"

// Writes the host program's emulation mode (setting `emulation_mode` of section `ie`, by default the one of the
// installed browser's major version) under HKEY_CURRENT_USER\<`emulation_subkey`>; mode 0 removes the value instead.
void ApplyBrowserEmulation();
// Removes the host program's emulation value.
void RemoveBrowserEmulation();
// Quiet: no error dialog on every script error and the script debugger off; otherwise both on.
void SetScriptDebuggerOptions(bool quiet);
