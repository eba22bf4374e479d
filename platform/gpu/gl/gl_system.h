// The gl backend's system: OpenGL 4.5 core through an SDL2 window or headless EGL.
#pragma once

#include <memory>

#include "platform/gpu/gpu.h"

namespace XK {

// Null with *result set to kGpuErrorNoDevice when the presentation has no display.
std::unique_ptr<IGpuSystem> xk_Gpu_CreateGlSystem(GpuPresentation presentation, int* result);

}  // namespace XK
