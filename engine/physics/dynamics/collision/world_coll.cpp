/*
 * Collides one body with the faces in its cache and writes the contacts as constraint rows. For
 * each form, xk_PhysWorld_Collide marks the faces its swept box can reach, places its points at
 * the start and end poses, and calls the resting or sweep handler for its kind. Handlers take no
 * arguments: they work from g_state and a work area on Collide's stack, so they can run only
 * inside that call, for one body at a time. The rows are then trimmed, and the kept ones turned to
 * the end pose.
 */
#include "engine/physics/dynamics/collision/world_coll.h"

#include <algorithm>

#include "engine/foundation/core/fatal.h"
#include "engine/maths/box.h"
#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/step/phys_contact_pass.h"
#include "engine/physics/dynamics/collision/pair_local.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/collision/world_coll_local.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

constexpr float kSweptGrowth = 0.01f;

xkWorldCollision g_state = {};

// The capsule's axis as its one edge.
constexpr xkPolyEdge kAxis[1] = {{0, 1}};

xkBox Grown(const xkBox& box, float by) {
  return {{box.min.x - by, box.min.y - by, box.min.z - by}, {box.max.x + by, box.max.y + by, box.max.z + by}};
}

// Start positions come from the dynamics matrix and end positions from the working matrix, both in
// world space. There is no check on count here, so the caller must keep it within the work area.
void SetPoints(const xkV3* points, int count) {
  xkWorldWorkArea& work = xk_PhysWorld_Work();
  const xkDynObject& object = xk_PhysWorld_Object();
  work.pointCount = count;
  for (int i = 0; i < count; ++i) {
    xk_M34_TransformPoint(&work.start[i], points[i], object.dynamicsMatrix);
    xk_M34_TransformPoint(&work.end[i], points[i], object.step.workingMatrix);
    work.marks[i] = 0;
  }
}

// Keeps the pointer and copies nothing, so the edges must outlive the form's handlers.
void SetEdges(const xkPolyEdge* edges, int count) {
  xk_PhysWorld_Work().edges = edges;
  xk_PhysWorld_Work().edgeCount = count;
}

// The form's own box (a rounded polyhedron's grown by its radius); the kinds without one reach
// every face, so that they meet their error.
xkBox FormBox(const xkForm& form) {
  constexpr float kEverywhere = 1e30f;
  switch (form.kind) {
    case xkFormKind::Sphere:
    case xkFormKind::TicTac:
    case xkFormKind::CrushableCuboid:
      return xk_PhysObject_FormBox(form);
    case xkFormKind::RoundedPolyhedron:
      return Grown(xk_PhysObject_FormBox(form), xk_PhysObject_FormRadius(form));
    case xkFormKind::AlignedCuboid:
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
      return xk_Form_As<xkPolyForm>(&form)->poly.bounds;
    case xkFormKind::Cuboid:
      return xk_Form_As<xkCuboidForm>(&form)->bounds;
    default:
      return {{-kEverywhere, -kEverywhere, -kEverywhere}, {kEverywhere, kEverywhere, kEverywhere}};
  }
}

void NullForm() { XK_FATAL("Physics", "Null form"); }
void UnsupportedResting() { XK_FATAL("Physics Intersection", "Unsupported form"); }
void UnsupportedSweep() { XK_FATAL("Physics Collision", "Unsupported form"); }

// Both tables are indexed by the kind's numeric value, so their order must follow the enum. A new
// kind needs an entry in each.
constexpr xkWorldHandler kResting[XK_FORM_KIND_COUNT] = {
    NullForm,           xk_PhysWorld_RestingEdges,   xk_PhysWorld_RestingEdges,   xk_PhysWorld_RestingEdges,
    xk_PhysWorld_RestingEdges, xk_PhysWorld_RestingSphere, xk_PhysWorld_RestingCapsule, UnsupportedResting,
    UnsupportedResting, UnsupportedResting,          xk_PhysWorld_RestingRounded, xk_PhysWorld_RestingEdges};
