#pragma once
// The screen fade: the whole frame, scene and menus, multiplied by a colour that comes and goes.
// The fade moves from no change (white) to its colour over the first time, holds it for the
// second and returns to no change over the third; the colour's alpha weights how far it goes
// (0xFF000000 ends in black, 0x80000000 at half brightness, white changes nothing). A new fade
// replaces the running one. It is drawn as one full-screen multiplying quad, queued after
// everything else in the frame's 2D draw list, so it covers the menus and the letterbox too.
//
// Any thread may set or read the fade; the frame hook advances and draws it on the main thread.

#include <cstdint>

namespace XK {

// Starts a fade to `colour` (ARGB): seconds to reach it, to hold it, to leave it. Negative or
// not-a-number times count as 0.
void xk_Fade_Set(uint32_t colour, float inSeconds, float holdSeconds, float outSeconds);
// Advances the running fade by a frame's seconds; it ends after its three times.
void xk_Fade_Advance(float seconds);
// How far the fade stands towards its colour: 0 (no change) to 1.
float xk_Fade_Amount();
// The colour the frame is multiplied by now, alpha 0xFF; 0xFFFFFFFF when no fade shows.
uint32_t xk_Fade_Multiplier();
// Queues the full-screen quad for this frame when the fade changes anything (main thread).
void xk_Fade_Queue();
// Ends any fade (engine shut-down).
void xk_Fade_Release();

// Advances and queues the fade in the frame's draw-list step, before the list that the hook
// installed earlier draws; releases it at shut-down. Install after the text hooks.
void xk_Fade_InstallEngineHooks();

}  // namespace XK
