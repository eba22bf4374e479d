#pragma once
// The render area's engine services: installed before xk_Engine_Start by a program that links
// the renderer, they open the display at start-up (the window through the OS layer, the GPU
// device drawing into it; without a display, headless EGL), run the frame's scene, worlds,
// overlays and present, and release the device at shut-down.
//
// The GPU backend: OpenGL through the window when the OS layer has a display, headless OpenGL
// otherwise, the null device when neither exists or TOLMARAN_GPU=null asks for it.
// Main thread.

#include <cstdint>
#include <string>
#include <vector>

namespace XK {

void xk_Render_InstallEngineHooks();

// The colour target of the frame as A8R8G8B8 rows, top first (render lock taken inside).
bool xk_Render_ReadBackBuffer(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height);
// The same written as a PNG file; 0 or an error code.
int xk_Render_WriteScreenshot(const std::string& path);

}  // namespace XK
