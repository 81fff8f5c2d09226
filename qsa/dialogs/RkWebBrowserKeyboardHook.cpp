// The keyboard hook of the IE host windows: every message the thread takes out of its queue for a window inside
// a browser window is first offered to that window's control, which takes the keys its page host takes.
#include <vector>

#include "platform/kernel/Process.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/WindowTree.h"
#include "qsa/dialogs/RkWebBrowser.h"

namespace {

struct KeyboardHookEntry {
  HWND window;
  CComPtr<IOleInPlaceActiveObject> control;
};

// The browser windows of the process and the one hook for them all. Browser windows live on the user-interface
// thread only, which alone touches these, so no lock guards them.
std::vector<KeyboardHookEntry> g_keyboardEntries;
HHOOK g_keyboardHook = nullptr;

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  if (code >= 0 && message != nullptr) {
    // A copy: a control taking a key may end a window and with it its entry.
    const std::vector<KeyboardHookEntry> entries = g_keyboardEntries;
    for (const KeyboardHookEntry& entry : entries) {
      if (!IsChild(entry.window, message->hwnd)) continue;
      if (entry.control->TranslateAccelerator(message) == S_OK) {
        *message = MSG{};
        break;
      }
    }
  }
  return CallNextHookEx(g_keyboardHook, code, wParam, lParam);
}

}  // namespace

void CRkWebBrowser::AddKeyboardHookEntry(HWND window, IOleInPlaceActiveObject* control) {
  if (g_keyboardEntries.empty()) {
    g_keyboardHook = SetWindowsHookExW(WH_GETMESSAGE, &KeyboardHookProc, nullptr, GetCurrentThreadId());
  }
  g_keyboardEntries.push_back({window, control});
}

void CRkWebBrowser::RemoveKeyboardHookEntry(HWND window) {
  for (auto entry = g_keyboardEntries.begin(); entry != g_keyboardEntries.end(); ++entry) {
    if (entry->window != window) continue;
    g_keyboardEntries.erase(entry);
    if (g_keyboardEntries.empty() && g_keyboardHook != nullptr) {
      UnhookWindowsHookEx(g_keyboardHook);
      g_keyboardHook = nullptr;
    }
    return;
  }
}
