// The online check asked before a request is sent, with its attempt to bring the connection online and its warning
// message, and the switch between WinINet's offline and connected states.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/types/BaseTypes.h"

// The string of the warning shown when the network looks offline; also its help id.
inline constexpr UINT IDS_OFFLINE_MESSAGE = 125;
// The characters of the writable URL copy handed to InternetGoOnlineW.
inline constexpr int kGoOnlineUrlChars = 1024;

// Answers whether the server of the URL can be reached. The connectivity probe installs itself here; until one is
// installed, the check decides on WinINet's offline state alone.
using ServerReachableProbe = bool (*)(const CString& url);
// Installs the probe (null removes it) and returns the previous one.
ServerReachableProbe SetServerReachableProbe(ServerReachableProbe probe);

// True when the caller is to treat the network as offline and send nothing. Settings of section main:
// checkoffline (0 turns the check off), show_offline_message and go_online (defaults: the arguments).
bool CheckOnlineState(const CString& url, bool showMessage, bool goOnline, HWND parent);
// Puts WinINet offline (by the user, forced when force is set) or back online. Going offline while offline is
// true; going online while online is false; otherwise whether the switch succeeded.
bool SetInternetOfflineMode(bool offline, bool force);
