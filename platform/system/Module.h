// Code modules. LoadLibraryW("name.dll") loads libname.so or name.so with dlopen from the component's folder (the
// folder of the component module, see platform/system/LinuxHooks.h); a relative path is taken below that
// folder and a full Windows path is loaded through the drive mapping; nothing else is searched. An HMODULE is the address its object is
// mapped at, as on Windows, and a null HMODULE names the main program. GetProcAddress finds only the module's own
// exports.
#pragma once

#include <string>

#include "platform/types/BaseTypes.h"

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001u
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008u
#define LOAD_LIBRARY_AS_IMAGE_RESOURCE 0x00000020u
#define LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE 0x00000040u
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100u
#define LOAD_LIBRARY_SEARCH_APPLICATION_DIR 0x00000200u
#define LOAD_LIBRARY_SEARCH_USER_DIRS 0x00000400u
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800u
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000u

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

// Errors: ERROR_MOD_NOT_FOUND (no such file, or a library it needs is missing), ERROR_BAD_EXE_FORMAT (not a
// loadable module). Loading the main program's own file gives its handle.
HMODULE LoadLibraryW(LPCWSTR fileName);
// The file handle must be null. Without a data flag it loads as LoadLibraryW does. With LOAD_LIBRARY_AS_DATAFILE,
// LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE or LOAD_LIBRARY_AS_IMAGE_RESOURCE a module already in the process only gains a
// load; any other file is read as data (platform/system/DataModule.h) and none of its code runs. A data module has
// resources only: GetProcAddress and GetModuleFileNameW know nothing of it.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
// Unloads when every LoadLibraryW of the module has been matched; modules not loaded through it stay.
BOOL FreeLibrary(HMODULE module);
// Names only (ELF has no ordinals); ERROR_PROC_NOT_FOUND when the module itself does not export the name.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Any module of the process, loaded by LoadLibraryW or not, by file name (as LoadLibraryW maps it) or full path.
HMODULE GetModuleHandleW(LPCWSTR moduleName);
// As GetModuleHandleW, or with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the module that holds the address moduleName
// points at. Unless UNCHANGED_REFCOUNT is given the module gets a load that FreeLibrary releases (PIN: it stays
// loaded for the process). Errors: ERROR_INVALID_PARAMETER (unknown flags, PIN with UNCHANGED_REFCOUNT, no
// result pointer), ERROR_MOD_NOT_FOUND; *module is null on failure.
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR moduleName, HMODULE* module);
// The module's file as a Windows path (Z:\... outside drive C:). A short buffer receives the first size - 1
// characters and the terminator; the result is then size with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

namespace platform {

// The component module: the last one the component set through platform::hooks::SetComponentModule, else the main
// program.
HMODULE ComponentModule();
// The Linux folder of ComponentModule, where modules named without a full path are looked for.
std::string ComponentFolder();

}  // namespace platform
