#pragma once
// The SDL2 backend of the operating-system layer. It starts SDL's video and event
// subsystems when it is made and quits them when it is destroyed; when no video driver
// can start (no display), HasDisplay is false, CreateWindow fails and message boxes go
// to stderr. SDL_VIDEODRIVER=offscreen gives a real window without a display.

#include "platform/os/os.h"

#include <memory>

namespace XK {

// Makes the backend; the caller owns it. Main thread only.
std::unique_ptr<IOs> xk_Os_CreateSdl();

} // namespace XK
