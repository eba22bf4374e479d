#pragma once
// The application's platform for tests that run no engine: a clock the test (or Sleep)
// advances, no render lock, and a window that closes only when told to.
#include "game/app/app_platform.h"

#include <atomic>
#include <cstdint>

class StandInPlatform : public IAppPlatform {
public:
  uint32_t Milliseconds() override { return now.load(); }
  void Sleep(int ms) override { now += uint32_t(ms); }
  void FramePreUpdate() override {}
  void FrameRenderEndUpdate() override {}
  bool IsWindowClosing() override { return closing.load(); }
  void ReleaseRenderLock() override {}
  void TakeRenderLock() override {}
  void WriteArchiveProfile() override {}

  std::atomic<uint32_t> now{1000};
  std::atomic<bool> closing{false};
};
