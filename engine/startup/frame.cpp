#include "engine/startup/frame.h"

#include "engine/foundation/system/engine_timer.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/foundation/time/stats.h"
#include "engine/foundation/time/timers.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

constexpr int kRateFrames = 10;
// The pause that gives the task workers, the loader and the other threads the processor.
constexpr uint64_t kFrameYieldMicroseconds = 1000;

uint32_t g_frameCounter = 0;
uint32_t g_rateFrames = 0;
int64_t g_rateStartUs = 0;
float g_measuredRate = 0.0f;
float g_frameTime = 0.0f;

// Runs a frame hook when installed; tells whether it was.
bool Call(EngineHook hook) {
  EngineHookFn fn = xk_Engine_GetHook(hook);
  if (fn) {
    fn(nullptr);
  }
  return fn != nullptr;
}

void TakeFrameTime() {
  g_frameTime = xk_Time_FrameSeconds();
}

} // namespace

void xk_Frame_PreUpdate() {
  xk_Timer_ProcessLate();
  Call(EngineHook::AnimationsUpdate);
  TakeFrameTime();
  Call(EngineHook::PreUpdateLinks);
}

int xk_Frame_Render() {
  if (!xk_Window_IsRenderEnabled()) {
    // Nothing is drawn (a full-screen window without the focus), but the game plays on: its
    // sound still needs its per-frame update, or the mute the game sets while the window is
    // inactive never reaches the playing voices and the loops go on sounding.
    Call(EngineHook::SoundUpdate);
    return 0;
  }
  Call(EngineHook::ParticlesUpdate);
  {
    RenderLockScope lock;
    Call(EngineHook::BeginScene);
  }
  Call(EngineHook::RenderWorlds);
  xk_Frame_RenderOverlays();
  return 1;
}

void xk_Frame_RenderOverlays() {
  RenderLockScope lock;
  Call(EngineHook::RenderOverlays);
  Call(EngineHook::PostProcess);
  Call(EngineHook::DrawList);
  xk_Stats_Draw();
  Call(EngineHook::SoundUpdate);
}

void xk_Frame_End() {
  xk_Time_EndFrame();
  xk_Frame_MeasureRate();
  // Without a display the window still needs its events pumped, as the present would.
  if (!Call(EngineHook::Present)) {
    xk_Window_PumpMessages();
  }
  if (xk_Window_TakeDeviceChange()) {
    Call(EngineHook::InputReenumerate);
  }
  Call(EngineHook::InputPoll);
}

void xk_Frame_Update() {
  ++g_frameCounter;
  xk_Timer_Sleep(kFrameYieldMicroseconds);
  // The replay step advances the clocks; until the dynamics layer installs it, the
  // clocks advance here.
  if (!Call(EngineHook::ReplayUpdate)) {
    xk_Time_Update();
  }
  Call(EngineHook::UpdateLinks);
  xk_Frame_Tick();
}

void xk_Frame_Tick() {
  Call(EngineHook::QuadBatchReset);
  xk_Timer_ProcessEarly();
  Call(EngineHook::TickLinks);
  TakeFrameTime();
}

void xk_Frame_MeasureRate() {
  if (++g_rateFrames < kRateFrames) {
    return;
  }
  int64_t now = xk_Timer_Microseconds();
  if (now > g_rateStartUs) {
    g_measuredRate = static_cast<float>(kRateFrames * 1e6 / static_cast<double>(now - g_rateStartUs));
  }
  g_rateStartUs = now;
  g_rateFrames = 0;
}

void xk_Frame_ResetGlobals() {
  g_frameCounter = 0;
  g_rateFrames = 0;
  g_rateStartUs = 0;
  g_measuredRate = 0.0f;
  g_frameTime = 0.0f;
}

uint32_t xk_Frame_Counter() {
  return g_frameCounter;
}

float xk_Frame_MeasuredRate() {
  return g_measuredRate;
}

float xk_Frame_TimeSeconds() {
  return g_frameTime;
}

} // namespace XK
