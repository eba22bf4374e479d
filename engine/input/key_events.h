#pragma once
// Keyboard text: the key event ring that text entry drains, the two character tables used
// for auto-repeats, and the key handling used when the keyboard runs from window events.
//
// Characters are 8-bit (Latin-1): text typed outside that range does not reach the ring.
// Main thread only.

#include <cstdint>

namespace XK {

inline constexpr int kKeyQueueSize = 1024;

struct KeyEvent {
  int32_t time;       // engine clock, milliseconds
  int32_t key;        // key code; 0 for text without a key
  uint8_t character;
};

// Stores an event and advances; a push into a full ring overwrites the oldest entries and
// leaves the ring reading as empty.
void xk_KeyQueue_Push(int32_t time, int key, uint8_t character);
// 0 when empty; else the key code of the oldest event, which is taken.
int xk_KeyQueue_Pop();
// The character of the oldest event (0 when empty).
uint8_t xk_KeyQueue_PeekChar();
bool xk_KeyQueue_IsEmpty();
// Clears and passes over every event 1001 ms or more older than `now`, up to the first
// younger one.
void xk_KeyQueue_DropStale(int32_t now);
// Clears every unread event and empties the ring.
void xk_KeyQueue_Flush();
// The event at the write position minus `back` (1: the last pushed); for the keyboard read.
KeyEvent* xk_KeyQueue_Recent(int back);

// Fills both character tables with their defaults, then from the current layout.
void xk_Keyboard_InitCharTable();
// Overwrites plain-table entries with what the current keyboard layout types.
void xk_Keyboard_BuildCharTables();
// The character of a key from the plain or shifted table.
uint8_t xk_Keyboard_CharOf(int key, bool shifted);
// The character a fresh press of `key` types with the current Shift state; false when none.
bool xk_Keyboard_ScanCodeToChar(int key, uint8_t* out);
// Fills the table from the window's scancodes to key codes.
void xk_Keyboard_InitControlIds();
// A key event from the window (cursor mode only): scancode, pressed, Alt held.
void xk_Keyboard_OnKeyMessage(int scancode, bool down, bool alt);

} // namespace XK
