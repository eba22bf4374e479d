#pragma once
// The SDL2 backend of the device layer. Start initialises SDL's joystick and game-controller
// subsystems and installs an event watch, so keyboard, text and mouse events are buffered as
// whoever pumps SDL's queue (the OS layer) takes them; SDL's own key repeats and the text
// they type are left out, since the engine repeats keys itself.
//
// A controller SDL knows as a game controller is presented in the standard pad layout
// (vendor 0x045E, product 0x028E: sticks on X/Y and Rx/Ry, both triggers on Z, A B X Y on
// buttons 0-3, shoulders 4-5, Back 6, Start 7, stick clicks 8-9, the D-pad on buttons 12-15
// and on hat 0); any other joystick gives its raw axes, buttons and hats with its own ids.

#include "platform/devices/devices.h"

#include <memory>

namespace XK {

// Makes the backend; the caller owns it. Main thread only.
std::unique_ptr<IDevices> xk_Devices_CreateSdl();

} // namespace XK
