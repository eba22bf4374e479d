#pragma once
// A hand-driven clock for the engine timer: time moves only when a test advances it or
// when the engine sleeps on it. Installs itself for its lifetime.

#include "engine/foundation/system/engine_timer.h"

#include <cstdint>

namespace XK::Test {

class FakeClock {
public:
  FakeClock() {
    EngineClockSource source{&Now, &Sleep, this};
    xk_Timer_SetSource(&source);
    xk_Timer_Start();
  }
  ~FakeClock() { xk_Timer_SetSource(nullptr); }
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void AdvanceMs(int64_t ms) { m_us += static_cast<uint64_t>(ms * 1000); }
  uint64_t Microseconds() const { return m_us; }

private:
  static uint64_t Now(void* self) { return static_cast<FakeClock*>(self)->m_us; }
  static void Sleep(void* self, uint64_t us) { static_cast<FakeClock*>(self)->m_us += us > 0 ? us : 1; }

  uint64_t m_us = 1'000'000;
};

} // namespace XK::Test
