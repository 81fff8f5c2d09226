// The shell's path functions (the Path*W family): Windows path text split, joined, canonicalised and related by the
// Windows rules, with backslash separators, drive letters and UNC roots. Only PathFileExistsW and PathIsDirectoryW
// ask the file system; everything else works on the text alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types/BaseTypes.h"

BOOL PathIsUNCW(LPCWSTR path);
// \\server alone (no share).
BOOL PathIsUNCServerW(LPCWSTR path);
// \\server\share exactly, with nothing behind the share.
BOOL PathIsUNCServerShareW(LPCWSTR path);
// A scheme of two or more letters, digits, "+", "-" or "." (beginning with a letter) followed by ":".
BOOL PathIsURLW(LPCWSTR path);
// "\", "X:\", \\server and \\server\share.
BOOL PathIsRootW(LPCWSTR path);
// Neither beginning with a backslash nor with a drive ("X:").
BOOL PathIsRelativeW(LPCWSTR path);
BOOL PathIsSameRootW(LPCWSTR path1, LPCWSTR path2);
// The first character behind the root ("X:\", "\" or \\server\share\), or null for a path without one.
LPWSTR PathSkipRootW(LPCWSTR path);
// Drive number 0 to 25 for a path beginning with a drive letter and ":", otherwise -1.
int PathGetDriveNumberW(LPCWSTR path);

// Functions that write into a caller's buffer of MAX_PATH characters fail (FALSE or null, with
// ERROR_FILENAME_EXCED_RANGE) rather than write a result that does not fit; an empty text is left in the buffer.
BOOL PathCanonicalizeW(LPWSTR out, LPCWSTR path);
// Length of the common prefix of whole components (case-insensitive); "X:\" counts as a prefix, a lone "\" does
// not. The prefix is copied to out when out is not null; out must hold as many characters as the shorter path.
int PathCommonPrefixW(LPCWSTR path1, LPCWSTR path2, LPWSTR out);
BOOL PathRelativePathToW(LPWSTR out, LPCWSTR from, DWORD attributesFrom, LPCWSTR to, DWORD attributesTo);
LPWSTR PathCombineW(LPWSTR out, LPCWSTR directory, LPCWSTR file);
BOOL PathAppendW(LPWSTR path, LPCWSTR more);
// Adds a trailing backslash to a non-empty path; returns the terminating NUL, null when it would not fit MAX_PATH.
LPWSTR PathAddBackslashW(LPWSTR path);
// Removes one trailing backslash unless the path is a root; returns where the path now ends.
LPWSTR PathRemoveBackslashW(LPWSTR path);
BOOL PathRemoveFileSpecW(LPWSTR path);
BOOL PathStripToRootW(LPWSTR path);
// The "." of the last component's extension, or the terminating NUL when there is none.
LPWSTR PathFindExtensionW(LPCWSTR path);
// The last component (behind the last "\", "/" or ":" that is followed by more text).
LPWSTR PathFindFileNameW(LPCWSTR path);
// Wildcards "*" and "?", case-insensitive; several patterns may be separated by ";". "*.*" matches every name.
BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR spec);

BOOL PathFileExistsW(LPCWSTR path);
// FILE_ATTRIBUTE_DIRECTORY when the path names an existing folder, otherwise FALSE.
BOOL PathIsDirectoryW(LPCWSTR path);

// The same rules without the MAX_PATH limit, for callers that keep paths of any length.
namespace shellpath {

std::u16string Canonicalize(std::u16string_view path);
size_t CommonPrefixLength(std::u16string_view path1, std::u16string_view path2);
// Empty optional when the two paths have no common prefix.
std::optional<std::u16string> RelativePathTo(std::u16string_view from, DWORD attributesFrom, std::u16string_view to,
                                             DWORD attributesTo);
std::u16string Combine(std::u16string_view directory, std::u16string_view file);
// Position behind the root, or none for a path without one.
std::optional<size_t> SkipRoot(std::u16string_view path);
// Length the path keeps when its last component goes.
size_t RemoveFileSpecLength(std::u16string_view path);
size_t RootLength(std::u16string_view path);
bool IsSameRoot(std::u16string_view path1, std::u16string_view path2);

}  // namespace shellpath