constexpr xkWorldHandler kSweeps[XK_FORM_KIND_COUNT] = {
    NullForm,         xk_PhysWorld_SweepPolyhedron, xk_PhysWorld_SweepPolyhedron, xk_PhysWorld_SweepPolyhedron,
    xk_PhysWorld_SweepPolyhedron, xk_PhysWorld_SweepSphere, xk_PhysWorld_SweepCapsule, UnsupportedSweep,
    UnsupportedSweep, UnsupportedSweep,            xk_PhysWorld_SweepRounded,   xk_PhysWorld_SweepPolyhedron};

// The step solves a kept contact with its normal in the body's frame at the end pose, where the
// row stage and the friction pass read it, and with its inverse-inertia response.
void FillForResolution(xkConstraintRow& row) {
  const xkDynObject& body = *row.bodyA;
  xkV3 world;
  // The direction goes through world space because the body may have turned between the two poses.
  // The response is worked out last, as it depends on the new direction.
  xk_M34_RotateVector(&world, row.directionA, body.dynamicsMatrix);
  xk_M34_InverseRotateVector(&row.directionA, world, body.step.workingMatrix);
  xk_PhysSolver_RowResponse(body, row.armA, row.directionA, &row.responseA);
}

}  // namespace

xkWorldCollision& xk_PhysWorld_State() { return g_state; }

xkWorldHandler xk_PhysWorld_RestingHandler(xkFormKind kind) { return kResting[static_cast<int>(kind)]; }
xkWorldHandler xk_PhysWorld_SweepHandler(xkFormKind kind) { return kSweeps[static_cast<int>(kind)]; }

void xk_PhysWorld_SetFaceEdge(int edge) { xk_PhysWorld_ContactSource().faceEdge = edge; }

// Velocity of a body point in the body's frame: linear velocity turned into that frame, plus spin
// cross arm. A spin of (0, 0, 2) and an arm of (1, 0, 0) add (0, 2, 0). The angular velocity is
// used unrotated, so it must already be in the body's frame.
xkV3 xk_PhysWorld_LocalPointVelocity(const xkV3& point) {
  const xkDynObject& object = xk_PhysWorld_Object();
  xkV3 arm, v, spin;
  xk_V3_SubtractInto(&arm, point, object.centreOfMass);
  xk_M34_InverseRotateVector(&v, object.linearVelocity, object.dynamicsMatrix);
  xk_V3_Cross(&spin, object.angularVelocity, arm);
  xk_V3_Add(&v, spin);
  return v;
}

// Appends through the shared state and takes the new count from the call's result instead of
// assuming one more row.
void xk_PhysWorld_Add(float fraction, const xkV3& point, const xkV3& normal, int32_t kind, const xkDynFace* face,
                      const xkV3* extra) {
  xkWorldCollision& s = g_state;
  s.count = xk_PhysWorld_AddContact(s.list, fraction, point, normal, s.count, s.object, kind, face, extra);
}

// True only when both ends lie beyond the same side of the swept box, so false does not prove that
// the edge reaches it. Relies on the box xk_PhysWorld_CullFaces stored for the current form.
bool xk_PhysWorld_EdgeOutsideSweptBox(const xkDynFace& face, int edge) {
  const xkV3 a = xk_PhysWorld_EndLocal(xk_PhysWorld_EdgeStart(face, edge));
  const xkV3 b = xk_PhysWorld_EndLocal(xk_PhysWorld_EdgeEnd(face, edge));
  const xkBox& box = xk_PhysWorld_Work().sweptBox;
  for (int axis = 0; axis < 3; ++axis) {
    const float u = (&a.x)[axis], v = (&b.x)[axis];
    if ((u < (&box.min.x)[axis] && v < (&box.min.x)[axis]) || (u > (&box.max.x)[axis] && v > (&box.max.x)[axis]))
      return true;
  }
  return false;
}

// Describes the edge so that its point at time t and place u is s0 + m t + u (e0 + de t). With u =
// 1 this gives start[i1] at t = 0 and end[i1] at t = 1. de is the change in the edge vector, zero
// when the body does not turn.
xkWorldMovingEdge xk_PhysWorld_MovingEdge(int i0, int i1) {
  const xkWorldWorkArea& work = xk_PhysWorld_Work();
  xkWorldMovingEdge e;
  e.s0 = work.start[i0];
  xk_V3_SubtractInto(&e.m, work.end[i0], work.start[i0]);
  xk_V3_SubtractInto(&e.e0, work.start[i1], work.start[i0]);
  xkV3 endEdge;
  xk_V3_SubtractInto(&endEdge, work.end[i1], work.end[i0]);
  xk_V3_SubtractInto(&e.de, endEdge, e.e0);
  return e;
}

