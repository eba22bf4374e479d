#pragma once
// The build-settings check the application makes before engine start-up. Main thread.

#include <cstddef>

namespace XK {

// Compares the application's build flags and record sizes with the engine's own; the first
// difference raises the fatal report "xk_TestBuildSettings" (which ends the program). Returns 0.
int xk_TestBuildSettings(int hardwareVector, int debugBuild, int threading, int usageTool, size_t sizeV3,
                         size_t sizeM34, size_t sizeLump, size_t sizeDynObject);
// xk_TestBuildSettings with the application's own settings, as this program is built.
int xk_TestGameBuildSettings();

} // namespace XK
