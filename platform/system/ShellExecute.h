// The shell's "open": a web address (http or https only) goes to the desktop's opener, xdg-open, as one argument; a
// program runs with the parameters as its command line; a document or folder goes to xdg-open by its Linux path. A
// program named without a folder is looked up first under the "App Paths" key of the registry (HKEY_CURRENT_USER,
// then HKEY_LOCAL_MACHINE), as Windows does, then as CreateProcessW looks for it. Nothing runs through a shell.
#pragma once

#include "platform/types/BaseTypes.h"

// ShellExecuteW's results of 32 and below, and hInstApp of ShellExecuteExW.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_BADFORMAT 11
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31
#define SE_ERR_DLLNOTFOUND 32

// ShellExecuteExW masks. The class, key and item-list forms, which name the file in another way, are not supported.
#define SEE_MASK_DEFAULT 0x00000000u
#define SEE_MASK_CLASSNAME 0x00000001u
#define SEE_MASK_CLASSKEY 0x00000003u
#define SEE_MASK_IDLIST 0x00000004u
#define SEE_MASK_INVOKEIDLIST 0x0000000Cu
#define SEE_MASK_NOCLOSEPROCESS 0x00000040u
#define SEE_MASK_NOASYNC 0x00000100u
#define SEE_MASK_FLAG_DDEWAIT 0x00000100u
#define SEE_MASK_DOENVSUBST 0x00000200u
#define SEE_MASK_FLAG_NO_UI 0x00000400u
#define SEE_MASK_UNICODE 0x00004000u
#define SEE_MASK_NO_CONSOLE 0x00008000u

struct SHELLEXECUTEINFOW {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  LPCWSTR lpVerb;
  LPCWSTR lpFile;
  LPCWSTR lpParameters;
  LPCWSTR lpDirectory;
  int nShow;
  HINSTANCE hInstApp;
  void* lpIDList;
  LPCWSTR lpClass;
  HKEY hkeyClass;
  DWORD dwHotKey;
  union {
    HANDLE hIcon;
    HANDLE hMonitor;
  };
  HANDLE hProcess;
};
typedef SHELLEXECUTEINFOW* LPSHELLEXECUTEINFOW;

// The verb must be null, empty or "open" (any case); others fail with SE_ERR_NOASSOC. Other addresses than http and
// https, and an address or document when xdg-open is not on PATH, fail with SE_ERR_NOASSOC. The result is above 32
// on success, else an SE_ERR_ code; the last error tells the Win32 reason. No window is shown: the show state and
// the owner window are not used.
HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT showCmd);
// As ShellExecuteW; with SEE_MASK_NOCLOSEPROCESS, hProcess receives the started process (the program, or xdg-open)
// for the caller to close. cbSize must be sizeof(SHELLEXECUTEINFOW) (ERROR_INVALID_PARAMETER).
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info);
