// The central object's online check, asked before the dialogs and the music shop go to the network.
#include "qsa/base/OnlineState.h"
#include "qsa/core/RkQsa.h"

bool CRkQsa::CheckOffline(bool goOnline, HWND parent, LPCWSTR url) {
  return CheckOnlineState(CString(url), false, goOnline, parent);
}
