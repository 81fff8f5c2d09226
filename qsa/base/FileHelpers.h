// The file-system helpers the component shares: this header declares the special and temporary folders, the paths
// of the host program and of a module and the parts of a path, and brings in the other families (data folders,
// folder trees, file names, folder patterns). None of them throws; failures give empty texts or FALSE.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"
#include "qsa/base/DataFolders.h"
#include "qsa/base/FileNames.h"
#include "qsa/base/FolderTree.h"
#include "qsa/base/PathPlaceholders.h"
#include "rkosal/RkPath.h"

// Appends a backslash when the text does not end in one; an empty text becomes "\".
void AppendMissingBackslash(CString& path);

CString GetSpecialFolderPath(RkOSAL::RkPath::ESpecialFolders folder);
// The system's temporary folder with a trailing "\".
CString GetTempFolder();
// The full path of the running program's file, or of a module's file (null: the program's); empty when the path
// cannot be had or does not fit in MAX_PATH characters.
CString GetHostExecutablePath();
CString GetModulePath(HMODULE module);

// The parts of a path as the path class splits it. A path pointer below 0x10000 is a string-resource id.
CString GetFileNameFromPath(LPCWSTR path, BOOL withExtension);
// Root and directory, with the directory's trailing "\".
CString GetDirectoryFromPath(LPCWSTR path);
// The extension with its leading ".".
CString GetExtensionFromPath(LPCWSTR path);
