#pragma once
// Shadow maps: the images a shadow-casting light draws its casters into (a depth texture when the
// device samples depth textures, else a float colour target holding the depth), their binding as
// the target of a shadow draw, and the caster programs the casters draw with. A map whose casters
// and receivers are both gone is cleared once and then left alone until something is drawn into
// it again. The tasks that draw them are in shadow_tasks.h.
//
// Maps are made and released on the main thread; they are drawn under the render lock.
#include <cstdint>
#include <unordered_map>

struct xkImage;

namespace XK {

struct RenderingState;

// The view flag of a shadow-map draw: model items draw their depth with the caster programs.
inline constexpr uint32_t XK_RENDER_VIEW_SHADOW_PASS = 0x1;
// The map's flag word (kept in the image's user value): cleared and empty.
inline constexpr uint32_t XK_SHADOW_MAP_CLEARED_EMPTY = 0x4;

// A map of at least 128 x 128; null when the device refuses. "ShadowDepth" or "ShadowColour".
// A map keeps what it shows between frames: the shadow tasks draw it again only when what its
// casters and its matrix show changes, and when only a few casters move, they draw those alone
// over a copy of the others kept in a second map (xk_ShadowMap_Keep).
::xkImage* xk_ShadowMap_Create(uint32_t width, uint32_t height, bool sixteenBit);
void xk_ShadowMap_Release(::xkImage* map);
bool xk_ShadowMap_IsDepth(const ::xkImage* map);
uint32_t& xk_ShadowMap_Flags(::xkImage* map);
// What a map keeps between frames: the stamp of what it shows (xk_Shadow_ContentStamp of its last
// draw, 0 for a new or cleared map, which no draw matches), the casters at rest drawn into a
// second map of the same size and format (`still`, made on first need, with the stamp of what it
// shows), and for each caster item the stamp it had last and the frames it has kept it. Released
// with the map.
struct ShadowCasterTrack {
  uint64_t stamp = 0;
  uint32_t restFrames = 0;
  uint32_t seenFrame = 0;
};
struct ShadowMapKeep {
  uint64_t shown = 0;
  uint64_t view = 0;  // the view stamp of the last frame
  uint64_t stillShown = 0;
  ::xkImage* still = nullptr;
  uint32_t frame = 0;
  std::unordered_map<uint64_t, ShadowCasterTrack> casters;
};
ShadowMapKeep& xk_ShadowMap_Keep(const ::xkImage* map);
// Copies one map whole into another of the same size and format; false when the device cannot.
bool xk_ShadowMap_Copy(const ::xkImage* from, ::xkImage* to);

// Binds the map (as the depth surface with the depth bias states, or as the colour target), its
// viewport, and clears it unless told not to; the record ends it.
RenderingState* xk_ShadowMap_BeginRender(::xkImage* map, float depthBias, float slopeBias, bool clear = true);
void xk_ShadowMap_EndRender(RenderingState* state);

// What a map needs this frame; drawing casters removes the cleared-and-empty mark so that the
// next empty frame clears the map again.
enum class ShadowSplitWork { Nothing, Clear, Draw };
ShadowSplitWork xk_Shadow_SplitWork(bool empty, uint32_t* mapFlags);

// The caster programs: position by the world-view-projection (c11-c14), depth out; skinned by the
// bone palette for vertices of 1 to 4 bone influences.
void xk_ShadowPass_SetPrograms(uint32_t influences);
void xk_ShadowPass_ReleasePrograms();

} // namespace XK
