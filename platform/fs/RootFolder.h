// Where the layer keeps its files: the user's home folder and the root that drive C: and the registry hives lie
// below. Both are read afresh on every call, so a changed environment takes effect at once.
#pragma once

#include <string>

namespace platform {

// $HOME when it is set and not empty, else the home folder of the effective user's password entry, else "/". The
// last resort is "/" rather than a shared folder such as /tmp: nobody may write there, so folders that cannot be
// made fail with a clear error instead of holding the user's settings where any other user could plant them.
std::string HomeFolder();
// $ORVEK_ROOT as given (a relative root is relative to the working folder) when it is set and not empty, else
// HomeFolder() + "/.local/share/orvek".
std::string OrvekRoot();

}  // namespace platform
