// Remembering in the registry when something was last done, and asking whether a time span has passed since.
// Timestamps are local times written as "DD/MM/YYYY HH:MM:SS" and read back in exactly that form, whatever the
// user's locale; spans are texts "days,hours,minutes,seconds" such as "7,0,0,0" for a week.
#pragma once

#include "platform/registry/Registry.h"
#include "platform/types/BaseTypes.h"

// Writes the current local time as a REG_SZ value of root\subKey (created when needed); TRUE when written.
BOOL WriteRegistryTimestamp(LPCWSTR subKey, LPCWSTR valueName, HKEY root);

// TRUE when it is time to act again: the value is missing, not a string, not a timestamp in the written form, or
// the span has passed since the time it holds (a year before 1900 counts as the Unix epoch). Missing or unreadable
// numbers of the span count as 0.
BOOL IsRegistryTimestampExpired(LPCWSTR subKey, LPCWSTR timeSpan, LPCWSTR valueName, HKEY root);
