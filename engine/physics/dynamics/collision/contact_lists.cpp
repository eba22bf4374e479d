/*
 * Builds and trims the sorted list of contacts one body has with the world. Adding a contact first
 * drops those a joint or lock already holds, then looks for a listed duplicate, and otherwise asks
 * the slot maker for a place by fraction. The row is filled from the arguments and from the shared
 * contact source, so the caller must bring that source up to date before adding. Trimming runs on
 * a finished list and relies on its order, since it measures rows against the first one.
 */
#include "engine/physics/dynamics/collision/contact_lists.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/log/log.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// Squared distances, compared without a root: 0.0045 is a gap of about 0.067 and 0.0005 one of
// about 0.022.
constexpr float kMergeDistanceSq = 0.0045f;
constexpr float kCloseDistanceSq = 0.0005f;
constexpr float kSameNormal = 0.95f;
constexpr float kTrimFractionBand = 0.1f;
constexpr float kPivotReach = 0.1f;

xkWorldContactSource g_source = {};
bool g_mathsErrorReported = false;

const char* NameOf(const xkDynObject* body) {
  if (!body) return "world";
  return body->lump && body->lump->name ? body->lump->name : "";
}

// Whether the body-local point lies within the cube about the pivot that holds the body's
// shape box, grown by 0.1.
bool NearPivot(const xkDynObject& body, const xkV3& point, const xkV3& pivot) {
  if (!body.shape) return false;
  const xkBox& box = body.shape->bounds;
  // The largest distance from the pivot to a side of the box, so one number serves the three axes.
  // With x from -1 to 1, a pivot at x 0.5 and smaller extents elsewhere, the reach is 1.5 + 0.1 =
  // 1.6.
  const float reach = std::max({pivot.x - box.min.x, box.max.x - pivot.x, pivot.y - box.min.y, box.max.y - pivot.y,
                                pivot.z - box.min.z, box.max.z - pivot.z}) +
                      kPivotReach;
  return std::fabs(point.x - pivot.x) < reach && std::fabs(point.y - pivot.y) < reach &&
         std::fabs(point.z - pivot.z) < reach;
}

// A world joint that keeps the body's contacts near its pivot to itself.
bool HeldByWorldJoint(const xkDynObject& body, const xkV3& point, const xkV3& normal) {
  const bool attached = (body.physicsFlags & XK_PHYS_ATTACHED) != 0;
  const xkDynJoint* joint = body.worldJoint;
  // An attached body without a joint of its own is judged by its direct parent's joint; the search
  // goes no further up.
  if (!joint && attached && body.parent) joint = body.parent->worldJoint;
  if (!joint || (body.physicsFlags2 & 1u)) return false;
  switch (joint->translationalKind) {
    case 2: {
      xkV3 world, axis;
      xk_M34_RotateVector(&world, normal, body.dynamicsMatrix);
      // The cross product is the normal of the plane the two axes span. Dividing by its length
      // below allows axes that are not unit or not perpendicular, and parallel axes give zero and
      // hold nothing.
      xk_V3_Cross(&axis, joint->linearAxes[0], joint->linearAxes[1]);
      const float length = xk_V3_Length(axis);
      if (length <= 0.0f) return false;
      // A cosine of at most 0.5 means the contact normal lies within 30 degrees of the plane of
      // the two axes.
      return std::fabs(xk_V3_Dot(world, axis)) / length <= 0.5f && (attached || NearPivot(body, point, joint->anchorOnBody));
    }
    case 3:
      return attached || NearPivot(body, point, joint->anchorOnBody);
    default:
      return false;
  }
}

// The first listed contact that the new one duplicates, or -1.
int Match(const xkConstraintRow* list, int count, const xkV3& relative, const xkV3& normal) {
  for (int i = 0; i < count; ++i) {
    const float distanceSq = xk_V3_DistanceSquared(list[i].armA, relative);
    if (distanceSq >= kMergeDistanceSq) continue;
    const float d = xk_V3_Dot(list[i].directionA, normal);
    // Agreeing normals need the tighter distance, opposed ones only the wider. Two contacts 0.05
    // apart (0.0025 squared) stay separate when their normals agree but merge when they oppose.
    if ((d > kSameNormal && distanceSq < kCloseDistanceSq) || d < -kSameNormal) return i;
  }
  return -1;
}

}  // namespace

