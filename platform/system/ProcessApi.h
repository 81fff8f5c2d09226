// Starting and watching other programs: CreateProcessW starts a real process with posix_spawn, never through a
// shell; its arguments are the command line split by the Windows rules (CommandLine.h), and its program is a Windows
// path mapped through the drive map. Process handles are waitable (Wait.h) and are closed with CloseHandle.
#pragma once

#include <string_view>

#include "platform/fs/FileHandle.h"
#include "platform/system/Wait.h"
#include "platform/types/BaseTypes.h"

// Process access rights.
#define PROCESS_TERMINATE 0x0001u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

// The exit code of a process that is still running.
#define STILL_ACTIVE 259u

// Creation flags. Priority classes, consoles and process groups are accepted; CREATE_NEW_PROCESS_GROUP gives the
// child a process group of its own. CREATE_SUSPENDED is not supported.
#define DEBUG_PROCESS 0x00000001u
#define CREATE_SUSPENDED 0x00000004u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define CREATE_NO_WINDOW 0x08000000u

// STARTUPINFOW flags: only the standard handles mean something here; there is no window to place.
#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESTDHANDLES 0x00000100u

struct STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOW* LPSTARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION* LPPROCESS_INFORMATION;

// The program is applicationName when given (a name without a folder is taken from the current directory), else the
// command line's first argument, which without a folder is looked for in the main program's folder, the current
// directory and the folders of PATH; a name without an extension is also tried with ".exe" added. An unquoted program
// path with blanks is not tried piece by piece: quote it. The child's argv[0] is the program's Linux path, the rest the
// command line's arguments after the program (with a null command line there are none). The working folder is
// currentDirectory, else the process's current directory. With STARTF_USESTDHANDLES the child's standard handles are
// the given file handles (null: /dev/null); otherwise it inherits the caller's. Environment blocks are not supported
// (ERROR_NOT_SUPPORTED): the child gets the caller's environment. The thread handle names the child's main thread and
// waits as the process does. Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (not executable),
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY (working folder), ERROR_INVALID_HANDLE (standard handle),
// ERROR_INVALID_PARAMETER.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// Any process of the machine by id; a child this process started shares its state (and exit code) with the handle
// CreateProcessW gave. ERROR_INVALID_PARAMETER for an id that names no process; ERROR_ACCESS_DENIED when rights
// beyond SYNCHRONIZE and PROCESS_QUERY_LIMITED_INFORMATION are asked of a process that this user may not signal.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// STILL_ACTIVE while the process runs; then its exit status (128 + the signal number when a signal ended it, the
// given code when TerminateProcess did). The exit code of a process this process did not start cannot be known
// once it has ended: FALSE with ERROR_NOT_SUPPORTED. Needs a query right.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process; its exit code becomes exitCode. ERROR_ACCESS_DENIED once it has ended. Needs PROCESS_TERMINATE.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// 0 with ERROR_INVALID_HANDLE for a handle that names no process.
DWORD GetProcessId(HANDLE process);

namespace platform {

struct LinuxPath;

// Where a program named as a command line names it lies (a name without a folder is searched for as CreateProcessW
// says): its Linux path, or ERROR_FILE_NOT_FOUND or the drive map's error for the path.
LinuxPath FindProgramFile(std::u16string_view program);

}  // namespace platform
