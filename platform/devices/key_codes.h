#pragma once
// The one table from the OS layer's scancodes (USB HID keyboard usages, as SDL numbers them)
// to the engine's key codes (0-255: 1 Escape, 2-11 the digit row, 16-25 Q-P, 28 Return,
// 29 left Ctrl, 30-38 A-L, 42 left Shift, 44-50 Z-M, 56 left Alt, 57 Space, 59-68 F1-F10,
// 71-83 the keypad, 156 keypad Enter, 157 right Ctrl, 184 right Alt, 199-211 the navigation
// block, ...). Left and right modifiers and the keypad keys have codes of their own.

namespace XK {

// The key code of a scancode; 0 when the key has none.
int xk_Devices_KeyFromScancode(int scancode);

} // namespace XK
