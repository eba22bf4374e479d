/*
 * Plugs the renderer into the engine's start-up, frame and shut-down hooks through small functions
 * that return a status code. Start-up chooses a GPU adapter and opens the display on it, and
 * shut-down takes these apart in reverse. In between, the frame hooks begin the scene, draw the
 * worlds, return to the back buffer for overlays and present. The back buffer can also be read out
 * as pixels or saved as an image.
 */
#include "engine/render/render_hooks.h"

#include <cstdlib>
#include <cstring>

#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/debug_prims.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/render_tasks.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport.h"
#include "engine/startup/engine_hooks.h"
#include "engine/startup/engine_settings.h"
#include "engine/startup/startup.h"
#include "platform/os/os.h"

namespace XK {
namespace {

// Only the exact value "null" skips OpenGL; any other value, or none, tries it first. A missing OS
// layer counts as having no display, so it asks for headless OpenGL.
std::unique_ptr<IGpuSystem> CreateSystem() {
  int result = 0;
  const char* choice = std::getenv("TOLMARAN_GPU");
  if (!(choice && !std::strcmp(choice, "null"))) {
    IOs* os = xk_Engine_Os();
    const GpuPresentation presentation = os && os->HasDisplay() ? GpuPresentation::Window : GpuPresentation::Headless;
    if (auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, presentation, &result)) return system;
    xk_Log_Printf("RENDER: [start-up] no OpenGL device (%d); drawing nothing", result);
  }
  return xk_Gpu_CreateSystem(GpuBackend::Null, GpuPresentation::Headless, &result);
}

int StartDisplay(const EngineSettings* settings) {
  xk_Render_SetSystem(CreateSystem());
  xk_Render_InstallSceneServices(true);
  // Each side falls back by itself: a width of 1024 with a height of 0 gives 1024 by 480.
  const int32_t width = settings && settings->displayWidth > 0 ? settings->displayWidth : 640;
  const int32_t height = settings && settings->displayHeight > 0 ? settings->displayHeight : 480;
  const uint32_t flags = settings ? settings->displayFlags : 0;
  const int code = xk_Display_Initialise(0, width, height, width, height, 0.0f, flags, 0, nullptr);
  if (code) xk_Log_Printf("RENDER: [start-up] display start failed with %d", code);
  return code;
}

int ReleaseDisplay(const EngineSettings*) {
  xk_Render_InstallSceneServices(false);
  xk_DebugPrims_Release();
  xk_Display_Release();
  // Comes last because the display and the debug primitives are released while the adapter still
  // exists; it also drops a device that is still held.
  xk_Render_ReleaseSystem();
  return 0;
}

int ClearViewports(const EngineSettings*) {
  xk_Viewport_ClearList();
  return 0;
}

int HookBeginScene(const EngineSettings*) {
  xk_Render_BeginScene();
  xk_DepthSort_BeginFrame();
  const xkDisplay& d = xk_Display();
  // A display without a size yet gets no utility constants.
  if (d.renderWidth > 0 && d.renderHeight > 0) xk_SetUtilityShaderConstants();
  return 0;
}

int HookRenderWorlds(const EngineSettings*) {
  xk_Frame_RenderWorlds();
  return 0;
}

// Back to the back buffer and its depth surface for the overlays.
int HookRenderOverlays(const EngineSettings*) {
  if (!xk_Render_Device()) return 0;
  xk_SetRenderTargets({}, {});
  const xkDisplay& d = xk_Display();
  // The viewport is set to the full render size, so overlays don't inherit a smaller one left by
  // earlier drawing.
  xk_SetViewportRect(0, 0, d.renderWidth, d.renderHeight);
  return 0;
}

int HookPresent(const EngineSettings*) {
  xk_Display_Present();
  return 0;
}

}  // namespace

void xk_Render_InstallEngineHooks() {
  using enum EngineHook;
  xk_Engine_SetHook(ViewportList, ClearViewports);
  // The comma discards the initialiser's result, so this hook reports success.
  xk_Engine_SetHook(DepthSorter, [](const EngineSettings*) { return xk_DepthSort_Init(), 0; });
  xk_Engine_SetHook(DeviceObject, StartDisplay);
  xk_Engine_SetHook(DisplayRelease, ReleaseDisplay);
  xk_Engine_SetHook(DepthSorterShutdown, [](const EngineSettings*) { return xk_DepthSort_Shutdown(), 0; });
  xk_Engine_SetHook(BeginScene, HookBeginScene);
  xk_Engine_SetHook(RenderWorlds, HookRenderWorlds);
  xk_Engine_SetHook(RenderOverlays, HookRenderOverlays);
  xk_Engine_SetHook(Present, HookPresent);
}

bool xk_Render_ReadBackBuffer(std::vector<uint8_t>* argb, uint32_t* width, uint32_t* height) {
  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  return device && device->ReadRenderTarget(argb, width, height) == kGpuOk;
}

int xk_Render_WriteScreenshot(const std::string& path) {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  if (!xk_Render_ReadBackBuffer(&pixels, &width, &height)) return ERR_UNKNOWN;
  // Any failed write gives ERR_FILE_NOT_FOUND, while a failed read gives ERR_UNKNOWN. The render
  // lock is already free here, so encoding doesn't hold up other threads.
  return xk_Gpu_WritePng(path, pixels.data(), width, height) == kGpuOk ? 0 : ERR_FILE_NOT_FOUND;
}

}  // namespace XK
