/*
 * Forwards both durations to the engine's raw frame timers and hands out one shared clock without
 * state.
 */
#include "game/board/camera_clock.h"

#include "engine/foundation/time/clock.h"

float CCameraClock::FrameSeconds() const { return XK::xk_Time_RawFrameSeconds(); }

float CCameraClock::PreviousFrameSeconds() const { return XK::xk_Time_PrevFrameSeconds(); }

const CCameraClock* CCameraClock::Engine()
{
  static const CCameraClock engine;
  return &engine;
}
