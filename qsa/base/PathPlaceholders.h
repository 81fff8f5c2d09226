// Folder patterns from the settings made into paths: C runtime time codes ("%Y", "%m", "%d", "%H", ...) from the
// local time, "*p" the host program's folder, "*d" the component's folder, "*t" the temporary folder (either case,
// no trailing "\"), and "*a" "" or "_<n>" for the first free name.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// How many names "*a" tries: "", "_1", ... "_29999".
inline constexpr LONG kUniqueNameCount = 30000;
// The longest pattern, in UTF-8 bytes after the time codes are formatted.
inline constexpr size_t kMaxFormattedPatternBytes = 4096;

// The expanded path; empty for a null pattern, a pattern too long to format, or when every "*a" name is taken.
// With create set every folder along the path is made; a "*a" name is claimed by creating its folder, so callers
// at the same time never get the same folder.
CString ExpandPathPlaceholders(LPCWSTR pattern, BOOL create);
// The same, trying nameCount "*a" names instead of kUniqueNameCount.
CString ExpandPathPlaceholders(LPCWSTR pattern, BOOL create, LONG nameCount);
