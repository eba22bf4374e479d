#pragma once
// The post-processing engine services: the display start makes the post-processing manager and
// hands the console its render controls (console_render_control.h), the display release takes
// them back and destroys the manager; the frame's post-process step runs the chain and then, when
// some world drew a glowing material and the glow is available, the glow. Install after
// xk_Render_InstallEngineHooks, before xk_Engine_Start; main thread.

namespace XK {

void xk_PostFX_InstallEngineHooks();

}  // namespace XK