void xk_PhysWorld_SphereFaceContact(float fraction, const xkV3& hitNormal, const xkV3& localCentre,
                                    float radius, const xkDynFace& face) {
  // Written as a negated test so that a fraction that is not a number is dropped too.
  if (!(fraction < 2.0f)) return;
  xkV3 point;
  // Two frames are in use: the point is offset along the end-pose direction, while the normal is
  // passed as the start-pose one.
  xk_V3_AddScaledInto(&point, localCentre, xk_PhysWorld_EndDirection(hitNormal), -radius);
  const xkV3 normal = xk_PhysWorld_StartDirection(hitNormal);
  xk_PhysWorld_Add(fraction, point, normal, 3, &face, nullptr);
}

// Fills the work area that the handlers read, so it must run before them. False means the form is
// to be skipped, with an error already reported.
bool xk_PhysWorld_PrepareForm(const xkForm& form) {
  switch (form.kind) {
    case xkFormKind::AlignedCuboid: {
      const xkBox& box = xk_Form_As<xkPolyForm>(&form)->poly.bounds;
      xkV3 corners[8];
      for (int i = 0; i < 8; ++i) corners[i] = xk_Box_Corner(box, i);
      SetPoints(corners, 8);
      SetEdges(xk_Box_SharedEdges(), 12);
      return true;
    }
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      // Must come before SetPoints, which would write past the limit without noticing.
      if (poly.vertexCount > XK_WORLD_FORM_POINTS) {
        xk_Phys_ReportError("a collision form has more points than world collision takes", PHYS_ERR_FORM_KIND);
        return false;
      }
      SetPoints(poly.vertices, poly.vertexCount);
      SetEdges(poly.edges, poly.edgeCount);
      return true;
    }
    case xkFormKind::Sphere:
      // A sphere is its centre alone, with no edges; the radius plays no part here.
      SetPoints(&xk_Form_As<xkSphereForm>(&form)->centre, 1);
      SetEdges(nullptr, 0);
      return true;
    case xkFormKind::TicTac: {
      const xkTicTacForm* capsule = xk_Form_As<xkTicTacForm>(&form);
      const xkV3 ends[2] = {capsule->a, capsule->b};
      SetPoints(ends, 2);
      SetEdges(kAxis, 1);
      return true;
    }
    default:
      xk_Phys_ReportError("", PHYS_ERR_FORM_KIND);
      return false;
  }
}

// Sets or clears DYNFACE_NOT_CANDIDATE on every face and returns how many remain. The flags hold
// for the latest form only, so its handler must run before the next form is culled.
int xk_PhysWorld_CullFaces(const xkForm& form) {
  const xkM34& working = xk_PhysWorld_Object().step.workingMatrix;
  const xkBox local = FormBox(form);
  xkBox moved;
  // The motion matrix takes body space at the start pose to body space at the end pose. If the
  // body moved by 2 along x without turning, its start box appears 2 behind; the union with the
  // box itself covers both ends of the tick.
  xk_Box_Transform(&moved, local, g_state.motion);
  xk_Box_UnionInPlace(&moved, local);
  const xkBox box = Grown(moved, kSweptGrowth);
  xk_PhysWorld_Work().sweptBox = box;
  xkV3 corners[8];
  for (int i = 0; i < 8; ++i) xk_M34_TransformPoint(&corners[i], xk_Box_Corner(box, i), working);
  int candidates = 0;
  for (int f = 0; f < xk_PhysWorld_FaceCount(); ++f) {
    xkDynFace& face = xk_PhysWorld_Face(f);
    bool candidate = !(face.flags & DYNFACE_NO_CONTACTS);
    if (candidate) {
      float low = 3.4e38f, high = -3.4e38f;
      for (const xkV3& c : corners) {
        xkV3 d;
        xk_V3_SubtractInto(&d, c, face.corners[0]);
        const float s = xk_V3_Dot(face.plane.n, d);
        low = std::min(low, s);
        high = std::max(high, s);
      }
      // The plane must pass through the box. Corner distances from -0.2 to 0.5 keep the face,
      // while 0.1 to 0.8 put the whole box on one side and drop it.
      candidate = low <= 0.0f && high >= 0.0f;
    }
    if (candidate) {
      const xkV3 c[3] = {xk_PhysWorld_EndLocal(face.corners[0]), xk_PhysWorld_EndLocal(face.corners[1]),
                         xk_PhysWorld_EndLocal(face.corners[2])};
      // A large face's plane can cut the box far from the face itself, so the three corners are
      // also compared with the box on each axis, in end-pose space.
      for (int axis = 0; axis < 3 && candidate; ++axis) {
        const float lo = (&box.min.x)[axis], hi = (&box.max.x)[axis];
        const bool below = (&c[0].x)[axis] < lo && (&c[1].x)[axis] < lo && (&c[2].x)[axis] < lo;
        const bool above = (&c[0].x)[axis] > hi && (&c[1].x)[axis] > hi && (&c[2].x)[axis] > hi;
        candidate = !below && !above;
      }
    }
    if (candidate) {
      face.flags &= ~DYNFACE_NOT_CANDIDATE;
      ++candidates;
    } else {
      face.flags |= DYNFACE_NOT_CANDIDATE;
    }
  }
  return candidates;
}

