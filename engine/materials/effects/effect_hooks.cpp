/*
 * Ties the effect system to engine start-up and shut-down by wrapping the display's start and
 * release hooks. On start the earlier hook runs first, then GPU programs, the shared parameters
 * and the clock's publisher are set up; on release GPU programs go before the earlier hook runs.
 */
#include "engine/materials/effects/effect_hooks.h"

#include "engine/foundation/time/clock.h"
#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/effect_shared.h"
#include "engine/materials/gpu_program/gpu_program.h"
#include "engine/render/display.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

EngineHookFn g_displayStart = nullptr;
EngineHookFn g_displayRelease = nullptr;

// The effect folder: effect files and their library sit together in the data.
constexpr char kEffectFolder[] = "Effects";

int HookStartDisplay(const EngineSettings* settings) {
  const int code = g_displayStart ? g_displayStart(settings) : 0;
  xk_GPUProgram_Startup();
  xk_Effect_SetFolder(kEffectFolder);
  if (xk_Effect_CreateShared()) {
    const xkDisplay& d = xk_Display();
    xk_Effect_SetScreenWidth(float(d.renderWidth));
    xk_Effect_SetScreenHeight(float(d.renderHeight));
  }
  // The clock passes its step and total time through this function to the shared effect values.
  xk_Time_SetShaderPublisher([](float delta, float overall) {
    xk_Effect_SetFrameStep(delta);
    xk_Effect_SetOverallTime(overall);
  });
  return code;
}

int HookReleaseDisplay(const EngineSettings* settings) {
  xk_GPUProgram_Shutdown();
  return g_displayRelease ? g_displayRelease(settings) : 0;
}

}  // namespace

void xk_Effects_InstallEngineHooks() {
  using enum EngineHook;
  // Saving our own hook on a second install would make it call itself without end.
  if (xk_Engine_GetHook(DeviceObject) != HookStartDisplay) g_displayStart = xk_Engine_GetHook(DeviceObject);
  if (xk_Engine_GetHook(DisplayRelease) != HookReleaseDisplay) g_displayRelease = xk_Engine_GetHook(DisplayRelease);
  xk_Engine_SetHook(DeviceObject, HookStartDisplay);
  xk_Engine_SetHook(DisplayRelease, HookReleaseDisplay);
  xk_Engine_SetHook(EffectMaterialsRelease, [](const EngineSettings*) {
    // The clock is detached first, so it publishes nothing more once the materials are being
    // released.
    xk_Time_SetShaderPublisher(nullptr);
    xk_EffectMaterials_ReleaseAll();
    return 0;
  });
  xk_Engine_SetHook(SharedEffectParametersRelease, [](const EngineSettings*) {
    xk_Effect_ReleaseShared();
    return 0;
  });
}

}  // namespace XK
