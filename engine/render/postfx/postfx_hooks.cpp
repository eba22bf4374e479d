// The post-processing hooks, chained after the renderer's display start and before its release.
#include "engine/render/postfx/postfx_hooks.h"

#include <memory>

#include "engine/console/console_view.h"
#include "engine/render/glow_setup.h"
#include "engine/render/postfx/console_render_control.h"
#include "engine/render/postfx/glow_pass.h"
#include "engine/render/postfx/post_process.h"
#include "engine/render/render_device.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

// Ties the post-processing manager's life to the display and runs the effects each frame.
// Installing saves the display hooks already present; the start hook calls the saved one first,
// because the manager is made only once a device exists, and the release hook calls it last.
EngineHookFn g_displayStart = nullptr;
EngineHookFn g_displayRelease = nullptr;
std::unique_ptr<PostProcessManager> g_manager;

int HookStartDisplay(const EngineSettings* settings) {
  const int code = g_displayStart ? g_displayStart(settings) : 0;
  // A repeated start keeps the manager that is already there.
  if (xk_Render_Device() && !g_manager) {
    g_manager = std::make_unique<PostProcessManager>();
    xk_PostFX_Create(g_manager.get());
    xk_Console_SetRenderControl(xk_ConsoleRenderControl());
  }
  return code;
}

int HookReleaseDisplay(const EngineSettings* settings) {
  // A control installed by someone else is left in place.
  if (xk_Console_GetRenderControl() == xk_ConsoleRenderControl()) xk_Console_SetRenderControl(nullptr);
  // The manager releases its device resources before the chained hook runs.
  g_manager.reset();
  return g_displayRelease ? g_displayRelease(settings) : 0;
}

// Render lock held by the frame's overlay pass.
int HookPostProcess(const EngineSettings*) {
  if (!xk_Render_Device()) return 0;
  xk_PostFX_Render(DebugModes::Get());
  // The glow follows the chain, so it is added over the chain's result.
  if (xk_Glow_Quad(0)) xk_Glow_RenderIfEnabled();
  return 0;
}

}  // namespace

void xk_PostFX_InstallEngineHooks() {
  using enum EngineHook;
  // On a second install the current hook is our own; saving it would make HookStartDisplay call
  // itself without end.
  if (xk_Engine_GetHook(DeviceObject) != HookStartDisplay) g_displayStart = xk_Engine_GetHook(DeviceObject);
  if (xk_Engine_GetHook(DisplayRelease) != HookReleaseDisplay) g_displayRelease = xk_Engine_GetHook(DisplayRelease);
  xk_Engine_SetHook(DeviceObject, HookStartDisplay);
  xk_Engine_SetHook(DisplayRelease, HookReleaseDisplay);
  xk_Engine_SetHook(PostProcess, HookPostProcess);
}

}  // namespace XK
