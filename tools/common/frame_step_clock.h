#pragma once
// A clock for tools that draw N frames and take a shot of the last: the engine timer reads a
// count that moves only when the engine sleeps on it. The fixed-rate limiter sleeps out every
// frame, so each frame lasts exactly one period however loaded the machine is, and two runs of
// the same command draw the same frames (menu animations, spinning models, particles).
//
// Construct it before the engine starts and keep it until the engine has shut down; it installs
// itself as the engine timer's source and puts the steady clock back when destroyed. Main thread.

#include <atomic>
#include <cstdint>

class FrameStepClock {
public:
  FrameStepClock();
  ~FrameStepClock();
  FrameStepClock(const FrameStepClock&) = delete;
  FrameStepClock& operator=(const FrameStepClock&) = delete;

private:
  static uint64_t Now(void* self);
  static void Sleep(void* self, uint64_t microseconds);

  std::atomic<uint64_t> m_microseconds{1'000'000};
};
