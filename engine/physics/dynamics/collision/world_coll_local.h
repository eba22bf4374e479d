#pragma once
// Shared by the handlers of object-versus-world collision: frames, face loops and the adder.

#include <cstdint>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/face_cache.h"
#include "engine/physics/dynamics/collision/world_coll.h"
#include "engine/physics/face_list.h"

namespace XK {

inline xkDynObject& xk_PhysWorld_Object() { return *xk_PhysWorld_State().object; }
inline xkWorldWorkArea& xk_PhysWorld_Work() { return *xk_PhysWorld_State().work; }

// A world point or direction in the body's start-local or end-local frame.
inline xkV3 xk_PhysWorld_StartLocal(const xkV3& point) {
  xkV3 out;
  xk_M34_InverseTransformPoint(&out, point, xk_PhysWorld_Object().dynamicsMatrix);
  return out;
}
inline xkV3 xk_PhysWorld_EndLocal(const xkV3& point) {
  xkV3 out;
  xk_M34_TransformPoint(&out, point, xk_PhysWorld_State().inverseWorking);
  return out;
}
inline xkV3 xk_PhysWorld_StartDirection(const xkV3& direction) {
  xkV3 out;
  xk_M34_InverseRotateVector(&out, direction, xk_PhysWorld_Object().dynamicsMatrix);
  return out;
}
inline xkV3 xk_PhysWorld_EndDirection(const xkV3& direction) {
  xkV3 out;
  xk_M34_RotateVector(&out, direction, xk_PhysWorld_State().inverseWorking);
  return out;
}

// The velocity of the body's material point (local) in its local frame.
xkV3 xk_PhysWorld_LocalPointVelocity(const xkV3& point);

inline int xk_PhysWorld_FaceCount() { return xk_PhysWorld_Object().faceCache->list->count; }
inline xkDynFace& xk_PhysWorld_Face(int f) { return *xk_DynFaceList_At(xk_PhysWorld_Object().faceCache->list, f); }
inline bool xk_PhysWorld_IsCandidate(const xkDynFace& face) { return !(face.flags & DYNFACE_NOT_CANDIDATE); }
// Whether the face edge (0: corner 0 to 1, 1: 1 to 2, 2: 2 to 0) is to be tested.
inline bool xk_PhysWorld_EdgeTested(const xkDynFace& face, int edge) { return !(face.flags & (0x20u << edge)); }
inline const xkV3& xk_PhysWorld_EdgeStart(const xkDynFace& face, int edge) { return face.corners[edge]; }
inline const xkV3& xk_PhysWorld_EdgeEnd(const xkDynFace& face, int edge) { return face.corners[(edge + 1) % 3]; }
// Sets the current face edge, which the contacts added next record.
void xk_PhysWorld_SetFaceEdge(int edge);
// Runs test(edge) for each edge of the face still to be tested, the current face edge set to it.
template <class Test>
void xk_PhysWorld_ForEachTestedEdge(const xkDynFace& face, Test test) {
  for (int e = 0; e < 3; ++e) {
    if (!xk_PhysWorld_EdgeTested(face, e)) continue;
    xk_PhysWorld_SetFaceEdge(e);
    test(e);
  }
}

// Adds a contact to the body's list (point and normal local); the list count of the state
// follows.
void xk_PhysWorld_Add(float fraction, const xkV3& point, const xkV3& normal, int32_t kind, const xkDynFace* face,
                      const xkV3* extra);

// A point of the form moving from start to end as a sphere against the face; a hit becomes a
// kind 3 contact at the local centre.
void xk_PhysWorld_SphereFaceContact(float fraction, const xkV3& hitNormal, const xkV3& localCentre,
                                    float radius, const xkDynFace& face);
// True when both ends of the face edge lie outside the swept box on one of its axes.
bool xk_PhysWorld_EdgeOutsideSweptBox(const xkDynFace& face, int edge);
// The moving form edge (i0, i1) as the sweeps take it: start point, its motion, the edge and
// its change over the tick (world).
struct xkWorldMovingEdge {
  xkV3 s0, m, e0, de;
};
xkWorldMovingEdge xk_PhysWorld_MovingEdge(int i0, int i1);

}  // namespace XK
