// The window's events for input: activation changes clear all input; in cursor mode the
// keyboard, the mouse buttons and the wheel come from these events instead of the device
// layer's buffers.

#include "engine/foundation/system/window.h"
#include "engine/input/input.h"
#include "engine/input/input_local.h"
#include "engine/input/key_events.h"

namespace XK {
namespace {

InputDevice* CursorMouse() {
  InputDevice* m = xk_Input_GetMouse();
  return m && (m->flags & kInputCursorMode) ? m : nullptr;
}

void SetKey(int key, bool down) {
  if (KeyState* states = xk_Keyboard_States()) {
    states[key].bits = down ? states[key].bits | kKeyDown : states[key].bits & ~kKeyDown;
  }
}

void OnBeginPump() {
  if (CursorMouse()) {
    SetKey(kKeyWheelUp, false);
    SetKey(kKeyWheelDown, false);
  }
}

void OnMouseButton(int button, bool pressed, bool pointKnown, int x, int y) {
  if (CursorMouse() && button >= 0 && button <= 2) {
    xk_Input_QueueMouseButton(button, pressed, pointKnown, x, y);
  }
}

void OnMouseWheel(int steps) {
  InputDevice* m = CursorMouse();
  if (!m || steps == 0) {
    return;
  }
  m->wheel += steps;
  SetKey(steps > 0 ? kKeyWheelUp : kKeyWheelDown, true);
}

} // namespace

void xk_Input_InstallWindowHooks(bool install) {
  WindowHooks hooks = xk_Window_GetHooks();
  hooks.clearInput = install ? xk_Input_ClearStates : nullptr;
  hooks.beginPump = install ? OnBeginPump : nullptr;
  hooks.key = install ? xk_Keyboard_OnKeyMessage : nullptr;
  hooks.mouseButton = install ? OnMouseButton : nullptr;
  hooks.mouseWheel = install ? OnMouseWheel : nullptr;
  xk_Window_SetHooks(&hooks);
}

} // namespace XK
