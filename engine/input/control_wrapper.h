#pragma once
// The control wrapper: named logical controls bound to chords of keys by key-map files.
//
// The game hands over its control names; a key-map file gives each control up to ten
// bindings, each a chord of key names separated by commas ("PC_LCTRL,PC_Z") that must be
// held together. Every control keeps its own bindings for each of 16 controller numbers;
// controller 0 is served by the keyboard, the mouse and the first game controller, 1-15 by
// the further controllers. Queries take a controller number 0-15, -1 for any or -2 for the
// main player's; the yes/no queries answer 0, or the answering controller number plus 1.
//
// Loading runs before the queries start (the game's data thread); queries run on the main
// thread. There is no lock.

#include <cstdint>

namespace XK {

inline constexpr int kControllerMax = 16;
inline constexpr int kControlBindingMax = 10;  // per control in the main file
inline constexpr int kControlKeyMax = 10;      // per binding in the main file
inline constexpr int kKeyNameCount = 195;

// Key kinds.
enum : int32_t { kKeyKindKeyboard = 0, kKeyKindPad = 1, kKeyKindMouse = 2, kKeyKindSensor = 3, kKeyKindMouseButton = 4 };

struct KeyName {
  const char* name;
  int32_t kind;
  int32_t code;  // key code, pad or mouse element; -1 any key, -2 any mouse button
};

struct ControlKey {
  int32_t row;   // in the key-name table
  int32_t kind;
  int32_t code;  // kinds 0 and 4: the keyboard element given to the key; -1 any key
};

struct ControlBinding {
  int32_t keyCount;
  ControlKey* keys;
};

// Told of every binding read: (control, binding index, text); the answer is not used.
using ControlBindingCallback = bool (*)(int control, int binding, const char* text);

// The key-name table; the row of a name (case-insensitive, first match) or -1.
const KeyName* xk_ControlWrapper_KeyNames();
int xk_ControlWrapper_FindKeyName(const char* name);

// Sets up `count` controls named by `names` (kept, not copied) and reads the main key-map
// file (`fileName`, else `fileName` + ".TXT"). Returns 16, or -1 when neither opens (the
// controls then exist with no bindings).
int xk_ControlWrapper_Initialise(const char* fileName, const char* const* names, int count);
// Reads a further key-map file for one controller, replacing the bindings of each control it
// names. 0, or 20 when the file cannot be opened.
int xk_ControlWrapper_LoadKeyMap(const char* fileName, int controller);
void xk_ControlWrapper_FreeMaps();
void xk_ControlWrapper_SetBindingCallback(ControlBindingCallback callback);
// Rebuilds which device records serve which controller number.
void xk_ControlWrapper_RefreshControllers();

int xk_ControlWrapper_IsTriggered(int control, int controller, int* keyIndexOut);
int xk_ControlWrapper_IsPressed(int control, int controller);
int xk_ControlWrapper_IsRepeating(int control, int controller);
float xk_ControlWrapper_GetValue(int control, int controller);
// Controller 0-15 only. Kinds: 1 key, 2 pad axis, 3 stick, 4 mouse, 5 sensor.
void xk_ControlWrapper_GetStick(int control, int controller, float* valueOut, int* kindOut);
// The name of the first key or pad element pressed this frame (from the last row down when
// `backwards`), or null.
const char* xk_ControlWrapper_GetPressedKeyName(int controller, bool backwards);
// The pad device record of a controller number, -1 when none.
int xk_ControlWrapper_GetControllerDevice(int controller);
void xk_ControlWrapper_SetMainController(int controller);
int xk_ControlWrapper_GetMainController();
void xk_ControlWrapper_SetActiveController(int controller);
int xk_ControlWrapper_GetActiveController();
void xk_ControlWrapper_ClearStates();

// Introspection for tools and tests: the bindings of a control for a controller.
int xk_ControlWrapper_GetBindingCount(int control, int controller);
const ControlBinding* xk_ControlWrapper_GetBinding(int control, int controller, int binding);
int xk_ControlWrapper_GetControlCount();

} // namespace XK
