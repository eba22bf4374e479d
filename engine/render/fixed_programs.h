#pragma once
// Small fixed programs that engine code writes in HLSL (the quad list's corner expansion, the
// ribbons): translated and made once per device on first use, kept until the device goes.
// Render lock held.

#include "platform/gpu/gpu_types.h"

namespace XK {

// The program of an HLSL text with entry "vs_main" (vertex) or "ps_main" (pixel) on the current
// device; none without a device or when the text does not translate. The text must outlive the
// device (it is kept by address).
GpuProgram xk_FixedProgram_Get(const char* hlsl, bool vertex);

}  // namespace XK
