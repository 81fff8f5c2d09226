// The values a build of the component fixes once for all its installations: the log-file password, the hidden
// keyboard words and the maker's home page. Builds that must read each other's encrypted logs keep the same password.
// The encryption they key is obfuscation of the logs a user sends in, not protection: the password ships in every build.
#pragma once

#include "platform/types/BaseTypes.h"

// The password of encrypted and packed log files and of the log export; never a setting.
inline constexpr WCHAR kLogFilePassword[] = u"Qvlmx";
// The default of `hook_magic` in section `logging`: exports the ring buffer as an encrypted file.
inline constexpr WCHAR kLogExportWord[] = u"LOG";
// The default of `HookMagic` in section `Internet_Settings`: opens the Internet-settings dialog.
inline constexpr WCHAR kInternetSettingsWord[] = u"INET";
// The fixed word that restores the browser's defaults and forgets the component's log and Internet settings.
inline constexpr WCHAR kResetWord[] = u"RESET";
// The maker's home page, which the reset opens.
inline constexpr WCHAR kMakerHomePage[] = u"https://www.orvek.com/";
