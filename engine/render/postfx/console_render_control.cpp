// The console's render controls over the viewport list, the scene trees, the draw layer, the
// display and the post-processing manager.
#include "engine/render/postfx/console_render_control.h"

#include "engine/console/console_view.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/postfx/post_process.h"
#include "engine/render/render_device.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "platform/gpu/gpu.h"

namespace XK {
namespace {

class RenderControl final : public IConsoleRenderControl {
 public:
  int ViewportCount() override {
    int count = 0;
    for (Viewport* v = xk_Viewport_First(); v; v = v->next) ++count;
    return count;
  }
  bool ViewportHasCamera(int index) override {
    const Viewport* v = xk_Viewport_GetByIndex(index);
    return v && v->camera;
  }
  void GetClipPlanes(int index, float* nearDistance, float* farDistance) override {
    if (const Viewport* v = xk_Viewport_GetByIndex(index)) {
      *nearDistance = v->nearClip;
      *farDistance = v->farClip;
    }
  }
  void SetClipPlanes(int index, float nearDistance, float farDistance) override {
    xk_Viewport_SetClipPlanes(xk_Viewport_GetByIndex(index), nearDistance, farDistance);
  }
  float SetFieldOfView(int index, float degrees) override {
    Viewport* v = xk_Viewport_GetByIndex(index);
    if (!v) return 0.0f;
    xk_Viewport_SetFieldOfView(v, degrees);
    return xk_Viewport_GetFieldOfView(v);
  }
  uint32_t GetAmbient(int index) override {
    const Viewport* v = xk_Viewport_GetByIndex(index);
    return v ? v->ambientColour : 0;
  }
  void SetAmbient(int index, uint32_t argb) override {
    if (Viewport* v = xk_Viewport_GetByIndex(index)) xk_Viewport_SetAmbientColour(v, argb);
  }
  uint32_t GetFogColour(int index) override {
    const Viewport* v = xk_Viewport_GetByIndex(index);
    return v ? v->fogColour : 0;
  }
  void SetFogColour(int index, uint32_t argb) override {
    if (Viewport* v = xk_Viewport_GetByIndex(index)) v->fogColour = argb;
  }
  void SetModelDebugFlags(uint16_t mask) override {
    for (Viewport* v = xk_Viewport_First(); v; v = v->next) {
      if (!v->enabled || !v->camera || !v->scene) continue;
      for (Lump* lump = v->scene; lump; lump = Lump_NextInTree(lump, v->scene)) lump->debugBits = mask;
    }
  }
  // The draw layer skips strips or lists; it has no wireframe, point or alpha-free drawing, so
  // those switches change nothing.
  void SetRenderSwitch(RenderSwitch which, bool on) override {
    if (which == RenderSwitch::NoTriStrip) xk_DrawLayer_Switches().skipStrips = on;
    if (which == RenderSwitch::NoTriList) xk_DrawLayer_Switches().skipLists = on;
  }
  // The adapter's description and the window size; the driver and format keep the caller's
  // "none".
  void DescribeVideo(const char** adapter, const char**, int* width, int* height, const char**) override {
    const xkDisplay& display = xk_Display();
    if (IGpuSystem* system = xk_Render_System()) {
      system->GetAdapterIdentifier(uint32_t(display.adapter), &m_adapter);
      *adapter = m_adapter.description;
    }
    *width = display.windowWidth;
    *height = display.windowHeight;
  }
  bool IsPostProcessingEnabled() override {
    const PostProcessManager* manager = DebugModes::Get();
    return manager && manager->enabled;
  }
  // Turning it off keeps the targets and the quad for the next time.
  void EnablePostProcessing(bool enabled) override {
    if (PostProcessManager* manager = DebugModes::Get()) xk_PostFX_Enable(manager, enabled, false);
  }
  // No action-replay timing panel is drawn.
  void ShowReplayDiagnostics(bool) override {}

 private:
  GpuAdapterIdentifier m_adapter{};
};

}  // namespace

IConsoleRenderControl* xk_ConsoleRenderControl() {
  static RenderControl control;
  return &control;
}

}  // namespace XK
