// How every part of the component reads its settings: from the settings store of the current application object.
// Without one (before the application object is constructed, after it is gone, or when it is no settings store)
// every question is answered with its default, and nothing is written back.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// RkIniParser::GetInt of the current store; the default without one.
int ReadSettingInt(LPCWSTR section, LPCWSTR key, int defaultValue, BOOL writeBack = FALSE, int index = 0);
// RkIniParser::GetString of the current store; the default text without one.
CString ReadSettingString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, BOOL writeBack = FALSE, int index = 0);