xkWorldContactSource& xk_PhysWorld_ContactSource() { return g_source; }

int xk_PhysContact_MakeSlot(xkConstraintRow* list, int* count, float fraction, float appending, bool* appendingLast) {
  *appendingLast = false;
  if (*count < XK_CONTACTS_PER_PAIR) {
    list[*count].fraction = appending;
    ++*count;
  }
  // Equal fractions do not stop the search, so a new contact goes after its equals.
  int slot = 0;
  while (slot < *count && !(list[slot].fraction > fraction)) ++slot;
  if (slot == *count) {
    if (list[*count - 1].fraction == appending) {
      *appendingLast = true;
      --*count;
    }
    return -1;
  }
  // Copies from the back so no row is overwritten before it has moved. Adding 0.4 to {0.2, 0.6}
  // gives {0.2, 0.6, 200}, then slot 1 with 0.6 moved to the third place. The slot still holds its
  // old row, which the caller must fill.
  for (int i = *count - 1; i > slot; --i) list[i] = list[i - 1];
  return slot;
}

int xk_PhysWorld_AddContact(xkConstraintRow* list, float fraction, const xkV3& point, const xkV3& normal, int count,
                            xkDynObject* body, int32_t kind, const void* face, const xkV3* extra) {
  if (HeldByWorldJoint(*body, point, normal)) return count;
  if ((body->physicsFlags & XK_PHYS_TRANSLATION_LOCKED) && NearPivot(*body, point, body->centreOfMass)) return count;
  xkV3 relative;
  xk_V3_SubtractInto(&relative, point, body->centreOfMass);
  int slot;
  const int matched = Match(list, count, relative, normal);
  if (matched >= 0) {
    // The earlier of two duplicates wins; an equal fraction leaves the listed one in place.
    if (!(fraction < list[matched].fraction)) return count;
    slot = matched;
    // The matched row's place is reused, so the count stays the same while later rows move back
    // over it. With {0.2, 0.5, 0.7}, a new 0.3 matching the last row gives {0.2, 0.3, 0.5}.
    while (slot > 0 && list[slot - 1].fraction > fraction) {
      list[slot] = list[slot - 1];
      --slot;
    }
  } else {
    bool appendingLast;
    slot = xk_PhysContact_MakeSlot(list, &count, fraction, XK_APPENDING_WORLD, &appendingLast);
    if (slot < 0) {
      // Only a fraction that failed to sort before the marker is an error. A full list of earlier
      // contacts turns the new one away quietly.
      if (appendingLast) xk_Phys_ReportMathsError(XK_MATHS_ERROR_WORLD, nullptr, body, kind, fraction);
      return count;
    }
  }
  xkConstraintRow& row = list[slot];
  row.fraction = fraction;
  row.bodyA = body;
  row.bodyB = nullptr;
  row.face = face;
  row.kind = kind;
  row.word0 = static_cast<uint32_t>(g_source.form);
  row.word1 = static_cast<uint32_t>(g_source.faceEdge);
  row.armA = relative;
  row.directionA = normal;
  if (extra) row.armB = *extra;
  return count;
}

int xk_PhysWorld_TrimContacts(const xkConstraintRow* list, int count) {
  if (count <= 0) return 0;
  const xkConstraintRow& first = list[0];
  int kept = 1;
  while (kept < count) {
    const xkConstraintRow& c = list[kept];
    // Rows are measured against the first, not their neighbour, so the group cannot drift. With
    // the first at 0.30, another kind at 0.38 stays and one at 0.45 ends the group, even if later
    // rows would fit.
    const bool sameGroup = c.kind == first.kind || c.fraction <= first.fraction + kTrimFractionBand;
    if (!sameGroup || !(xk_V3_Dot(c.directionA, first.directionA) > kSameNormal)) break;
    ++kept;
  }
  return kept;
}

void xk_Phys_ReportMathsError(int code, const xkDynObject* other, const xkDynObject* body, int32_t kind, float fraction) {
  if (g_mathsErrorReported) return;
  g_mathsErrorReported = true;
  xk_Log_Printf("Maths Error %d", code);
  // The order is the reverse of the parameters: o1 is the body, o2 the other, which prints as
  // "world" when null.
  xk_Log_Printf("o1=%s o2=%s", NameOf(body), NameOf(other));
  xk_Log_Printf("Fraction %f Type %d", static_cast<double>(fraction), kind);
}

}  // namespace XK
