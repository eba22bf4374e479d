#pragma once
// The engine's frame functions, called by the application's frame pump in this order:
// xk_Frame_PreUpdate, (the application's own updates), xk_Frame_Render, xk_Frame_End,
// xk_Frame_Update. Main thread, while the engine is started.

#include <cstdint>

namespace XK {

// Late timers, animations, the frame time, the pre-update attribute links.
void xk_Frame_PreUpdate();
// Renders every world and the overlays; 0 (nothing drawn) while rendering is disabled.
int xk_Frame_Render();
// The overlay passes, under the render lock: the targets back to the screen, post-processing,
// the 2D draw list, statistics, sound; the tail of xk_Frame_Render.
void xk_Frame_RenderOverlays();
// Frame-rate limiting and measurement, present, input.
void xk_Frame_End();
// Counts the frame, gives other threads the processor for 1 ms, then the replay, the
// update attribute links and xk_Frame_Tick.
void xk_Frame_Update();
// Per-frame resets, the early timers, the tick attribute links and the frame time.
void xk_Frame_Tick();
// Counts frames; every tenth sets the measured rate to 10 / seconds since the last measure.
void xk_Frame_MeasureRate();
// Clears the per-frame values (shut-down).
void xk_Frame_ResetGlobals();

// Frames completed (xk_Frame_Update calls).
uint32_t xk_Frame_Counter();
// Frames per second, refreshed every 10 frames.
float xk_Frame_MeasuredRate();
// The frame time taken at the last pre-update or tick, in seconds.
float xk_Frame_TimeSeconds();

} // namespace XK
