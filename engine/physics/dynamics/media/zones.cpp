/*
 * Once per tick, moves each body's zone memberships between the four states and calls the zones'
 * callbacks on the changes. xk_Zone_UpdateAll walks the object trees of the enabled worlds, and
 * each body with memberships and cached faces goes through xk_Zone_Update. That function must
 * first shift the states back, then let every cached face raise them, and only then fire
 * callbacks, because the callbacks compare last tick's state with the finished new one. The
 * memberships are a singly linked list headed by the body's triggerZones, which joining, leaving,
 * testing and querying all share.
 */
#include "engine/physics/dynamics/media/zones.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/core/memory.h"
#include "engine/materials/material.h"
#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dyn_pool.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/substance.h"

namespace XK {

namespace {

xkZoneMembership* First(const xkDynObject* body) { return static_cast<xkZoneMembership*>(body->triggerZones); }

// Positive on the side the normal points to, which the tests here treat as the front of a face;
// negative is behind it.
float SignedDistance(const xkPlane& plane, const xkV3& p) { return xk_V3_Dot(plane.n, p) - plane.d; }

// The body's position is its dynamics matrix's: the tick has just written it to the lump's local
// matrix, while the lump's world matrix is refreshed only when the scene is next drawn and would
// still hold the pose of the frame before.
const xkV3& PositionOf(const xkDynObject& body) { return body.dynamicsMatrix.t; }

// Needs a body with a shape; xk_Zone_Test returns before this call when there is none.
bool FaceMeetsShape(const xkDynObject& body, const xkDynFace& face) {
  for (const xkForm* form = body.shape->forms; form; form = form->next) {
    if (xk_DynFace_IntersectsForm(&body.dynamicsMatrix, *form, face)) return true;
  }
  return false;
}

void UpdateTree(xkDynObject* body) {
  for (; body; body = body->next) {
    // A body without a face list is skipped entirely, so its memberships keep their states and no
    // callback runs.
    if (body->triggerZones && body->faceCache && body->faceCache->list) xk_Zone_Update(body, body->faceCache->list);
    UpdateTree(body->firstChild);
  }
}

}  // namespace

xkZone* xk_Zone_OfFace(const xkDynFace& face) {
  const auto* material = static_cast<const Material*>(face.material);
  if (!material) return nullptr;
  if (material->zone) return material->zone;
  const int32_t substance = xk_Material_GetSubstance(material);
  return substance != 0 ? xk_Substance_Zone(substance) : nullptr;
}

// Writes fraction only for crossing and through. While crossing it falls linearly from 1, with the
// position a full radius behind the plane, to 0, a full radius in front: with radius 2 and
// distance 1 it is 0.5 - 1/4 = 0.25.
int32_t xk_Zone_Test(xkPlane* plane, xkDynObject* body, xkZone* zone, const xkDynFace& face, float* fraction) {
  *plane = face.plane;
  if (!body->shape) return XK_ZONE_NEAR;
  const xkV3& position = PositionOf(*body);
  const float a = SignedDistance(face.plane, position);
  const xkBox& box = body->shape->bounds;
  // The farthest the bounds reach from the body's position on each axis, so the sphere of this
  // radius holds the box in any orientation. Bounds from -1 to 2 on x give 2.
  const xkV3 corner = {std::max(std::fabs(box.min.x), std::fabs(box.max.x)),
                       std::max(std::fabs(box.min.y), std::fabs(box.max.y)),
                       std::max(std::fabs(box.min.z), std::fabs(box.max.z))};
  const float r2 = xk_V3_LengthSquared(corner);
  // The sphere does not touch the plane, so the side of the position settles the state without the
  // costlier tests.
  if (r2 < a * a) {
    if (a > 0.0f) return XK_ZONE_NEAR;
    *fraction = 1.0f;
    return XK_ZONE_THROUGH;
  }
  if (!(zone->flags & XK_ZONE_PLANE_ONLY)) {
    xkPlane local;
    // The plane goes into the body's axes, where the bounds are axis-aligned: the normal is turned
    // back and the position's share is taken off the distance.
    xk_M34_InverseRotateVector(&local.n, face.plane.n, body->dynamicsMatrix);
    local.d = face.plane.d - xk_V3_Dot(face.plane.n, position);
    const bool reaches = xk_Box_CrossesPlane(box, local) && ((zone->flags & XK_ZONE_BOX_ONLY) || FaceMeetsShape(*body, face));
    if (!reaches) {
      if (a > 0.0f) return XK_ZONE_NEAR;
      *fraction = 0.0f;
      return XK_ZONE_THROUGH;
    }
  }
  *fraction = 0.5f - a / (2.0f * std::sqrt(r2));
  return XK_ZONE_CROSSING;
}

void xk_Zone_TestFace(xkDynObject* body, xkZone* zone, const xkDynFace& face) {
  xkZoneMembership* m = xk_Zone_FindMembership(body, zone);
  if (!m) return;
  xkPlane plane;
  float fraction = 0.0f;
  const int32_t state = xk_Zone_Test(&plane, body, zone, face, &fraction);
  // States only rise within one update, so the strongest face wins; among equal ones the first in
  // the list keeps its plane and fraction.
  if (m->currentState >= state) return;
  // Without the direct flag, being behind a face counts only right after a crossing. A membership
  // that was already through is also refused here and gets its state back in
  // xk_Zone_FireCallbacks.
  if (state == XK_ZONE_THROUGH && !(zone->flags & XK_ZONE_THROUGH_DIRECT) && m->previousState != XK_ZONE_CROSSING) return;
  m->currentState = state;
  m->fraction = fraction;
  m->plane = plane;
}

void xk_Zone_ResetStates(xkDynObject* body) {
  for (xkZoneMembership* m = First(body); m; m = m->next) {
    m->previousState = m->currentState;
    // Starting from the lowest state lets a face raise the membership, and leaves it away when no
    // face does.
    m->currentState = XK_ZONE_AWAY;
  }
}

void xk_Zone_Update(xkDynObject* body, const xkDynFaceList* faces) {
  xk_Zone_ResetStates(body);
  for (int i = 0; i < faces->count; ++i) {
    const xkDynFace& face = *xk_DynFaceList_At(faces, i);
    if (xkZone* zone = xk_Zone_OfFace(face)) xk_Zone_TestFace(body, zone, face);
  }
  xk_Zone_FireCallbacks(body);
}

void xk_Zone_FireCallbacks(xkDynObject* body) {
  for (xkZoneMembership* m = First(body); m; m = m->next) {
    const int32_t before = m->previousState;
    // A body that was crossing or through may now find its faces out of the cache or refused.
    // While it is still behind the plane stored last it counts as through: from 3 with no face
    // this tick, the state returns to 3 and no callback runs.
    if (m->currentState <= XK_ZONE_NEAR && before >= XK_ZONE_CROSSING &&
        SignedDistance(m->plane, PositionOf(*body)) < 0.0f) {
      m->currentState = XK_ZONE_THROUGH;
      m->fraction = 1.0f;
    }
    const int32_t now = m->currentState;
    if (now == before) continue;
    xkZone* zone = m->zone;
    if (before == XK_ZONE_AWAY && zone->enter) zone->enter(zone, body->lump);
    // A jump from away to through calls enter, crossing and through in that order, while a return
    // from through to crossing calls crossing and then back.
    if (now >= XK_ZONE_CROSSING && before != XK_ZONE_CROSSING && zone->crossing) zone->crossing(zone, body->lump);
    if (now == XK_ZONE_THROUGH && zone->through) zone->through(zone, body->lump);
    if (before == XK_ZONE_THROUGH && now <= XK_ZONE_CROSSING && zone->back) zone->back(zone, body->lump);
  }
}

xkZoneMembership* xk_Zone_FindMembership(xkDynObject* body, xkZone* zone) {
  for (xkZoneMembership* m = First(body); m; m = m->next) {
    if (m->zone == zone) return m;
  }
  return nullptr;
}

bool xk_Zone_GetState(Lump* lump, xkZone* zone, xkZoneMembership* out) {
  xkDynObject* body = xk_DynObject_Of(lump);
  const xkZoneMembership* m = body ? xk_Zone_FindMembership(body, zone) : nullptr;
  if (!m) return false;
  // The other fields of out are left as the caller had them.
  out->currentState = m->currentState;
  out->fraction = m->fraction;
  out->plane = m->plane;
  return true;
}

void xk_Zone_CallIfAtLeast(Lump* lump, const xkZoneRequest& request) {
  xkZoneMembership state;
  if (xk_Zone_GetState(lump, request.zone, &state) && state.currentState >= request.minimumState) {
    // Receives the minimum that was asked for, not the state reached.
    request.callback(lump, request.minimumState);
  }
}

xkZoneMembership* xk_Zone_Join(xkDynObject* body, xkZone* zone) {
  if (xkZoneMembership* existing = xk_Zone_FindMembership(body, zone)) return existing;
  void* parent = xk_DynPool_RecordBlock(body);
  // Zeroed memory starts both states at away, so the first face near the body brings the enter
  // callback. The block is a child of the body's record block, and xk_Zone_LeaveAll must free it
  // against that same parent.
  auto* m = static_cast<xkZoneMembership*>(xk_Mem_Alloc(sizeof(xkZoneMembership), MEM_ZERO | MEM_PARENT, &parent));
  if (!m) return nullptr;
  m->zone = zone;
  m->next = First(body);
  body->triggerZones = m;
  return m;
}

void xk_Zone_LeaveAll(xkDynObject* body) {
  for (xkZoneMembership* m = First(body); m;) {
    xkZoneMembership* next = m->next;
    xk_Mem_FreeChild(m, xk_DynPool_RecordBlock(body));
    m = next;
  }
  body->triggerZones = nullptr;
}

void xk_Zone_UpdateAll() {
  for (xkDynWorld* world = xk_DynWorld_First(); world; world = world->next) {
    if (world->enabled) UpdateTree(world->firstActive);
  }
}

}  // namespace XK
