// Finding running processes by program file name or by parent, opened for the caller.
#pragma once

#include <map>

#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"
#include "platform/system/ProcessApi.h"
#include "platform/types/BaseTypes.h"

// Program file name (with extension, without folder) to the process handle of a running program.
typedef std::map<CString, HANDLE> CProcessHandleMap;

// Appends a record for every running process whose program file name equals name exactly (case counts): its
// handle opened with all rights (null when that failed), no thread handle, its id, thread id 0. TRUE when the whole
// process list was walked. The caller closes the handles.
BOOL FindProcessesByName(LPCWSTR name, CArray<PROCESS_INFORMATION>& processes);

// Sets children[program file name] to a handle, opened with all rights, of each running child of parent's process;
// of children with the same name the later one in the process list wins, and the handle of the earlier one that
// this call opened is closed again. Children that cannot be opened are left out. TRUE when the whole process list
// was walked. The caller closes the handles.
BOOL FindChildProcesses(const PROCESS_INFORMATION& parent, CProcessHandleMap& children);
