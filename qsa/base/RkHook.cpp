#include "qsa/base/RkHook.h"

#include <string>
#include <unordered_map>

#include "platform/kernel/Clock.h"
#include "platform/kernel/Process.h"
#include "platform/mfc/CString.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/KeyState.h"
#include "qsa/base/SettingsAccess.h"

namespace {

constexpr int kDefaultTimeoutMs = 2000;
// Bits 30 (the key was down before: a repeat) and 31 (a release) of the key flags.
constexpr LPARAM kRepeatOrRelease = static_cast<LPARAM>(0xC0000000u);

// The hook's state is the process's, shared by every CRkHook, and used only on the thread that installed the hook
// (registration happens there too), so it takes no lock. The plain values are constant-initialised and never
// destroyed, so the application object's destructor can still unhook at unload.
HHOOK g_hook = nullptr;
bool g_armed = false;
// Set while the hook procedure runs, so that a callback's own message loop passes its keys untouched.
bool g_busy = false;
DWORD g_startTick = 0;
DWORD g_timeoutMs = kDefaultTimeoutMs;

struct Words {
  // Word in upper case -> callback.
  std::unordered_map<std::u16string, CRkHook::MagicWordCallback> callbacks;
  // The keys collected since the last arming.
  std::u16string collected;
};

Words& TheWords() {
  static Words words;
  return words;
}

// The word as the map keys it; empty for a null word or a string id without text.
std::u16string UpperWord(LPCWSTR word) {
  if (word == nullptr) return {};
  CString text(word);
  text.MakeUpper();
  return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

bool IsDown(int key) { return GetAsyncKeyState(key) < 0; }

// The Ctrl and Alt keys themselves arm; they are never part of a word, whichever form the message names them by.
bool IsArmingKey(WPARAM key) { return key == VK_CONTROL || key == VK_LCONTROL || key == VK_MENU || key == VK_LMENU; }

// A key code as one character: letters and digits are their upper-case characters; codes above 127 are
// sign-extended from 8 bits (0xFF80 to 0xFFFF).
char16_t KeyCharacter(WPARAM key) {
  return static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(static_cast<uint8_t>(key))));
}

void Collect(WPARAM key, DWORD now) {
  Words& words = TheWords();
  words.collected.push_back(KeyCharacter(key));
  // Unsigned difference, so a pause is measured right across the tick count's wrap.
  if (now - g_startTick >= g_timeoutMs) {
    g_armed = false;
    return;
  }
  const auto found = words.callbacks.find(words.collected);
  if (found != words.callbacks.end() && found->second != nullptr) {
    g_armed = false;
    found->second();
    return;
  }
  g_startTick = now;
}

}  // namespace

CRkHook::~CRkHook() {
  if (g_hook == nullptr) return;
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
}

void CRkHook::RegisterMagicWord(LPCWSTR word, MagicWordCallback callback) {
  const std::u16string key = UpperWord(word);
  if (key.empty()) return;
  TheWords().callbacks[key] = callback;
  Install();
}

void CRkHook::UnregisterMagicWord(LPCWSTR word) {
  const std::u16string key = UpperWord(word);
  if (key.empty()) return;
  TheWords().callbacks.erase(key);
}

void CRkHook::Install() {
  if (g_hook != nullptr || ReadSettingInt(u"keyhook", u"enable", 1) == 0) return;
  g_timeoutMs = static_cast<DWORD>(ReadSettingInt(u"keyhook", u"timeout", kDefaultTimeoutMs));
  g_armed = false;
  g_busy = false;
  g_hook = SetWindowsHookExW(WH_KEYBOARD, KeyboardProc, nullptr, GetCurrentThreadId());
}

LRESULT CALLBACK CRkHook::KeyboardProc(int code, WPARAM key, LPARAM flags) {
  if (g_busy || code != HC_ACTION) return CallNextHookEx(g_hook, code, key, flags);
  g_busy = true;
  const DWORD now = GetTickCount();
  if (IsDown(VK_LCONTROL) && IsDown(VK_MENU)) {
    g_armed = true;
    g_startTick = now;
    TheWords().collected.clear();
  }
  if ((flags & kRepeatOrRelease) == 0 && g_armed && !IsArmingKey(key)) Collect(key, now);
  g_busy = false;
  return CallNextHookEx(g_hook, code, key, flags);
}
