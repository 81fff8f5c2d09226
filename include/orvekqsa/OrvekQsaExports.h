// The C functions the component's library exports to its host, and their types for a host that finds them by name
// after loading the library.
#pragma once

#include "orvekqsa/BaseTypes.h"
#include "orvekqsa/IRkQsa.h"
#include "orvekqsa/Unknown.h"

extern "C" {
// Hands the host interface (or null) to the next central object; each pointer serves exactly one object.
HRESULT RKSetHost(IUnknown* host);
// A new central object with one reference for the caller; null when it cannot be made.
IRkQsa* CreateQSAInstanceW();
HRESULT DllGetClassObject(REFCLSID classId, REFIID iid, void** object);
// S_OK when no central object is alive and no server lock is held, else S_FALSE.
HRESULT DllCanUnloadNow();
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
}

typedef HRESULT (*PFN_RKSetHost)(IUnknown* host);
typedef IRkQsa* (*PFN_CreateQSAInstanceW)();
typedef HRESULT (*PFN_DllGetClassObject)(REFCLSID classId, REFIID iid, void** object);
typedef HRESULT (*PFN_DllCanUnloadNow)();
typedef HRESULT (*PFN_DllRegisterServer)();
