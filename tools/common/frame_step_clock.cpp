#include "tools/common/frame_step_clock.h"

#include "engine/foundation/system/engine_timer.h"

#include <thread>

FrameStepClock::FrameStepClock() {
  const XK::EngineClockSource source{&Now, &Sleep, this};
  XK::xk_Timer_SetSource(&source);
  XK::xk_Timer_Start();
}

FrameStepClock::~FrameStepClock() { XK::xk_Timer_SetSource(nullptr); }

uint64_t FrameStepClock::Now(void* self) { return static_cast<FrameStepClock*>(self)->m_microseconds.load(); }

// A sleep of 0 (the limiter's last spin) still moves the count, so a wait always ends; the
// thread yields so workers the engine waits for get the processor as they would in a real sleep.
void FrameStepClock::Sleep(void* self, uint64_t microseconds) {
  static_cast<FrameStepClock*>(self)->m_microseconds += microseconds > 0 ? microseconds : 1;
  std::this_thread::yield();
}