// Returns the number of rows written from buffer + count onwards, not the new total. The body
// needs a shape and a cache with at least one face, otherwise the result is 0.
int xk_PhysWorld_Collide(int count, xkDynObject* object, xkConstraintRow* buffer) {
  xkWorldCollision& s = g_state;
  if (!object || !object->faceCache || !object->faceCache->list || object->faceCache->list->count == 0 || !object->shape)
    return 0;
  // A level of zero turns this shortcut off. Otherwise a body whose swept box lies wholly above
  // the level is skipped while allBelowLevel is set.
  if (s.level != 0.0f && object->step.sweptBox.min.y > s.level && s.allBelowLevel) return 0;
  // A count of 252 still passes; 253 does not.
  if (count > XK_CONTACT_ROWS_LIMIT) return 0;
  xkWorldWorkArea work;
  s.object = object;
  s.list = buffer + count;
  s.count = 0;
  s.work = &work;
  xk_M34_InvertOrthonormal(&s.inverseWorking, object->step.workingMatrix);
  // Both matrices must be ready before the loop, as culling reads the motion and the inverse
  // serves the turn into end-pose space.
  xk_M34_Mul(&s.motion, object->dynamicsMatrix, s.inverseWorking);
  xkWorldContactSource& source = xk_PhysWorld_ContactSource();
  source = {0, 0, nullptr};
  bool touching = false;
  // The form index advances in the loop header, so skipped forms still count and the index matches
  // the place in the shape's list.
  for (const xkForm* form = object->shape->forms; form; form = form->next, ++source.form) {
    s.form = form;
    if (xk_PhysWorld_CullFaces(*form) == 0) continue;
    if (!xk_PhysWorld_PrepareForm(*form)) continue;
    // A body that touched last time tries the resting handler first. If that reports rest, the
    // sweep is skipped for this form; otherwise the sweep runs as usual.
    if (object->touching) {
      s.resting = false;
      xk_PhysWorld_RestingHandler(form->kind)();
      touching = touching || s.resting;
      if (s.resting) continue;
    }
    xk_PhysWorld_SweepHandler(form->kind)();
  }
  // The work area is about to leave scope, so the shared pointer is cleared.
  s.work = nullptr;
  source.cornerFace = nullptr;
  // Stored before the early return, so a body without contacts still has its touching state
  // updated for the next call.
  object->touching = touching ? 1 : 0;
  if (s.count == 0) return 0;
  // A first contact at fraction 0 was met at the start of the tick, which counts as touching even
  // without a resting form. It is read before trimming works on the list.
  if (s.list[0].fraction == 0.0f) object->touching = 1;
  const int kept = xk_PhysWorld_TrimContacts(s.list, s.count);
  for (int i = 0; i < kept; ++i) FillForResolution(s.list[i]);
  // Reached only when contacts were found; without any, the angular velocity is left alone.
  object->angularVelocity = object->previousAngularVelocity;
  return kept;
}

}  // namespace XK
