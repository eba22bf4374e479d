/*
 * Brings a body's face cache up to date for collision. A body flagged XK_PHYS_LEVEL passes its
 * hierarchy box under the identity matrix; other bodies pass their collision box, working pose,
 * dynamics matrix and a lead taken from their velocity. While the update runs, g_refreshing names
 * the body, so a nested call for that same body returns 0 at once.
 */
#include <cstring>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kVelocityLead = 0.12f;  // seconds of motion a cache is gathered ahead for
constexpr float kBoxGrowth = 0.015f;
const xkDynObject* g_refreshing = nullptr;  // the body whose cache is being gathered

xkBox CollisionBox(const xkDynObject& body) {
  static constexpr float kZero[6] = {};
  // The comparison is bytewise: only six plain zeros count as no box set on the body, and then the
  // shape's bounds are used, grown on every side.
  if (std::memcmp(body.boundingBox, kZero, sizeof kZero) != 0) {
    const float* b = body.boundingBox;
    return {{b[0], b[1], b[2]}, {b[3], b[4], b[5]}};
  }
  const xkBox& s = body.shape->bounds;
  return {{s.min.x - kBoxGrowth, s.min.y - kBoxGrowth, s.min.z - kBoxGrowth},
          {s.max.x + kBoxGrowth, s.max.y + kBoxGrowth, s.max.z + kBoxGrowth}};
}

}  // namespace

int xk_PhysCore_RefreshFaceCache(xkDynObject* body) {
  xkDynFaceCache* cache = body->faceCache;
  if (!cache || !body->shape || g_refreshing == body) return 0;
  g_refreshing = body;
  int result;
  if (body->physicsFlags & XK_PHYS_LEVEL) {
    result = xk_DynFaceCache_Update(cache, body->step.hierarchyBox, *xk_M34_GetIdentity(), nullptr, nullptr, body->lump);
  } else {
    xkV3 lead;
    // At 10 units per second the lead is 1.2 units.
    xk_V3_ScaleInto(&lead, body->linearVelocity, kVelocityLead);
    result = xk_DynFaceCache_Update(cache, CollisionBox(*body), body->step.workingMatrix, &body->dynamicsMatrix, &lead,
                                    body->lump);
  }
  if (result == DYNFACE_LIST_FULL && cache->list->limitOrStep != 0) body->physicsFlags |= XK_PHYS_PARAM0;
  g_refreshing = nullptr;
  return result;
}

const xkDynObject* xk_PhysCore_RefreshingBody() { return g_refreshing; }

}  // namespace XK
