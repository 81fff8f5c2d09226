// Folder tests, creation of folder paths and deletion of folder trees. Symbolic links are never followed into:
// a link met while deleting is removed itself, and what it points to stays.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// TRUE for an existing folder (one trailing "\" is ignored) or the root of a drive the system has.
BOOL DirectoryExists(const CString& path);
// Creates the folder and every missing folder above it; TRUE when it exists afterwards, also when another thread
// or process created it at the same time. FALSE for a null path.
BOOL CreateDirectoryPath(LPCWSTR path);
// Creates base and base\relative; returns base\relative\ (one trailing "\" of relative ignored), or empty when a
// text is null or a folder cannot be made.
CString CreateSubDirectory(LPCWSTR base, LPCWSTR relative);
// Deletes the folder's files and, with recurse set, its subfolders with everything in them, then the folder
// itself. TRUE only when the folder is gone; FALSE (with the last failure's error) when anything could not be
// deleted, when the folder does not exist, or when folder names a file.
BOOL DeleteDirectoryTree(LPCWSTR folder, BOOL recurse);
