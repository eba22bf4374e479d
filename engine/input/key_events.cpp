/*
 * Turns key presses into timed events with a character and keeps them in a ring until text entry
 * takes them. A window message is mapped from scancode to key code and queued as a state change; a
 * press also gets its character from the plain or shifted table and enters the ring. The scancode
 * and character tables are globals that start as zeros, so they must be filled first: until then
 * messages are dropped and characters read as 0.
 */
#include "engine/input/key_events.h"

#include "engine/foundation/time/clock.h"
#include "engine/input/input.h"
#include "engine/input/input_local.h"
#include "platform/devices/devices.h"
#include "platform/devices/key_codes.h"

#include <cstring>

namespace XK {
namespace {

constexpr int32_t kStaleMs = 1001;
constexpr int kKeyAltLeft = 56;
constexpr int kKeyAltRight = 184;
constexpr int kKeyShiftLeft = 42;
constexpr int kKeyShiftRight = 54;

KeyEvent g_ring[kKeyQueueSize];
int g_read = 0;
int g_write = 0;

// Both tables are indexed by key code, and 0 means that the key types nothing.
uint8_t g_plain[kKeyCount];
uint8_t g_shifted[kKeyCount];
int g_controlIds[kKeyCount];

struct CharDefault {
  uint8_t key;
  uint8_t plain;
  uint8_t shifted;
};

// Keys that type the same character with and without Shift are listed once with both.
constexpr CharDefault kDefaults[] = {
    {2, '1', '!'},   {3, '2', '"'},   {4, '3', 163},   {5, '4', '$'},   {6, '5', '%'},   {7, '6', '^'},
    {8, '7', '&'},   {9, '8', '*'},   {10, '9', '('},  {11, '0', ')'},  {12, '-', '_'},  {13, '=', '+'},
    {26, '[', '{'},  {27, ']', '}'},  {39, ';', ':'},  {40, '\'', '@'}, {43, '\\', '|'}, {51, ',', '<'},
    {52, '.', '>'},  {53, '/', '?'},  {14, 8, 8},      {15, 9, 9},      {28, 10, 10},    {156, 10, 10},
    {57, 32, 32},    {55, '*', '*'},  {71, '7', '7'},  {72, '8', '8'},  {73, '9', '9'},  {74, '-', '-'},
    {75, '4', '4'},  {76, '5', '5'},  {77, '6', '6'},  {78, '+', '+'},  {79, '1', '1'},  {80, '2', '2'},
    {81, '3', '3'},  {82, '0', '0'},  {83, '.', 127},  {141, '=', '='}, {179, ',', ','}, {181, '/', '/'},
    {199, 11, 11},   {203, 29, 29},   {205, 28, 28},   {200, 30, 30},   {208, 31, 31},   {207, 12, 12},
    {211, 127, 127},
};

// Key codes of the letters a-z.
constexpr uint8_t kLetterKeys[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int Next(int i) {
  return (i + 1) % kKeyQueueSize;
}

// Asks about changes still waiting in the queue as well as applied states, so a Shift that arrived
// just before a letter counts before the next frame applies it.
bool ShiftDown() {
  return xk_Input_KeyWillBeDown(kKeyShiftLeft) || xk_Input_KeyWillBeDown(kKeyShiftRight);
}

} // namespace

void xk_KeyQueue_Push(int32_t time, int key, uint8_t character) {
  g_ring[g_write] = KeyEvent{time, key, character};
  g_write = Next(g_write);
}

int xk_KeyQueue_Pop() {
  if (g_read == g_write) {
    return 0;
  }
  int key = g_ring[g_read].key;
  g_read = Next(g_read);
  return key;
}

uint8_t xk_KeyQueue_PeekChar() {
  return g_read == g_write ? 0 : g_ring[g_read].character;
}

bool xk_KeyQueue_IsEmpty() {
  return g_read == g_write;
}

void xk_KeyQueue_DropStale(int32_t now) {
  // An event stamped 0 goes when now is 1001, while one stamped 500 is then only 501 ms old and
  // ends the loop.
  while (g_read != g_write && now - g_ring[g_read].time >= kStaleMs) {
    // The slot is wiped as well as passed over because xk_KeyQueue_Recent can still reach it
    // behind the read position.
    g_ring[g_read] = KeyEvent{now, 0, 0};
    g_read = Next(g_read);
  }
}

void xk_KeyQueue_Flush() {
  int32_t now = xk_Time_ClockMs();
  for (; g_read != g_write; g_read = Next(g_read)) {
    g_ring[g_read] = KeyEvent{now, 0, 0};
  }
}

KeyEvent* xk_KeyQueue_Recent(int back) {
  // The remainder is negative when back exceeds the write position, so the size is added before
  // the second one: write 0 and back 1 give -1, then 1023.
  return &g_ring[((g_write - back) % kKeyQueueSize + kKeyQueueSize) % kKeyQueueSize];
}

void xk_Keyboard_InitCharTable() {
  std::memset(g_plain, 0, sizeof g_plain);
  std::memset(g_shifted, 0, sizeof g_shifted);
  for (const CharDefault& c : kDefaults) {
    g_plain[c.key] = c.plain;
    g_shifted[c.key] = c.shifted;
  }
  for (int i = 0; i < 26; ++i) {
    g_plain[kLetterKeys[i]] = static_cast<uint8_t>('a' + i);
    g_shifted[kLetterKeys[i]] = static_cast<uint8_t>('A' + i);
  }
  // Runs last so that the layout's characters replace the defaults; the shifted table keeps its
  // defaults.
  xk_Keyboard_BuildCharTables();
}

void xk_Keyboard_BuildCharTables() {
  IDevices* devices = xk_Input_GetDevices();
  if (!devices) {
    return;
  }
  // Covers printable ASCII, 32 to 126. If two characters give the same key, the later one stays.
  for (int c = 32; c < 127; ++c) {
    int key = devices->KeyForCharacter(c);
    if (key >= 0 && key < kKeyCount) {
      g_plain[key] = static_cast<uint8_t>(c);
    }
  }
}

uint8_t xk_Keyboard_CharOf(int key, bool shifted) {
  if (key < 0 || key >= kKeyCount) {
    return 0;
  }
  return shifted ? g_shifted[key] : g_plain[key];
}

bool xk_Keyboard_ScanCodeToChar(int key, uint8_t* out) {
  *out = xk_Keyboard_CharOf(key, ShiftDown());
  return *out != 0;
}

void xk_Keyboard_InitControlIds() {
  for (int sc = 0; sc < kKeyCount; ++sc) {
    g_controlIds[sc] = xk_Devices_KeyFromScancode(sc);
  }
}

void xk_Keyboard_OnKeyMessage(int scancode, bool down, bool) {
  InputDevice* k = xk_Input_GetKeyboard();
  if (!k || !k->keyStates || !(k->flags & kInputCursorMode) || scancode < 0 || scancode >= kKeyCount) {
    return;
  }
  int key = g_controlIds[scancode];
  if (key == 0) {
    return;
  }
  // Queued before any character lookup, so a later message in the same frame sees this change
  // through ShiftDown.
  xk_Input_QueueKey(key, down);
  // Either Alt key reads as both.
  if (key == kKeyAltLeft || key == kKeyAltRight) {
    xk_Input_QueueKey(key == kKeyAltLeft ? kKeyAltRight : kKeyAltLeft, down);
  }
  if (down) {
    uint8_t c = 0;
    xk_Keyboard_ScanCodeToChar(key, &c);
    // A key without a character still enters the ring, with character 0. The second Alt gets a
    // state change but no event.
    xk_KeyQueue_Push(xk_Time_ClockMs(), key, c);
  }
}

} // namespace XK
