/*
 * Keeps a single timed colour fade and turns it into one full-screen multiplying quad. The fade
 * record is shared between threads behind a mutex that cannot be taken twice by one thread, so
 * code that already holds it uses the unlocked amount helper and not the public one. In a frame
 * the draw-list hook advances the fade, queues the quad and only then calls the hook it replaced,
 * so the quad is in the list before that hook runs.
 */
#include "engine/render/draw2d/screen_fade.h"

#include "engine/foundation/time/clock.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/display.h"
#include "engine/startup/engine_hooks.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace XK {
namespace {

// The blend preset that multiplies the frame by the quad's colour.
constexpr int32_t kModulateBlend = 2;
constexpr uint32_t kNoChange = 0xFFFFFFFFu;

struct Fade {
  uint32_t colour = kNoChange;
  float in = 0.0f, hold = 0.0f, out = 0.0f;
  float elapsed = 0.0f;
  bool running = false;
};

std::mutex g_lock;
Fade g_fade;
EngineHookFn g_drawList = nullptr;

float Duration(float seconds) { return std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f; }

// The caller holds g_lock. Each phase is peeled off the elapsed time in turn; a phase of length 0
// fails its strict comparison, so nothing is divided by zero. With times 1, 2 and 4 and 5 seconds
// elapsed, t is 2 in the last phase and the amount is 1 - 2 / 4 = 0.5.
float AmountLocked() {
  const Fade& f = g_fade;
  if (!f.running) return 0.0f;
  float t = f.elapsed;
  if (t < f.in) return t / f.in;
  t -= f.in;
  if (t < f.hold) return 1.0f;
  t -= f.hold;
  return t < f.out ? 1.0f - t / f.out : 0.0f;
}

int HookDrawList(const EngineSettings* settings) {
  xk_Fade_Advance(float(xk_Time_FrameMs()) / 1000.0f);
  xk_Fade_Queue();
  return g_drawList ? g_drawList(settings) : 0;
}

}  // namespace

void xk_Fade_Set(uint32_t colour, float inSeconds, float holdSeconds, float outSeconds) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_fade = {colour, Duration(inSeconds), Duration(holdSeconds), Duration(outSeconds), 0.0f, true};
}

void xk_Fade_Advance(float seconds) {
  std::lock_guard<std::mutex> lock(g_lock);
  Fade& f = g_fade;
  // The negated comparison also turns away a not-a-number step, which would otherwise stay in
  // elapsed.
  if (!f.running || !(seconds > 0.0f)) return;
  f.elapsed += seconds;
  if (f.elapsed >= f.in + f.hold + f.out) f.running = false;
}

float xk_Fade_Amount() {
  std::lock_guard<std::mutex> lock(g_lock);
  return AmountLocked();
}

uint32_t xk_Fade_Multiplier() {
  std::lock_guard<std::mutex> lock(g_lock);
  // Alpha 0x80 at full amount weighs 128 / 255, so a black channel lands on 255 - 128 = 127. With
  // no fade running the weight is 0 and the result equals kNoChange.
  const float weight = AmountLocked() * float(g_fade.colour >> 24) / 255.0f;
  uint32_t multiplier = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const float channel = float((g_fade.colour >> shift) & 0xFF);
    const float value = 255.0f + (channel - 255.0f) * weight;
    multiplier |= uint32_t(std::lround(std::clamp(value, 0.0f, 255.0f))) << shift;
  }
  return multiplier;
}

void xk_Fade_Queue() {
  const uint32_t multiplier = xk_Fade_Multiplier();
  if (multiplier == kNoChange) return;
  // Drawn over the whole screen whatever the callers left as the 2D viewport and transform.
  DrawCommand* command = xk_DrawList_AllocCommand();
  if (!command) return;
  command->kind = XK_DRAW_QUAD;
  command->blendMode = kModulateBlend;
  command->viewport = nullptr;
  const float width = float(xk_Display().renderWidth), height = float(xk_Display().renderHeight);
  DrawQuadData& quad = command->data.quad;
  const float xs[4] = {-0.5f, width - 0.5f, width - 0.5f, -0.5f};
  const float ys[4] = {-0.5f, -0.5f, height - 0.5f, height - 0.5f};
  for (int corner = 0; corner < 4; ++corner) {
    quad.x[corner] = xs[corner];
    quad.y[corner] = ys[corner];
    quad.colour[corner] = multiplier;
  }
}

void xk_Fade_Release() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_fade = Fade{};
}

void xk_Fade_InstallEngineHooks() {
  using enum EngineHook;
  // A second install must not save this hook as its own predecessor, or HookDrawList would call
  // itself without end.
  if (xk_Engine_GetHook(DrawList) != HookDrawList) g_drawList = xk_Engine_GetHook(DrawList);
  xk_Engine_SetHook(DrawList, HookDrawList);
  xk_Engine_SetHook(ScreenFadeRelease, [](const EngineSettings*) { return xk_Fade_Release(), 0; });
}

}  // namespace XK
