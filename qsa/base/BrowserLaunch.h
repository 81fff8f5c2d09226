// The component's dealings with the user's web browser: opening an address in the default browser and bringing the
// browser to the front, opening the maker's home page, and resetting the browser to its defaults.
#pragma once

#include "platform/types/BaseTypes.h"
#include "qsa/base/BuildConfiguration.h"

// Whether OpenUrlInDefaultBrowser may open the address: an http or https address (no control characters), or one
// of the component's own local pages: an existing .htm or .html file, named by its full Windows path, that lies
// (links resolved) below the component's own folder or below its data folders, Orvek\ in the user's and in the
// common application-data folder. Every other address (javascript:, file:, ftp:, relative paths, ...) is refused.
BOOL IsBrowsableAddress(LPCWSTR address);

// Opens a browsable address maximised through the shell's "open"; when the shell cannot, runs the command of the
// ".htm" file type with everything from its "%1" on replaced by the address, passed as one argument. Then brings the
// first browser window found (by class) to the front. An address that is not browsable is ignored.
void OpenUrlInDefaultBrowser(LPCWSTR address);

// Starts "iexplore.exe" with the maker's home page; where there is none, opens the home page in the default browser.
// TRUE when the shell started one of them.
BOOL OpenHomePageInInternetExplorer();

// Runs the browser's reset program ("RunDll32.exe InetCpl.cpl, ResetIEtoDefaults"), hidden, dispatching the thread's
// window messages while it runs; TRUE when it ended with exit code 0. Where no reset program exists, restores the
// browser's default script-error settings in the registry instead; TRUE when they were written.
BOOL ResetInternetExplorer();
