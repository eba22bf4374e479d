#pragma once
// The engine's clocks, built on the engine timer (system/engine_timer.h):
//   engine clock   engine milliseconds less the clock start (xk_Time_Reset, xk_Time_AddOffset);
//   game clock     a smoothed clock advanced once a frame (xk_Time_UpdateFrameClock) that
//                  follows the engine clock without jumping on a short hitch;
//   frame duration the smoothed and the raw time of the last frame.
// Also frame-rate limiting, one countdown, an oscillator, and the calendar.
//
// All times are signed 32-bit milliseconds unless named seconds (milliseconds × 0.001).
// While an action replay plays back, the frame readings come from its recording; while the
// network's clock override is set, the engine clock reads that value and the game clock
// stands still. Main thread, except the engine-clock readings, which any thread may take.

#include <cstdint>

namespace XK {

enum : int {
  kFrameRateFree = 1,   // run as fast as frames come
  kFrameRateFixed = 2,  // hold the rate given with it
};

// Starts the timing system: marks the engine timer running, resets the profiling counters,
// stores the frame-rate mode (0 becomes kFrameRateFree, with rate 0) and resets the clocks.
void xk_Time_Init(int mode, float rate);
// Stops the timing system (engine shut-down); readings of the engine timer are 0 again.
void xk_Time_Shutdown();
void xk_Time_SetFrameRate(int mode, float rate);
// Clock start = now; game and frame times 30 ms; running average 300; every timer slot freed.
void xk_Time_Reset();
int64_t xk_Time_StartTimer();
int32_t xk_Time_GetClockStart();
// Moves the clock start by n; a positive n also takes n back off the game time and
// remembers the game time before the adjustment.
void xk_Time_AddOffset(int32_t n);
// The game time before the last positive xk_Time_AddOffset.
int32_t xk_Time_GetGameMsBeforeOffset();

// Advances the game clock by one frame and publishes it to the shaders.
void xk_Time_UpdateFrameClock();
// xk_Time_UpdateFrameClock, then xk_Time_UpdateAverages.
void xk_Time_Update();
// 10000 / running average (1 when that average is below 1).
float xk_Time_FramesPerSecond();
// Frame-rate limiting at the end of a frame: in the fixed mode, waits out the rest of the
// frame; during replay playback, paces the playback. Returns 0.
int xk_Time_EndFrame();
// Waits until n engine milliseconds have passed; sleeps for most of it and spins only for
// the last moments, so a fixed rate is held to the millisecond without burning a core.
void xk_Time_WaitMs(int32_t n);
void xk_Time_WaitSeconds(float s);

int32_t xk_Time_GameMs();
int32_t xk_Time_PrevGameMs();
int32_t xk_Time_RealMs();
int32_t xk_Time_FrameMs();
int32_t xk_Time_RawFrameMs();
int32_t xk_Time_PrevFrameMs();
int32_t xk_Time_ClockMs();
int32_t xk_Time_EngineMs();
int64_t xk_Time_EngineMicroseconds();
float xk_Time_GameSeconds();
float xk_Time_PrevGameSeconds();
float xk_Time_RealSeconds();
float xk_Time_FrameSeconds();
float xk_Time_RawFrameSeconds();
float xk_Time_PrevFrameSeconds();
float xk_Time_ClockSeconds();
float xk_Time_EngineSeconds();
// Seconds between the last two early timer passes.
float xk_Time_TickSeconds();

// Counts *seconds down by the time since the previous call on the same float (a new float
// starts without loss; a gap over a second counts as 0.1 s). True once it is 0 or less.
bool xk_Time_Countdown(float* seconds);
// A sine of the game time with frequency f per second between low and high, its phase
// shifted by p per cent of a period.
float xk_Time_Oscillate(float f, float low, float high, float p);
// Today's UTC date: day 1-31, month 0-11, full year. False (outputs untouched) when the
// calendar time is negative.
bool xk_Time_GetUtcDate(int* day, int* month, int* year);
// Local time of day on a 12-hour clock (hour 1-12). False when the calendar time is negative.
bool xk_Time_GetLocalTime(int* hour, bool* afternoon, int* minutes, int* seconds);
// The low 32 bits of the calendar time in seconds; 0 when it is negative.
uint32_t xk_Time_CalendarSeconds();

// The network layer's clock override: while set, the engine clock reads `seconds`.
void xk_Time_SetClockOverride(bool enabled, float seconds);

// The action replay's recorded clock, installed by the dynamics layer while it exists.
struct ReplayClock {
  bool playingBack = false;     // mode above 1 and the playback flag set
  bool paused = false;
  float speed = 0.0f;           // playback speed; 0 does not advance
  int32_t position = 0;         // milliseconds; the limiter adds to it when playback lags
  float values[6] = {};         // game, previous game, real, frame, raw frame, previous frame (seconds)
};
void xk_Time_SetReplayClock(ReplayClock* replay);

// Where the frame duration ("fDeltaTime") and game time ("fOverallTime") go each update;
// the materials layer installs it while its shared effect exists.
void xk_Time_SetShaderPublisher(void (*publish)(float deltaSeconds, float overallSeconds));

} // namespace XK
