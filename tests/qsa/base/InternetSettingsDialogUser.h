// Plays the user of the Internet-settings dialog a hidden word opens: a thread timer counts the dialog once its
// modal loop is idle and leaves it with Escape.
#pragma once

#include "platform/ui/KeyState.h"
#include "platform/ui/MessagePost.h"
#include "platform/ui/Timers.h"
#include "platform/ui/WindowMessages.h"
#include "platform/ui/WindowTree.h"

namespace settingsdialogtest {

// The dialogs the timer has left so far.
inline int g_dialogsShown = 0;

inline void CALLBACK LeaveDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  const HWND dialog = FindWindowW(u"#32770", u"Internet Settings");
  if (dialog == nullptr) return;
  ++g_dialogsShown;
  PostMessageW(dialog, WM_KEYDOWN, VK_ESCAPE, 0);
}

}  // namespace settingsdialogtest
