#pragma once
// What the scene needs of the renderer: one interface the rendering layer implements and installs
// at start-up. Without one (tools, tests, headless runs) each service does nothing: lights have
// no shadow maps or blend states and the world hands its lights to no one.
//
// Called on the main thread, except that the calls of xk_World_RenderLights are made inside the
// render lock.

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {

class Light;
class Lump;
struct FlareRecord;
struct xkImage;

class ISceneRenderer {
public:
  virtual ~ISceneRenderer() = default;
  // Resets the frame's light list (at most four lights per frame).
  virtual void ResetFrameLights() = 0;
  // Adds one light lump with its matrix (xk_Lights_Add).
  virtual void AddLight(const xkM34& matrix, Lump* lump) = 0;
  // The shared blend state object for a light's blend setting.
  virtual void* GetLightBlendState(uint32_t blendColour, bool useBlendColour) = 0;
  // Fills a flare record with its element colours and sizes.
  virtual void PrepareFlare(FlareRecord* record) = 0;
  // A shadow-map image of the light (null when it cannot be made) and its release.
  virtual xkImage* CreateShadowMap(Light* light, uint32_t width, uint32_t height) = 0;
  virtual void ReleaseShadowMap(xkImage* image) = 0;
  // Waits for the light's pending shadow tasks before its maps or matrices change.
  virtual void WaitForLightJobs(Light* light) = 0;
  // The light's per-frame shadow work (matrices, queued tasks).
  virtual void UpdateShadows(Light* light) = 0;
};

// Installs the renderer (null removes it); main thread, before worlds are rendered.
void xk_Scene_SetRenderer(ISceneRenderer* renderer);
ISceneRenderer* xk_Scene_GetRenderer();

} // namespace XK
