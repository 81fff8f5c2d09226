// Snapshots of the running processes, read from /proc: id, parent id, thread count, base priority and the program's
// file name. Only process lists are taken; the other snapshot kinds give empty lists.
#pragma once

#include "platform/types/BaseTypes.h"

#define TH32CS_SNAPHEAPLIST 0x00000001u
#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPTHREAD 0x00000004u
#define TH32CS_SNAPMODULE 0x00000008u
#define TH32CS_SNAPMODULE32 0x00000010u
#define TH32CS_SNAPALL 0x0000000Fu
#define TH32CS_INHERIT 0x80000000u

struct PROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
};
typedef PROCESSENTRY32W* LPPROCESSENTRY32W;

// The snapshot is taken at once and closed with CloseHandle; processes that end or start later do not change it.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// The program's file name is the base name of the process's executable; for a script started through its "#!"
// line it is the script's name. Kernel threads and processes whose executable cannot be read give their
// command name. entry->dwSize must be at least sizeof(PROCESSENTRY32W) (ERROR_BAD_LENGTH); past the last entry the
// result is FALSE with ERROR_NO_MORE_FILES.
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);
