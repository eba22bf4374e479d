#pragma once
// IAppPlatform: the engine services the main loop and the state machine drive: the clock,
// sleeps, the frame pump, the window's closing and the render lock. The program's version sits
// on the started engine (app_engine.h); tests give an injected clock and no frames.
//
// Threads: Milliseconds and Sleep from any thread; the rest from the main thread.

#include <cstdint>

class IAppPlatform {
public:
  virtual ~IAppPlatform() = default;
  // Engine milliseconds.
  virtual uint32_t Milliseconds() = 0;
  virtual void Sleep(int milliseconds) = 0;
  // Engine frame pre-update (timers, input, sound).
  virtual void FramePreUpdate() = 0;
  // Engine frame render, end of frame (limit, present) and frame update, in this order.
  virtual void FrameRenderEndUpdate() = 0;
  virtual bool IsWindowClosing() = 0;
  virtual void ReleaseRenderLock() = 0;
  virtual void TakeRenderLock() = 0;
  // Microseconds the calling thread has waited on the render lock so far (0 without one).
  virtual uint64_t RenderLockWaitMicroseconds() { return 0; }
  // After the loop: the archive access profile.
  virtual void WriteArchiveProfile() = 0;
};
