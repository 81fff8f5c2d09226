// COM start-up per thread and object creation from the table of the classes the layer supplies (the XML documents
// and XML HTTP by their ProgIDs, ...). An unknown ProgID or class fails with the Windows codes, so ProgID lists from
// settings keep their meaning.
#pragma once

#include <cstddef>

#include "platform/com/Unknown.h"
#include "platform/types/BaseTypes.h"
#include "platform/types/ErrorCodes.h"

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

// A thread's COM use is a counter: the first successful call gives S_OK, each further one S_FALSE, and every
// successful call is balanced by CoUninitialize. A thread keeps the apartment kind of its first call; asking for the
// other kind gives RPC_E_CHANGED_MODE and counts nothing.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
void CoUninitialize();
// OLE start-up: COM in a single-threaded apartment plus its own counter, balanced by OleUninitialize.
HRESULT OleInitialize(LPVOID reserved);
void OleUninitialize();
// Whether the calling thread has COM started (a CoInitialize not yet balanced).
bool IsComInitializedOnThread();

// Makes a new object of a class and asks it for iid; the object's reference goes to *object.
typedef HRESULT (*ComClassFactory)(REFIID iid, void** object);

// One class of the table: its class id, its ProgID and its factory.
struct ComClassEntry {
  CLSID clsid;
  const WCHAR* progId;
  ComClassFactory create;
};

// Adds classes to the table; each class family of the layer adds its own from a static initialiser of its file, so
// they are all there before main. A ProgID or class id already in the table keeps its first entry.
void RegisterComClasses(const ComClassEntry* entries, size_t count);

// The class of a ProgID, matched without regard to case; CO_E_CLASSSTRING (GUID_NULL stored) for an unknown one,
// E_INVALIDARG for null arguments.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);
// The first ProgID of a class, in memory from CoTaskMemAlloc; REGDB_E_CLASSNOTREG for an unknown class.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// A new object of the class asking it for iid. CO_E_NOTINITIALIZED on a thread without COM, CLASS_E_NOAGGREGATION
// for an outer object, REGDB_E_CLASSNOTREG for an unknown class or a context without in-process servers, else the
// factory's result; *object is null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object);
