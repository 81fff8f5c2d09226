// The reset behind the hidden reset word: the browser back to its defaults with the maker's home page, and the
// component's log, Internet and mobile-sync settings forgotten.
#pragma once

// Resets the browser and waits for it, opens the home page, deletes the sections `logging`, `Internet_Settings` and
// `mobile_sync` of the registry profile and sets `isAllowed` = 1 in section `newsfeed`. Failures of the browser steps
// do not keep the settings from being forgotten; override ini files are not touched.
void ResetBrowserAndSettings();
