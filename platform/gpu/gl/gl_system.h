// The gl backend's system: OpenGL 4.5 core through an SDL2 window or headless EGL.
#pragma once

#include <memory>

#include "platform/gpu/gpu.h"

namespace XK {

std::unique_ptr<IGpuSystem> xk_Gpu_CreateGlSystem(GpuPresentation presentation);

}  // namespace XK
