// The keyboard state. The layer has no keyboard: the host or a test says which keys are down, or posts key messages
// that move the state as they are taken out of a queue, and the key-state calls and TranslateMessage answer from that.
#pragma once

#include "platform/types/BaseTypes.h"

// Virtual keys; letters and digits are their upper-case ASCII codes ('A'..'Z', '0'..'9').
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_F1 0x70
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

// The high bit (a negative value) when the key is down. VK_SHIFT, VK_CONTROL and VK_MENU are down when either
// side is. The low bit of a press since the last call is not kept.
SHORT GetAsyncKeyState(int key);
// The high bit when the key is down; the low bit is the key's toggle, which flips at every press (Caps Lock on).
SHORT GetKeyState(int key);

namespace platform {

// Presses or releases a key (1..254). VK_SHIFT, VK_CONTROL and VK_MENU stand for their left key. Other values
// are ignored.
void SetKeyState(int key, bool down);
// Releases every key and clears every toggle.
void ResetKeyState();
// A key message's press or release with its key flags: a generic VK_CONTROL or VK_MENU with the extended-key bit
// (24) is the right one, a VK_SHIFT with the right Shift key's scan code (0x36 in bits 16-23) the right Shift.
void NoteKeyEvent(int key, LPARAM flags, bool down);

}  // namespace platform
