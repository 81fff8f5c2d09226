// The resources of a module: a table of (type, name, language) -> bytes registered for its HMODULE and read as on
// Windows. String tables are RT_STRING blocks: block n (numbered from 1) holds the strings 16(n-1) to 16n-1, each a
// WORD length and that many WCHARs without a terminator (an absent string has length 0). A resource is looked up
// in the thread's UI language, then its primary language, then neutral, then in any language the table has.
#pragma once

#include <cstddef>

#include "platform/types/BaseTypes.h"

#define RT_CURSOR MAKEINTRESOURCEW(1)
#define RT_BITMAP MAKEINTRESOURCEW(2)
#define RT_ICON MAKEINTRESOURCEW(3)
#define RT_MENU MAKEINTRESOURCEW(4)
#define RT_DIALOG MAKEINTRESOURCEW(5)
#define RT_STRING MAKEINTRESOURCEW(6)
#define RT_FONTDIR MAKEINTRESOURCEW(7)
#define RT_FONT MAKEINTRESOURCEW(8)
#define RT_ACCELERATOR MAKEINTRESOURCEW(9)
#define RT_RCDATA MAKEINTRESOURCEW(10)
#define RT_MESSAGETABLE MAKEINTRESOURCEW(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCEW(12)
#define RT_GROUP_ICON MAKEINTRESOURCEW(14)
#define RT_VERSION MAKEINTRESOURCEW(16)
#define RT_HTML MAKEINTRESOURCEW(23)
#define RT_MANIFEST MAKEINTRESOURCEW(24)

// The language resources are chosen by; 0 restores the default, English (United States).
LANGID GetThreadUILanguage();
LANGID SetThreadUILanguage(LANGID language);

// A null module is the component's own (platform::ComponentModule). A name or type is a number made with
// MAKEINTRESOURCEW, "#123" for the number 123, or a text compared without regard to case.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// Language 0 (neutral) chooses as FindResourceW does; another language is looked up as itself, then its primary
// language, then neutral (ERROR_RESOURCE_LANG_NOT_FOUND when none of them is there).
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Copies at most bufferMax - 1 characters and terminates them; returns the count, 0 for a missing or empty string.
// With bufferMax 0 the buffer receives a read-only pointer to the string itself (not terminated) and the result is
// its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax);

namespace platform {

// A resource type or name: the text when it is not null (compared without regard to case), else the number.
struct ResourceId {
  const WCHAR* text;
  WORD number;
};

struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  LANGID language;
  const void* data;
  DWORD size;
};

// The entries must outlive the registration; registering again for a module replaces its table.
void RegisterResourceTable(HMODULE module, const ResourceEntry* entries, size_t count);
void UnregisterResourceTable(HMODULE module);

}  // namespace platform
