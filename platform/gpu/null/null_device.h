// The null backend: a device that draws nothing, keeps every texture and surface in memory and
// records the calls that reach it, for tests of the layers above and for headless runs.
// Clears do fill the colour target, so a test can read a cleared target back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

namespace XK {

std::unique_ptr<IGpuSystem> xk_Gpu_CreateNullSystem();

// The latest calls a null device has received (the newest 32,768 at least), one line each
// ("Draw 4 6", "Clear 1 ff000000", ...).
// Returns null for a device of another backend.
const std::vector<std::string>* xk_Gpu_NullCallLog(const IGpuDevice* device);

// Makes a null device lost: Present fails, and TestCooperativeLevel reports it lost for that
// many checks, then ready for a reset (which a Reset ends). 0 checks: a reset never helps.
void xk_Gpu_NullLoseDevice(IGpuDevice* device, int checksUntilResettable);

}  // namespace XK
