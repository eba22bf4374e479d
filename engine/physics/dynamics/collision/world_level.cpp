/*
 * Sorts a body's cached world faces by whether they lie under its level, and separately measures
 * how much motion a group of bodies holds. The per-face result goes into the face flags, while the
 * level and the all-below result go into the shared collision state. Both state values are reset
 * at the start of each marking, so a body without a level or a face list leaves them at zero and
 * false.
 */
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/collision/world_coll.h"
#include "engine/physics/face_list.h"
#include "engine/maths/vector.h"

namespace XK {

namespace {

constexpr float kLevelBand = 0.01f;

void AddEnergy(const xkDynObject* object, float* energy, float* mass) {
  *mass += object->mass;
  // An attached member still counts towards the mass but adds no energy; its children are visited
  // either way.
  if (!(object->physicsFlags & XK_PHYS_ATTACHED)) {
    const xkV3& w = object->angularVelocity;
    const xkV3& i = object->moments;
    *energy += object->mass * xk_V3_LengthSquared(object->linearVelocity) + i.x * w.x * w.x + i.y * w.y * w.y +
               i.z * w.z * w.z;
  }
  for (const xkDynObject* child = object->firstChild; child; child = child->next) AddEnergy(child, energy, mass);
}

}  // namespace

void xk_PhysWorld_MarkFacesBelowLevel(xkDynObject* object, float levelHeight, const xkBox& hierarchyBox) {
  xkWorldCollision& s = xk_PhysWorld_State();
  s.level = 0.0f;
  s.allBelowLevel = false;
  if (!(object->physicsFlags & XK_PHYS_LEVEL) || levelHeight == 0.0f || !object->faceCache || !object->faceCache->list)
    return;
  s.level = levelHeight + hierarchyBox.min.y;
  // Holds until a face disproves it, so an empty face list leaves it true.
  s.allBelowLevel = true;
  const xkDynFaceList* faces = object->faceCache->list;
  // With a level of 2.0, all three corners must be under 1.99.
  const float limit = s.level - kLevelBand;
  for (int f = 0; f < faces->count; ++f) {
    xkDynFace& face = *xk_DynFaceList_At(faces, f);
    if (face.corners[0].y < limit && face.corners[1].y < limit && face.corners[2].y < limit) {
      face.flags |= DYNFACE_BELOW_LEVEL;
    } else {
      // Cached faces can carry the flag from an earlier call, so it is cleared as well as set.
      face.flags &= ~DYNFACE_BELOW_LEVEL;
      s.allBelowLevel = false;
    }
  }
}

float xk_Phys_GroupEnergyPerMass(xkDynObject* object) {
  float energy = 0.0f, mass = 0.0f;
  xk_DynObject_EachInIsland(object, [&](const xkDynObject* member) { AddEnergy(member, &energy, &mass); });
  return mass > 0.0f ? energy / mass : 0.0f;
}

}  // namespace XK
