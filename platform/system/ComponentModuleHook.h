// Linux-only hooks the component calls in place of DllMain's hInstance: which module is the component. Windows hands
// a library its own handle at load time; here the component's resource table names its module when it is loaded and
// withdraws it at unload, and with it registers the table itself.
#pragma once

#include "platform/system/Resources.h"
#include "platform/types/BaseTypes.h"

namespace platform::hooks {

// The component modules form a stack: the last one set answers ComponentModule (null module of FindResourceW and
// LoadStringW, AfxGetInstanceHandle, the module CWinApp names, the folder LoadLibraryW searches). Clearing removes
// that module wherever it stands, so a program that links the component and also loads it keeps both right. With
// none set the component module is the main program.
void SetComponentModule(HMODULE module);
void ClearComponentModule(HMODULE module);

// A module's resource table, as the build generates it.
using platform::RegisterResourceTable;
using platform::ResourceEntry;
using platform::UnregisterResourceTable;

}  // namespace platform::hooks
