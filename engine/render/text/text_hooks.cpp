// The 2D drawing and text hooks: the font system after the renderer's display start, the frame's
// 2D draw list.
#include "engine/render/text/text_hooks.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/render/draw2d/blend_presets.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/quad_block_array.h"
#include "engine/render/render_device.h"
#include "engine/render/text/font.h"
#include "engine/scene/lump.h"
#include "engine/startup/engine_hooks.h"

namespace XK {
namespace {

// Adds the 2D and text work to the engine's hooks. The display-start hook wraps the one installed
// before it, kept in this pointer, while the other steps are set outright.
EngineHookFn g_displayStart = nullptr;

int HookStartDisplay(const EngineSettings* settings) {
  // The earlier hook runs first because the steps below look for the render device. Its code is
  // returned, but a failure does not skip the font start.
  const int code = g_displayStart ? g_displayStart(settings) : 0;
  if (xk_Render_Device()) {
    RenderLockScope lock;
    xk_Device_ReadCaps();
  }
  xk_Font_InitialiseSystem();
  xk_Draw2D_FollowWindow();
  return code;
}

int HookDrawList(const EngineSettings*) {
  if (xk_Render_Device()) {
    RenderLockScope lock;
    xk_DrawList_ExecuteOnce();
  }
  return 0;
}

}  // namespace

void xk_Text_InstallEngineHooks() {
  using enum EngineHook;
  // Without this test a second install would save HookStartDisplay as its own predecessor, and the
  // start would recurse without end.
  if (xk_Engine_GetHook(DeviceObject) != HookStartDisplay) g_displayStart = xk_Engine_GetHook(DeviceObject);
  xk_Engine_SetHook(DeviceObject, HookStartDisplay);
  xk_Engine_SetHook(DrawList, HookDrawList);
  xk_Engine_SetHook(DrawListPoolFree, [](const EngineSettings*) { return xk_DrawList_FreePool(), 0; });
  xk_Engine_SetHook(InstanceGrids, [](const EngineSettings*) { return xk_InstanceGrids_Build(), 0; });
  xk_Engine_SetHook(InstanceGridsFree, [](const EngineSettings*) { return xk_InstanceGrids_Free(), 0; });
  xk_LumpType_RegisterClone(XK_LUMP_TYPE_QUADBLOCKARRAY, xk_QuadBlockArray_Clone);
}

}  // namespace XK
