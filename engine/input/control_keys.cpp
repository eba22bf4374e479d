// The key-name table of the key-map files. Searched from the first row, so of two rows with
// the same name only the first is ever found; the "PC_" rows alias the pad and keyboard.

#include "engine/input/control_wrapper.h"

#include <strings.h>

namespace XK {
namespace {

// Each row holds a name, a kind and a code. Several names may share a code: PC_RETURN and PC_ENTER
// are both kind 0, code 28, while PC_NUMPAD_ENTER has its own, 156. Negative codes mark the "any"
// rows and get no element of their own. Row order matters: PC_MOUSE_WHEEL_UP resolves to kind 4,
// code 243, because that row stands before the one of kind 2. A new row needs a higher
// kKeyNameCount; a count above the number of rows would leave null names for the search to
// compare. Names cannot contain a comma, which separates keys in the files.
constexpr KeyName kKeyNames[kKeyNameCount] = {
    {"LSTICK_X", 1, 0}, {"LSTICK_LEFT", 1, 1}, {"LSTICK_RIGHT", 1, 2}, {"LSTICK_Y", 1, 3}, {"LSTICK_UP", 1, 4},
    {"LSTICK_DOWN", 1, 5}, {"LSTICK_PRESSED", 1, 6}, {"RSTICK_X", 1, 7}, {"RSTICK_LEFT", 1, 8},
    {"RSTICK_RIGHT", 1, 9}, {"RSTICK_Y", 1, 10}, {"RSTICK_UP", 1, 11}, {"RSTICK_DOWN", 1, 12},
    {"RSTICK_PRESSED", 1, 13}, {"DPAD_X", 1, 14}, {"DPAD_LEFT", 1, 15}, {"DPAD_RIGHT", 1, 16}, {"DPAD_Y", 1, 17},
    {"DPAD_UP", 1, 18}, {"DPAD_DOWN", 1, 19}, {"L1", 1, 20}, {"R1", 1, 22}, {"L2", 1, 21}, {"R2", 1, 23},
    {"BUT_A", 1, 24}, {"BUT_B", 1, 25}, {"BUT_C", 1, 26}, {"BUT_D", 1, 27}, {"START", 1, 28}, {"SELECT", 1, 29},
    {"ANY", 0, -1}, {"CUSTOM_1", 1, 30}, {"CUSTOM_2", 1, 31}, {"CUSTOM_3", 1, 32}, {"CUSTOM_4", 1, 33},
    {"CUSTOM_5", 1, 34}, {"SENSOR_X", 3, 35}, {"SENSOR_Y", 3, 36}, {"SENSOR_Z", 3, 37}, {"SENSOR_G", 3, 38},
    {"PC_DPAD_LEFT", 1, 15}, {"PC_DPAD_RIGHT", 1, 16}, {"PC_DPAD_X", 1, 14}, {"PC_DPAD_UP", 1, 18},
    {"PC_DPAD_DOWN", 1, 19}, {"PC_DPAD_Y", 1, 17}, {"PC_LSTICK_X", 1, 0}, {"PC_LSTICK_LEFT", 1, 1},
    {"PC_LSTICK_RIGHT", 1, 2}, {"PC_LSTICK_Y", 1, 3}, {"PC_LSTICK_UP", 1, 4}, {"PC_LSTICK_DOWN", 1, 5},
    {"PC_RSTICK_X", 1, 7}, {"PC_RSTICK_LEFT", 1, 8}, {"PC_RSTICK_RIGHT", 1, 9}, {"PC_RSTICK_Y", 1, 10},
    {"PC_RSTICK_UP", 1, 11}, {"PC_RSTICK_DOWN", 1, 12}, {"PC_JOYSTICK_2", 1, 25}, {"PC_JOYSTICK_3", 1, 26},
    {"PC_JOYSTICK_4", 1, 27}, {"PC_JOYSTICK_X", 1, 0}, {"PC_JOYSTICK_LEFT", 1, 1}, {"PC_JOYSTICK_RIGHT", 1, 2},
    {"PC_JOYSTICK_Y", 1, 3}, {"PC_JOYSTICK_UP", 1, 4}, {"PC_JOYSTICK_DOWN", 1, 5}, {"PC_JOYSTICK_1", 1, 24},
    {"PC_ESC", 0, 1}, {"PC_1", 0, 2}, {"PC_2", 0, 3}, {"PC_3", 0, 4}, {"PC_4", 0, 5}, {"PC_5", 0, 6},
    {"PC_6", 0, 7}, {"PC_7", 0, 8}, {"PC_8", 0, 9}, {"PC_9", 0, 10}, {"PC_0", 0, 11}, {"PC_MINUS", 0, 12},
    {"PC_EQUALS", 0, 13}, {"PC_BACKSPACE", 0, 14}, {"PC_TAB", 0, 15}, {"PC_Q", 0, 16}, {"PC_W", 0, 17},
    {"PC_E", 0, 18}, {"PC_R", 0, 19}, {"PC_T", 0, 20}, {"PC_Y", 0, 21}, {"PC_U", 0, 22}, {"PC_I", 0, 23},
    {"PC_O", 0, 24}, {"PC_P", 0, 25}, {"PC_LBRACKET", 0, 26}, {"PC_RBRACKET", 0, 27}, {"PC_RETURN", 0, 28},
    {"PC_LCONTROL", 0, 29}, {"PC_A", 0, 30}, {"PC_S", 0, 31}, {"PC_D", 0, 32}, {"PC_ANY", 0, -1}, {"PC_F", 0, 33},
    {"PC_G", 0, 34}, {"PC_H", 0, 35}, {"PC_J", 0, 36}, {"PC_K", 0, 37}, {"PC_L", 0, 38}, {"PC_SEMICOLON", 0, 39},
    {"PC_APOSTROPHE", 0, 40}, {"PC_GRAVE", 0, 41}, {"PC_LSHIFT", 0, 42}, {"PC_BACKSLASH", 0, 43}, {"PC_Z", 0, 44},
    {"PC_X", 0, 45}, {"PC_C", 0, 46}, {"PC_V", 0, 47}, {"PC_B", 0, 48}, {"PC_N", 0, 49}, {"PC_M", 0, 50},
    {"PC_COMMA", 0, 51}, {"PC_PERIOD", 0, 52}, {"PC_SLASH", 0, 53}, {"PC_RSHIFT", 0, 54},
    {"PC_NUMPAD_MULTIPLY", 0, 55}, {"PC_LALT", 0, 56}, {"PC_RALT", 0, 184}, {"PC_LCTRL", 0, 29},
    {"PC_RCTRL", 0, 157}, {"PC_SPACE", 0, 57}, {"PC_CAPS_LOCK", 0, 58}, {"PC_F1", 0, 59}, {"PC_F2", 0, 60},
    {"PC_F3", 0, 61}, {"PC_F4", 0, 62}, {"PC_F5", 0, 63}, {"PC_F6", 0, 64}, {"PC_F7", 0, 65}, {"PC_F8", 0, 66},
    {"PC_F9", 0, 67}, {"PC_F10", 0, 68}, {"PC_NUMPAD_NUM_LOCK", 0, 69}, {"PC_NUM_LOCK", 0, 69},
    {"PC_SCROLL_LOCK", 0, 70}, {"PC_NUMPAD_7", 0, 71}, {"PC_NUMPAD_8", 0, 72}, {"PC_NUMPAD_9", 0, 73},
    {"PC_NUMPAD_MINUS", 0, 74}, {"PC_NUMPAD_4", 0, 75}, {"PC_NUMPAD_5", 0, 76}, {"PC_NUMPAD_6", 0, 77},
    {"PC_NUMPAD_ADD", 0, 78}, {"PC_NUMPAD_1", 0, 79}, {"PC_NUMPAD_2", 0, 80}, {"PC_NUMPAD_3", 0, 81},
    {"PC_NUMPAD_0", 0, 82}, {"PC_NUMPAD_PERIOD", 0, 83}, {"PC_F11", 0, 87}, {"PC_F12", 0, 88}, {"PC_F13", 0, 100},
    {"PC_F14", 0, 101}, {"PC_F15", 0, 102}, {"PC_NUMPAD_EQUALS", 0, 141}, {"PC_NUMPAD_ENTER", 0, 156},
    {"PC_ENTER", 0, 28}, {"PC_RCONTROL", 0, 157}, {"PC_NUMPAD_COMMA", 0, 179}, {"PC_NUMPAD_DIVIDE", 0, 181},
    {"PC_SYSRQ", 0, 183}, {"PC_RALT", 0, 184}, {"PC_HOME", 0, 199}, {"PC_UP", 0, 200}, {"PC_PAGE_UP", 0, 201},
    {"PC_LEFT", 0, 203}, {"PC_RIGHT", 0, 205}, {"PC_END", 0, 207}, {"PC_DOWN", 0, 208}, {"PC_PAGE_DOWN", 0, 209},
    {"PC_INSERT", 0, 210}, {"PC_DELETE", 0, 211}, {"PC_LWIN", 0, 219}, {"PC_RWIN", 0, 220}, {"PC_APPS", 0, 221},
    {"PC_MOUSE_LEFT", 4, 240}, {"PC_MOUSE_RIGHT", 4, 241}, {"PC_MOUSE_MIDDLE", 4, 242},
    {"PC_MOUSE_WHEEL_UP", 4, 243}, {"PC_MOUSE_WHEEL_DOWN", 4, 244}, {"PC_MOUSE_ANY", 4, -2}, {"PC_MOUSE_X", 2, 0},
    {"PC_MOUSE_Y", 2, 3}, {"PC_INV_MOUSE_X", 2, 1}, {"PC_INV_MOUSE_Y", 2, 5}, {"PC_MOUSE_WHEEL", 2, 10},
    {"PC_MOUSE_WHEEL_UP", 2, 11}, {"PC_MOUSE_WHEEL_DOWN", 2, 12},
};

} // namespace

// Gives the start of the table, which has kKeyNameCount rows and no end marker. Callers index it
// with a row from xk_ControlWrapper_FindKeyName, or one kept in a ControlKey, and must rule out -1
// first.
const KeyName* xk_ControlWrapper_KeyNames() {
  return kKeyNames;
}

// Returns the row, not the key code, so the caller can reach the name, kind and code together. It
// scans from the top for every name, which suits loading a map rather than work done each frame.
// The name must not be null.
int xk_ControlWrapper_FindKeyName(const char* name) {
  for (int row = 0; row < kKeyNameCount; ++row) {
    // The whole name must match, ignoring case: "pc_f1" finds PC_F1 and not PC_F10, and a name
    // with a space in front finds nothing.
    if (strcasecmp(kKeyNames[row].name, name) == 0) {
      return row;
    }
  }
  // Row 0 is a real key, LSTICK_X, so a miss has to be negative. ParseKeys then marks the whole
  // binding as bad.
  return -1;
}

} // namespace XK
