// The renderer's answers to the scene's service calls: the frame light list and the blend
// states of lights. Shadow maps and flares belong to later parts of the renderer; until they
// exist a light has no maps and its shadow work is nothing.
#include "engine/render/frame_lights.h"
#include "engine/render/scene_view.h"
#include "engine/render/state_objects.h"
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
  void PrepareFlare(FlareRecord*) override {}
  xkImage* CreateShadowMap(Light*, uint32_t, uint32_t) override { return nullptr; }
  void ReleaseShadowMap(xkImage*) override {}
  void WaitForLightJobs(Light*) override {}
  void UpdateShadows(Light*) override {}
};

SceneRenderer g_renderer;

}  // namespace

void xk_Render_InstallSceneServices(bool install) { xk_Scene_SetRenderer(install ? &g_renderer : nullptr); }

}  // namespace XK
