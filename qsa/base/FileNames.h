// Cleaning of file names and paths that come from servers and web pages, so that they can be used as local names:
// characters that a Windows file system refuses are dropped or replaced (controls and "?" dropped, '"' to "'",
// "*" and "/" to "-", ":" to ";", "<" to "(", ">" to ")", "|" to "!"; characters above 255 kept), and a blank or
// "." right before a "\" or the end is removed.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// What a name that cleans to nothing becomes.
inline constexpr const WCHAR* kFallbackFileName = u"Temp.tmp";
// The longest name a Linux file system takes, in UTF-8 bytes.
inline constexpr int kMaxFileNameBytes = 255;

// A name from outside becomes one base-name component: the characters cleaned, then the last component that is
// not made of dots and blanks alone (so never empty, ".", "..", rooted, absolute, UNC or a drive path); a name
// longer than kMaxFileNameBytes is shortened before its extension. A name with no such component becomes
// kFallbackFileName.
void MakeValidFileName(CString& name);
// A local path the component composed keeps its shape: root and drive colon stay, every component is cleaned, and
// components made of dots and blanks alone (".", "..", "...") are taken out so that the path never climbs.
void MakeValidPath(CString& path);
