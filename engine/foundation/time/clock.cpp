#include "engine/foundation/time/clock.h"

#include "engine/foundation/system/engine_timer.h"
#include "engine/foundation/time/stats.h"
#include "engine/foundation/time/timers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

namespace XK {
namespace {

// A frame longer than this is a hitch: the game clock jumps instead of catching up.
constexpr int32_t kHitchMs = 500;
// The running average holds ten frames' worth; 300 is ten frames of 30 ms.
constexpr int32_t kResetAverage = 300;
constexpr int32_t kResetFrameMs = 30;
// Sleep until this close to a deadline, then spin: a sleep overshoots by the kernel's
// timer slack (50 us by default) plus wake-up latency. Spinning only this last stretch
// keeps a 60 Hz limiter near idle while still ending each frame on time.
constexpr int64_t kSpinMicroseconds = 200;

enum Recorded { kGame, kPrevGame, kReal, kFrame, kRawFrame, kPrevFrame };

struct FrameClock {
  int32_t game = kResetFrameMs;
  int32_t prevGame = kResetFrameMs;
  int32_t real = 0;
  int32_t frame = kResetFrameMs;
  int32_t rawFrame = kResetFrameMs;
  int32_t prevFrame = kResetFrameMs;
  int32_t average = kResetAverage;
};

FrameClock g_clock;
std::atomic<int32_t> g_clockStart{0};
int32_t g_gameBeforeOffset = 0;
int g_mode = kFrameRateFree;
float g_rate = 0.0f;
int32_t g_lastEndOfFrame = 0;
int64_t g_frameDeadlineUs = 0; // when the fixed-rate limiter last let a frame end; 0: none yet
std::atomic<bool> g_override{false};
std::atomic<float> g_overrideSeconds{0.0f};
ReplayClock* g_replay = nullptr;
void (*g_publish)(float, float) = nullptr;

bool PlayingBack() {
  return g_replay && g_replay->playingBack;
}

int32_t RecordedMs(Recorded which) {
  return static_cast<int32_t>(g_replay->values[which] * 1000.0f + 0.0001f);
}

int32_t Reading(Recorded which, int32_t live) {
  return PlayingBack() ? RecordedMs(which) : live;
}

float ReadingSeconds(Recorded which, int32_t live) {
  return PlayingBack() ? g_replay->values[which] : static_cast<float>(live) * 0.001f;
}

void Publish() {
  if (g_publish) {
    g_publish(xk_Time_FrameSeconds(), xk_Time_GameSeconds());
  }
}

// Waits until the engine timer reads `deadline` microseconds.
void WaitUntil(int64_t deadline) {
  for (;;) {
    int64_t left = deadline - xk_Timer_Microseconds();
    if (left <= 0) {
      return;
    }
    xk_Timer_Sleep(left > kSpinMicroseconds ? static_cast<uint64_t>(left - kSpinMicroseconds) : 0);
  }
}

} // namespace

void xk_Time_Init(int mode, float rate) {
  xk_Timer_SetRunning(true);
  xk_Stats_Reset();
  xk_Time_SetFrameRate(mode, rate);
  xk_Time_Reset();
}

void xk_Time_Shutdown() {
  xk_Timer_SetRunning(false);
}

void xk_Time_SetFrameRate(int mode, float rate) {
  g_mode = mode == 0 ? kFrameRateFree : mode;
  g_rate = mode == 0 ? 0.0f : rate;
  g_frameDeadlineUs = 0;
}

void xk_Time_Reset() {
  g_clockStart = xk_Timer_Milliseconds();
  g_clock = FrameClock{};
  g_frameDeadlineUs = 0;
  xk_Timer_ResetAll();
}

int64_t xk_Time_StartTimer() {
  return xk_Timer_Start();
}

int32_t xk_Time_GetClockStart() {
  return g_clockStart;
}

void xk_Time_AddOffset(int32_t n) {
  g_clockStart += n;
  if (n >= 1) {
    g_gameBeforeOffset = g_clock.game;
    g_clock.game -= n;
  }
}

int32_t xk_Time_GetGameMsBeforeOffset() {
  return g_gameBeforeOffset;
}

void xk_Time_UpdateFrameClock() {
  if (PlayingBack()) {
    Publish();
    return;
  }
  FrameClock& c = g_clock;
  c.prevGame = c.game;
  c.prevFrame = c.frame;
  if (g_override) {
    c.rawFrame = 0;
    c.frame = 0;
    c.real = c.game;
    Publish();
    return;
  }
  int32_t now = xk_Time_ClockMs();
  int32_t raw = now - c.real;
  int32_t base = raw == 0 ? now : c.game;
  if (raw > kHitchMs) {
    raw = c.average / 10;
    base = now;
  } else if (raw < 1) {
    raw = 0;
  }
  c.rawFrame = raw;
  c.average = (c.average * 9) / 10 + raw;
  int32_t e = c.average / 10;

  // A lagging game clock catches up by at least a sixth of the lag a frame; one that runs
  // ahead is held back by at most max(e / 8, 3) ms a frame.
  int32_t drift = now - base;
  int32_t limit = std::max(e / 8, 3);
  limit = std::max(limit, drift / 6);
  drift = std::clamp(drift, -limit, limit);

  int32_t game = base + drift + e;
  int32_t frame = drift + e;
  if (frame > kHitchMs) {
    frame = e;
  }
  if (frame < 0) {
    frame = 1;
    game = base + 1;
  }
  c.frame = frame;
  c.real = now;
  c.game = game;
  Publish();
}

void xk_Time_Update() {
  xk_Time_UpdateFrameClock();
  xk_Time_UpdateAverages();
}

float xk_Time_FramesPerSecond() {
  return g_clock.average < 1 ? 1.0f : 10000.0f / static_cast<float>(g_clock.average);
}

int xk_Time_EndFrame() {
  if (!PlayingBack()) {
    g_lastEndOfFrame = 0;
    if (g_mode == kFrameRateFixed && g_rate > 0.0f) {
      // Frames end a whole period after the previous frame ended, in microseconds. Counting
      // from the last clock update instead would add the frame's yield and the millisecond
      // rounding to every period (54-55 frames a second at 60). A frame that overran by more
      // than a period starts the schedule again rather than being made up with short frames.
      const int64_t period = std::llround(1e6 / static_cast<double>(g_rate));
      const int64_t now = xk_Timer_Microseconds();
      int64_t deadline = g_frameDeadlineUs != 0
                             ? g_frameDeadlineUs + period
                             : (int64_t{g_clockStart.load()} + g_clock.real) * 1000 + period;
      if (deadline < now - period) deadline = now;
      WaitUntil(deadline);
      g_frameDeadlineUs = deadline;
    }
    return 0;
  }
  ReplayClock& r = *g_replay;
  if (!r.paused && r.speed != 0.0f && g_lastEndOfFrame != 0) {
    int32_t target = static_cast<int32_t>(static_cast<float>(xk_Time_FrameMs()) / r.speed) + g_lastEndOfFrame -
                     xk_Time_EngineMs();
    if (target >= 0) {
      xk_Time_WaitMs(target);
    } else {
      // Playback fell behind: skip the recording ahead instead of slowing down.
      r.position += static_cast<int32_t>(static_cast<float>(-target) * r.speed);
    }
  }
  g_lastEndOfFrame = xk_Time_EngineMs();
  return 0;
}

void xk_Time_WaitMs(int32_t n) {
  if (n > 0) {
    WaitUntil(xk_Timer_Microseconds() + int64_t{n} * 1000);
  }
}

void xk_Time_WaitSeconds(float s) {
  if (s > 0.0f) {
    WaitUntil(xk_Timer_Microseconds() + std::llround(static_cast<double>(s) * 1e6));
  }
}

int32_t xk_Time_GameMs() { return Reading(kGame, g_clock.game); }
int32_t xk_Time_PrevGameMs() { return Reading(kPrevGame, g_clock.prevGame); }
int32_t xk_Time_RealMs() { return Reading(kReal, g_clock.real); }
int32_t xk_Time_FrameMs() { return Reading(kFrame, g_clock.frame); }
int32_t xk_Time_RawFrameMs() { return Reading(kRawFrame, g_clock.rawFrame); }
int32_t xk_Time_PrevFrameMs() { return Reading(kPrevFrame, g_clock.prevFrame); }
float xk_Time_GameSeconds() { return ReadingSeconds(kGame, g_clock.game); }
float xk_Time_PrevGameSeconds() { return ReadingSeconds(kPrevGame, g_clock.prevGame); }
float xk_Time_RealSeconds() { return ReadingSeconds(kReal, g_clock.real); }
float xk_Time_FrameSeconds() { return ReadingSeconds(kFrame, g_clock.frame); }
float xk_Time_RawFrameSeconds() { return ReadingSeconds(kRawFrame, g_clock.rawFrame); }
float xk_Time_PrevFrameSeconds() { return ReadingSeconds(kPrevFrame, g_clock.prevFrame); }

int32_t xk_Time_ClockMs() {
  if (g_override) {
    return static_cast<int32_t>(g_overrideSeconds.load() * 1000.0f);
  }
  return xk_Timer_Milliseconds() - g_clockStart;
}

float xk_Time_ClockSeconds() {
  if (g_override) {
    return g_overrideSeconds.load();
  }
  return static_cast<float>(xk_Timer_Milliseconds() - g_clockStart) * 0.001f;
}

int32_t xk_Time_EngineMs() { return xk_Timer_Milliseconds(); }
int64_t xk_Time_EngineMicroseconds() { return xk_Timer_Microseconds(); }
float xk_Time_EngineSeconds() { return static_cast<float>(xk_Timer_Milliseconds()) * 0.001f; }

bool xk_Time_Countdown(float* seconds) {
  static float lastValue = 0.0f;
  static int32_t lastTime = 0;
  static bool seen = false;
  int32_t now = xk_Timer_Milliseconds();
  int32_t elapsed = 0;
  if (seen && *seconds == lastValue) {
    elapsed = now - lastTime;
    if (elapsed > 1000) {
      elapsed = 100;
    }
  }
  *seconds -= static_cast<float>(elapsed) * 0.001f;
  lastValue = *seconds;
  lastTime = now;
  seen = true;
  return *seconds <= 0.0f;
}

float xk_Time_Oscillate(float f, float low, float high, float p) {
  constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
  float t = xk_Time_GameSeconds();
  float m = 1.0f / f;
  float shifted = t + p / 100.0f * m;
  float x = shifted - m * std::floor(shifted / m);
  float angle = x / m * 360.0f;
  return low + (std::sin(angle * kDegreesToRadians) + 1.0f) * 0.5f * (high - low);
}

bool xk_Time_GetUtcDate(int* day, int* month, int* year) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (now < 0 || !gmtime_r(&now, &tm)) {
    return false;
  }
  *day = tm.tm_mday;
  *month = tm.tm_mon;
  *year = tm.tm_year + 1900;
  return true;
}

bool xk_Time_GetLocalTime(int* hour, bool* afternoon, int* minutes, int* seconds) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (now < 0 || !localtime_r(&now, &tm)) {
    return false;
  }
  *hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
  *afternoon = tm.tm_hour > 11;
  *minutes = tm.tm_min;
  *seconds = tm.tm_sec;
  return true;
}

uint32_t xk_Time_CalendarSeconds() {
  std::time_t now = std::time(nullptr);
  return now < 0 ? 0u : static_cast<uint32_t>(static_cast<uint64_t>(now) & 0xFFFFFFFFu);
}

void xk_Time_SetClockOverride(bool enabled, float seconds) {
  g_overrideSeconds = seconds;
  g_override = enabled;
}

void xk_Time_SetReplayClock(ReplayClock* replay) {
  g_replay = replay;
}

void xk_Time_SetShaderPublisher(void (*publish)(float, float)) {
  g_publish = publish;
}

} // namespace XK
