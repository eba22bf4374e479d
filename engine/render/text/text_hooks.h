#pragma once
// 2D drawing and text in the running engine: the font system starts with the display (after the
// renderer's display start, with the device's blend presets), the frame's draw-list step executes
// the frame's 2D draw list (unless the glow already did), and shut-down frees the command pool.
// Quad block arrays: the grid templates live from start-up to shut-down and lump clones copy
// arrays. Install after xk_Render_InstallEngineHooks, before xk_Engine_Start; main thread.

namespace XK {

void xk_Text_InstallEngineHooks();

}  // namespace XK
