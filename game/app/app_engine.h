#pragma once
// The program's side of the application object: the platform on the started engine (clock,
// frame pump, window, render lock) and the hooks that fill the data thread's steps with the
// engine's services (data search paths, input controls, sound manager, the language setting).
// The program adds the front end (createFrontEnd), which stands above this area.
//
// OpenGL work of the loading and data threads (fonts, menu textures, images) runs under the
// engine's render lock, which makes the context current on whichever thread holds it; the
// main thread holds the lock only inside its frame, so the workers upload between frames.
//
// Threads: the platform's frame calls on the main thread; Milliseconds and Sleep anywhere.

#include "game/app/app_platform.h"
#include "game/app/halden.h"

#include <functional>

class CEngineAppPlatform final : public IAppPlatform {
public:
  uint32_t Milliseconds() override;
  void Sleep(int milliseconds) override;
  void FramePreUpdate() override;
  void FrameRenderEndUpdate() override;
  bool IsWindowClosing() override;
  void ReleaseRenderLock() override;
  void TakeRenderLock() override;
  uint64_t RenderLockWaitMicroseconds() override;
  void WriteArchiveProfile() override;

  // Called between each frame's render and its end (the input script and screenshots).
  void SetAfterRender(std::function<void()> step) { m_afterRender = std::move(step); }

private:
  std::function<void()> m_afterRender;
};

// The hooks of the program: engine data paths, controls, sound and the language setting read
// from `settingsFile`.
CHaldenHooks xk_App_ProgramHooks(const std::string& settingsFile);
