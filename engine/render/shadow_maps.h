#pragma once
// Shadow maps: the images a shadow-casting light draws its casters into (a depth texture when the
// device samples depth textures, else a float colour target holding the depth), the per-frame
// light matrices and the render task that draws a map on the in-order task list under the render
// lock, with the caster programs it draws with. A map whose casters and receivers are both gone is
// cleared once and then left alone until something is drawn into it again.
//
// Maps are made and released on the main thread; the tasks run in the frame's task list.
#include <cstdint>
#include <vector>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/types.h"

struct xkImage;

namespace XK {

class Light;
class Lump;
class World;
class SceneCaptureBase;
struct CaptureItem;
struct RenderingState;

// The view flag of a shadow-map draw: model items draw their depth with the caster programs.
inline constexpr uint32_t XK_RENDER_VIEW_SHADOW_PASS = 0x1;
// The map's flag word (kept in the image's user value): cleared and empty.
inline constexpr uint32_t XK_SHADOW_MAP_CLEARED_EMPTY = 0x4;

// A map of at least 128 x 128; null when the device refuses. "ShadowDepth" or "ShadowColour".
::xkImage* xk_ShadowMap_Create(uint32_t width, uint32_t height, bool sixteenBit);
void xk_ShadowMap_Release(::xkImage* map);
bool xk_ShadowMap_IsDepth(const ::xkImage* map);
uint32_t& xk_ShadowMap_Flags(::xkImage* map);

// Binds the map (as the depth surface with the depth bias states, or as the colour target), its
// viewport, and clears it; the record ends it.
RenderingState* xk_ShadowMap_BeginRender(::xkImage* map, float depthBias, float slopeBias);
void xk_ShadowMap_EndRender(RenderingState* state);

// What a map needs this frame; drawing casters removes the cleared-and-empty mark so that the
// next empty frame clears the map again.
enum class ShadowSplitWork { Nothing, Clear, Draw };
ShadowSplitWork xk_Shadow_SplitWork(bool empty, uint32_t* mapFlags);

// The caster programs: position by the world-view-projection (c11-c14), depth out.
void xk_ShadowPass_SetPrograms();
void xk_ShadowPass_ReleasePrograms();

// Draws a map: the casters captured one by one with the light's view-projection, their opaque
// items drawn with the caster programs.
class RenderShadowTask final : public Task {
public:
  RenderShadowTask(const std::vector<Lump*>& casters, const std::vector<Lump*>& receivers, ::xkImage* map,
                   Lump* lightLump, World* world, const xkM44& viewProjection, Lump* camera, int split,
                   TaskCompletion* job, uint32_t frameStamp);
  bool Run() override;

private:
  std::vector<Lump*> m_casters, m_receivers;
  ::xkImage* m_map;
  Lump* m_light;
  World* m_world;
  xkM44 m_viewProjection;
  Lump* m_camera;
  int m_split;
  uint32_t m_frameStamp;
};

void xk_DrawShadowCasterItem(const CaptureItem& item, const SceneCaptureBase& capture);

// Per frame for a light with maps: its view-projection and lookup matrices, and the render task
// of its map (the light's world lists of casters and receivers).
void xk_Light_UpdateShadowMaps(Light* light);
// Waits for every pending shadow task of the light (before its maps or matrices change) and
// forgets its job records.
void xk_Light_WaitShadowJobs(Light* light);
void xk_RenderJobs_WaitAll(std::vector<TaskCompletion>& records);

} // namespace XK
