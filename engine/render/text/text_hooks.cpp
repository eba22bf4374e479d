// The 2D drawing and text hooks, chained after the renderer's.
#include "engine/render/text/text_hooks.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/render/draw2d/blend_presets.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/quad_block_array.h"
#include "engine/render/render_device.h"
#include "engine/render/text/font.h"
#include "engine/scene/lump.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

EngineHookFn g_displayStart = nullptr;
EngineHookFn g_overlays = nullptr;

int HookStartDisplay(const EngineSettings* settings) {
  const int code = g_displayStart ? g_displayStart(settings) : 0;
  if (xk_Render_Device()) {
    RenderLockScope lock;
    xk_Device_ReadCaps();
  }
  xk_Font_InitialiseSystem();
  return code;
}

int HookOverlays(const EngineSettings* settings) {
  const int code = g_overlays ? g_overlays(settings) : 0;
  if (xk_Render_Device()) {
    RenderLockScope lock;
    xk_DrawList_Execute();
  }
  return code;
}

}  // namespace

void xk_Text_InstallEngineHooks() {
  using enum EngineHook;
  if (xk_Engine_GetHook(DeviceObject) != HookStartDisplay) g_displayStart = xk_Engine_GetHook(DeviceObject);
  if (xk_Engine_GetHook(RenderOverlays) != HookOverlays) g_overlays = xk_Engine_GetHook(RenderOverlays);
  xk_Engine_SetHook(DeviceObject, HookStartDisplay);
  xk_Engine_SetHook(RenderOverlays, HookOverlays);
  xk_Engine_SetHook(DrawListPoolFree, [](const EngineSettings*) { return xk_DrawList_FreePool(), 0; });
  xk_Engine_SetHook(InstanceGrids, [](const EngineSettings*) { return xk_InstanceGrids_Build(), 0; });
  xk_Engine_SetHook(InstanceGridsFree, [](const EngineSettings*) { return xk_InstanceGrids_Free(), 0; });
  xk_LumpType_RegisterClone(XK_LUMP_TYPE_QUADBLOCKARRAY, xk_QuadBlockArray_Clone);
}

}  // namespace XK
