#pragma once
// Controller vibration: two timed channels per device record. Channel A drives the
// high-frequency (right) motor, channel B the low-frequency (left) one; the per-frame poll
// advances them and sends both speeds. Main thread only.

#include <cstdint>

namespace XK {

// Starts a channel on device record 0-15 (others are ignored): strength 0..1 for
// `duration` seconds from `startTime` (game milliseconds), fading to 0 when `fade` is set.
// Returns 0.
int xk_Input_SetRumbleA(int device, bool fade, int32_t startTime, float strength, float duration);
int xk_Input_SetRumbleB(int device, bool fade, int32_t startTime, float strength, float duration);
// The per-frame step at game time `now` (milliseconds).
void xk_Input_UpdateRumble(int32_t now);
// Idles every channel and stops every motor.
void xk_Input_StopRumbleAll();
// Sends two motor speeds 0..1 to a device record's controller.
void xk_Input_SetRumbleXInput(int device, float left, float right);

} // namespace XK
