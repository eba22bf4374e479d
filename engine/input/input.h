#pragma once
// The input area's start, frame and end, the device table, and the simple key and mouse
// queries. The device layer (platform/devices) is given by the application before start;
// without one, or when it cannot start, keyboard and mouse come from the window's events
// (cursor mode) and no controller is found.
//
// Main thread only.

#include "engine/input/input_device.h"

namespace XK {

class IDevices;

// The device layer the next xk_Input_Initialise uses (not owned; null: none).
void xk_Input_SetDevices(IDevices* devices);
IDevices* xk_Input_GetDevices();
// The back buffer the mouse position is measured in (the display sets it); 0 x 0 follows
// the window's client size.
void xk_Input_SetBackBufferSize(int width, int height);

// Fills the table, starts the devices, gives the keyboard 128 elements and stops vibration.
void xk_Input_Initialise();
// The per-frame update of every record.
void xk_Input_Poll();
// Forgets all input (activation changes, the control wrapper); `latched` survives, so a key
// held through the clear does not trigger again.
void xk_Input_ClearStates();
// Releases every record and the device layer's devices.
void xk_Input_Shutdown();
// The device refresh after a device change: drops detached controllers, compacts the
// table and adds new ones.
void xk_Input_Update();
// Relative pointer reading in cursor mode: holds the pointer at the back-buffer centre for
// the next 10 frames.
void xk_Mouse_CaptureCentre();

// The table.
InputDevice* xk_Input_GetDevice(int index);  // 0-15
int xk_Input_GetDeviceCount();
InputDevice* xk_Input_GetKeyboard();         // null before start
InputDevice* xk_Input_GetMouse();
// The keyboard's 256 key states (null before start).
KeyState* xk_Keyboard_States();

// Queries; keys are key codes 0-255. While the developer console has the keyboard they
// report nothing.
bool xk_Keyboard_IsKeyDown(int key);
bool xk_Keyboard_AnyKeyDown();
// Pointer position in back-buffer pixels and the wheel steps since the last call (each
// output optional; reading the wheel resets it).
void xk_Mouse_GetState(int* x, int* y, int* wheel);
// Where the pointer was (in the pointer's pixels) when the button (0 left, 1 right, 2 middle)
// last changed as the key states see it: a press and a release that fall between two slow frames
// each keep their own point. False when the window did not tell (the device layer's reads).
bool xk_Mouse_GetButtonPoint(int button, int* x, int* y);
bool xk_Input_IsDeviceTypeConnected(int type);
// The key of a keyboard element and the element of a key; -1 when none.
int xk_Keyboard_GetElementKey(int element);
int xk_Keyboard_GetKeyElement(int key);

// Per-frame steps of a record (also used by the readers of the device kinds).
void xk_Keyboard_SetDefaultMap(InputDevice* d);
void xk_Input_ReadKeyboardRecord(InputDevice* d);
void xk_Input_ReadMouseRecord(InputDevice* d);
void xk_Input_UpdateEdges(InputDevice* d);
void xk_Input_UpdateRepeat(InputDevice* d, float dt);
void xk_Input_ApplyButtonDrift(InputDevice* d, int e, float dt);
void xk_Input_ApplyAxisDrift(InputDevice* d, int axis, int positive, int negative, float dt);
// v in -1..1 with dead zone d: 0 inside it, the rest rescaled to reach 1 at full deflection.
float xk_Input_ApplyAxisDeadZone(float v, float d);
// A stick from raw axes (-32767..32767); stick 0 left, 1 right picks the dead zones.
void xk_Input_ApplyDeadZone(InputDevice* d, int rawX, int rawY, int axisX, int axisY, int stick);
void xk_Input_ApplyAxisPair(InputDevice* d, int axis, int negative, int positive);
void xk_Input_SetTriggerValue(InputDevice* d, int e, int raw);

} // namespace XK
