// The renderer's answers to the scene's service calls: the frame light list, the blend states of
// lights, their flare keys and their shadow maps.
#include "engine/render/debug_prims.h"
#include "engine/render/frame_lights.h"
#include "engine/render/scene_view.h"
#include "engine/render/shadow_maps.h"
#include "engine/render/shadow_tasks.h"
#include "engine/render/state_objects.h"
#include "engine/scene/light.h"
#include "engine/scene/polyline.h"
#include "engine/scene/render_services.h"

namespace XK {
namespace {

class SceneRenderer final : public ISceneRenderer {
 public:
  void ResetFrameLights() override { xk_Lights_Reset(); }
  void AddLight(const xkM34& matrix, Lump* lump) override { xk_Lights_Add(matrix, lump); }
  // Lights add to what is drawn: one-to-one, or weighted by the blend colour.
  void* GetLightBlendState(uint32_t, bool useBlendColour) override {
    const uint32_t source = useBlendColour ? 14 : 2;  // blend factor, or one
    const xkBlendDesc desc{source, 2, 1, source, 2, -1, 0};
    return const_cast<xkBlendState*>(xk_BlendState_Get(desc));
  }
  void PrepareFlare(FlareRecord* record) override { xk_Light_RandomiseKeys(record); }
  xkImage* CreateShadowMap(Light* light, uint32_t width, uint32_t height) override {
    return reinterpret_cast<xkImage*>(xk_ShadowMap_Create(width, height, light->shadowFlags & XK_SHADOW_16BIT));
  }
  void ReleaseShadowMap(xkImage* map) override { xk_ShadowMap_Release(reinterpret_cast<::xkImage*>(map)); }
  void WaitForLightJobs(Light* light) override { xk_Light_WaitShadowJobs(light); }
  void UpdateShadows(Light* light) override { xk_Light_UpdateShadowMaps(light); }
};

SceneRenderer g_renderer;

// Captured polylines go to the capture's polyline list.
void AddPolyline(SceneCaptureState* capture, Lump* lump, uint32_t clip) {
  xk_SceneCapture_Add(capture, kCapturePolylines, {lump, nullptr, nullptr, nullptr, clip});
}

}  // namespace


void xk_Render_InstallSceneServices(bool install) {
  xk_Scene_SetRenderer(install ? &g_renderer : nullptr);
  xk_PolyLine_SetCaptureSink(install ? AddPolyline : nullptr);
}

}  // namespace XK
