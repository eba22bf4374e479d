#pragma once
// Ray picking over a lump subtree: the nearest point where a ray or segment meets the triangles of
// the subtree's models, their boxes (bounds-group lumps) or the collision geometry its lumps carry.
//
// Picking keeps process-wide state (the face number and (u, v) of the last accepted triangle hit
// and the per-face callback): one pick at a time, on one thread. A pick that starts while another
// is running (from another thread, or from inside the callback) fails an assert and, when the
// assert handler returns, finds nothing.
#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;

// Filter flag bits.
inline constexpr uint32_t XK_PICK_FILTER_GROUP = 0x01;        // only lumps whose pick group matches
inline constexpr uint32_t XK_PICK_FILTER_MATERIAL = 0x02;     // only faces whose substance matches
inline constexpr uint32_t XK_PICK_FILTER_SIDEDNESS = 0x04;    // sidedness from the next bit, not the material
inline constexpr uint32_t XK_PICK_FILTER_TWO_SIDED = 0x08;
inline constexpr uint32_t XK_PICK_FILTER_BOUNDS_GROUP = 0x10; // matching lumps are tested by their box only
inline constexpr uint32_t XK_PICK_FILTER_FIRST_HIT = 0x20;    // a lump's first accepted hit ends its test
inline constexpr uint32_t XK_PICK_FILTER_COLLISION = 0x40;    // passed on to the collision geometry test

struct LumpPickFilter {
  uint32_t flags;
  uint32_t materialMask, materialValue;        // against the face material's surface type
  uint32_t groupMask, groupValue;              // against the lump's pick group
  uint32_t boundsGroupMask, boundsGroupValue;  // against the lump's pick group
};

// Asked for every triangle hit that passed the geometric and material tests: the hit point (in the
// lump's space), the face and its interpolated first texture coordinate. False vetoes the hit.
using LumpPickCallback = bool (*)(const xkV3& point, int face, const xkV2& uv);
void xk_LumpPick_SetCallback(LumpPickCallback callback);

// Tests a lump's collision geometry with the ray in the lump's space. On a hit nearer than *best it
// sets *best, the hit lump and face and the (u, v) of the hit and returns true. Installed by the
// layer that owns collision geometry; without it such lumps are never hit.
using LumpCollisionPick = bool (*)(void* collision, const xkRay& ray, const LumpPickFilter* filter, float* best,
                                   Lump** hitLump, int* face, float uv[2]);
void xk_LumpPick_SetCollisionHook(LumpCollisionPick hook);

// The face number and (u, v) (weights of the second and third corners) of the last accepted hit.
int xk_LumpPick_GetFace();
xkV2 xk_LumpPick_GetUV();

// The triangle test: corners in face order, the ray, whether back faces count, the best parameter
// so far. True with *t and (u, v) when the ray meets the front (or, two-sided, either) face at
// 0 <= t < best.
bool xk_Pick_RayTriangle(const xkV3 corners[3], const xkRay& ray, bool twoSided, float best, float* t, float* u,
                         float* v);

// The nearest hit in the subtree (see the header note). ray.unbounded picks along an infinite ray,
// else along the segment start .. start + delta, where a hit at the very end counts. Every output
// may be null. On a hit: t, the lump, the face, the point in the root's space, the matrices from the
// hit lump's space to the root's and back, and the face's first texture coordinate at the hit.
// Without a hit false, with lump null, face 0 and point (0, 0, 0).
bool Lump_FindRayIntersection(Lump* root, const xkRay& ray, const LumpPickFilter* filter, float* t, Lump** lump,
                              int* face, xkV3* point, xkM34* hitToRoot, xkM34* rootToHit, xkV2* uv);

} // namespace XK
