/*
 * Passes each read straight on to the engine's mouse, keyboard, control and clock functions and
 * keeps no state of its own.
 */
#include "game/board/board_input.h"

#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"

void CBoardInput::ReadPointer(int* x, int* y, int* wheel) { XK::xk_Mouse_GetState(x, y, wheel); }

bool CBoardInput::IsKeyDown(int key) { return XK::xk_Keyboard_IsKeyDown(key); }

bool CBoardInput::ReadButtonPoint(int button, int* x, int* y) { return XK::xk_Mouse_GetButtonPoint(button, x, y); }

float CBoardInput::GetStick(int control, int controller)
{
  // A controller number outside 0 to kControllerMax - 1 reads as a stick at rest, without asking
  // the engine. The kind of control the engine reports is dropped.
  if (controller < 0 || controller >= XK::kControllerMax)
    return 0.0f;
  float value = 0.0f;
  int kind = 0;
  XK::xk_ControlWrapper_GetStick(control, controller, &value, &kind);
  return value;
}

bool CBoardInput::IsTriggered(int control, int controller)
{
  return XK::xk_ControlWrapper_IsTriggered(control, controller, nullptr) != 0;
}

bool CBoardInput::IsPressed(int control, int controller) { return XK::xk_ControlWrapper_IsPressed(control, controller) != 0; }

float CBoardInput::PreviousGameSeconds() { return XK::xk_Time_PrevGameSeconds(); }

CBoardInput* CBoardInput::Engine()
{
  // Built on the first call and shared by later ones; the caller must not delete it.
  static CBoardInput engine;
  return &engine;
}
