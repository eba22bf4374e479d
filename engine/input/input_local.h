#pragma once
// State shared by the files of the input area.

#include "engine/input/input_device.h"

namespace XK {

class IDevices;

struct InputGlobals {
  InputDevice devices[kInputDeviceMax];
  int count;                    // records in use, from 0 upwards
  InputDevice* keyboard;        // into the table, or a separate record
  InputDevice* mouse;
  InputDevice* ownKeyboard;     // separately allocated records, when the table was full
  InputDevice* ownMouse;
  IDevices* devicesLayer;       // as given by xk_Input_SetDevices
  bool started;                 // the device layer started
  bool buttonsSwapped;
  int warpFrames;               // frames left in relative pointer mode
  int backBufferWidth;
  int backBufferHeight;
};

InputGlobals& xk_Input_Globals();
// The back-buffer size the pointer is measured in.
void xk_Input_BackBufferSize(int* width, int* height);
// A zero-filled record outside the table (freed by xk_Input_Shutdown).
InputDevice* xk_Input_NewSeparateRecord();
// Whether the developer console has the keyboard.
bool xk_Input_ConsoleHasKeyboard();

// Per-frame readers (devices_pc.cpp).
void xk_Input_InitialisePC();
bool xk_Input_InitialiseDirectInput();
void xk_Input_ReadJoystick(InputDevice* d);
void xk_Mouse_Read(InputDevice* d);
void xk_Keyboard_Read(InputDevice* d);
bool xk_Keyboard_CreateDevice(InputDevice* d);
bool xk_Input_CreateMouse(InputDevice* d);
bool xk_Input_EnumJoysticks();
void xk_Input_ConfigureJoystick(InputDevice* d, const JoystickInfo& info, const JoystickCaps& caps);
// Puts a record back to its start values for slot `index` (owned buffers must be gone).
void xk_Input_ResetRecord(InputDevice* d, int index);
void xk_Input_MovePreferredFirst();
void xk_Input_CompactControllers();
void xk_Input_ReleaseDevice(InputDevice* d);
void xk_Input_ReleaseRecord(InputDevice* d);
// Every key up with an idle repeat timer.
void xk_Keyboard_ResetKeyStates(InputDevice* d);
// Adds (or removes) the input area's window event handlers.
void xk_Input_InstallWindowHooks(bool install);
// Presses and releases of keys and of the mouse buttons (key codes 240-242), applied to the
// key states in arrival order with at most one change per key and frame, so that none is lost
// however long a frame takes (key_transitions.cpp). The poll begins each frame and applies what
// waits; the readers queue what they read and apply it.
void xk_Input_QueueKey(int key, bool down);
// A mouse button's change (0 left, 1 right, 2 middle) with the client pixel it happened at, when
// known: applied, the point becomes the button's `xk_Mouse_GetButtonPoint`.
void xk_Input_QueueMouseButton(int button, bool down, bool pointKnown, int x, int y);
// A window client pixel in the pointer's pixels (the back buffer's), as the cursor is read.
void xk_Input_ClientToPointer(int* x, int* y);
void xk_Input_ApplyQueuedKeys();
void xk_Input_BeginKeyFrame();
// Whether the key is down once every waiting change has been applied (the Shift that goes
// with a key typed in the same frame).
bool xk_Input_KeyWillBeDown(int key);
// Forgets every waiting change (activation changes, shut-down).
void xk_Input_FlushQueuedKeys();
// Maps a controller's state onto the virtual pad by its model (joystick_map.cpp).
void xk_Input_MapJoystick(InputDevice* d, float dt);

} // namespace XK
