#pragma once
// The effects' engine hooks: the shared effect and the GPU program builder start with the display
// (screen size, frame clock); effect materials and the shared effect are released at shut-down,
// the builder with the display. Install after
// xk_Render_InstallEngineHooks, before xk_Engine_Start; main thread.

namespace XK {

void xk_Effects_InstallEngineHooks();

}  // namespace XK
