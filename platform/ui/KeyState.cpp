/*
 * Keeps a pressed flag and a toggle flag for each virtual key in one process-wide table under a
 * mutex. Key messages are narrowed to a left or right key and pass through SetKeyState, while both
 * query calls go through Read. Generic Shift, Control and Menu have no stored state of their own:
 * writes go to a side and reads combine the two sides.
 */
#include "platform/ui/KeyState.h"

#include <array>
#include <mutex>

namespace {

constexpr int kKeyCount = 256;

struct KeyboardState {
  // Guards down and toggled.
  std::mutex lock;
  std::array<bool, kKeyCount> down{};
  std::array<bool, kKeyCount> toggled{};
};

KeyboardState& Keyboard() {
  static KeyboardState state;
  return state;
}

// Accepts 1 to 254, which also keeps every accepted key inside the arrays.
bool IsKey(int key) { return key > 0 && key < kKeyCount - 1; }

// The left and right keys a generic key stands for, or false for a key without sides.
bool SidesOf(int key, int* left, int* right) {
  switch (key) {
    case VK_SHIFT:
      *left = VK_LSHIFT;
      *right = VK_RSHIFT;
      return true;
    case VK_CONTROL:
      *left = VK_LCONTROL;
      *right = VK_RCONTROL;
      return true;
    case VK_MENU:
      *left = VK_LMENU;
      *right = VK_RMENU;
      return true;
    default:
      return false;
  }
}

struct KeyReading {
  bool down = false;
  bool toggled = false;
};

KeyReading Read(int key) {
  KeyReading reading;
  if (!IsKey(key)) return reading;
  KeyboardState& keyboard = Keyboard();
  std::lock_guard<std::mutex> hold(keyboard.lock);
  int left = 0;
  int right = 0;
  if (SidesOf(key, &left, &right)) {
    reading.down = keyboard.down[left] || keyboard.down[right];
    // Each side flips at its own presses, so inequality gives the parity of both together: one
    // press left and one right read as off, like two presses of one key.
    reading.toggled = keyboard.toggled[left] != keyboard.toggled[right];
  } else {
    reading.down = keyboard.down[key];
    reading.toggled = keyboard.toggled[key];
  }
  return reading;
}

}  // namespace

SHORT GetAsyncKeyState(int key) { return Read(key).down ? static_cast<SHORT>(0x8000) : 0; }

SHORT GetKeyState(int key) {
  const KeyReading reading = Read(key);
  // Down and toggled gives 0xFF81, down alone 0xFF80, toggled alone 1.
  return static_cast<SHORT>((reading.down ? 0xFF80 : 0) | (reading.toggled ? 1 : 0));
}

namespace platform {

void SetKeyState(int key, bool down) {
  if (!IsKey(key)) return;
  int left = 0;
  int right = 0;
  if (SidesOf(key, &left, &right)) key = left;
  KeyboardState& keyboard = Keyboard();
  std::lock_guard<std::mutex> hold(keyboard.lock);
  // This must run before down is stored: only a change from up to down flips the toggle, so
  // repeated presses of a held key count once.
  if (down && !keyboard.down[key]) keyboard.toggled[key] = !keyboard.toggled[key];
  keyboard.down[key] = down;
}

void NoteKeyEvent(int key, LPARAM flags, bool down) {
  constexpr LPARAM kExtendedKey = 1 << 24;
  constexpr LPARAM kRightShiftScanCode = 0x36;
  int left = 0;
  int right = 0;
  if (SidesOf(key, &left, &right)) {
    const bool isRight = key == VK_SHIFT ? ((flags >> 16) & 0xFF) == kRightShiftScanCode : (flags & kExtendedKey) != 0;
    key = isRight ? right : left;
  }
  // No lock is held here, since SetKeyState takes the non-recursive mutex itself. It leaves a key
  // already narrowed to a side as it is.
  SetKeyState(key, down);
}

void ResetKeyState() {
  KeyboardState& keyboard = Keyboard();
  std::lock_guard<std::mutex> hold(keyboard.lock);
  keyboard.down.fill(false);
  keyboard.toggled.fill(false);
}

}  // namespace platform
