/*
 * Groups the solved contact rows of a tick into a fixed table of summaries, then hands them to
 * callbacks and empties it. Gathering turns each row into two sides, looks for a summary with the
 * same objects and a similar normal, and adds the row there or opens a new entry. Gather calls
 * accumulate until the finishing call, which turns the weighted sums into means, runs the hook,
 * the substance callbacks and the contact triggers, and resets the count.
 */
#include "engine/physics/dynamics/step/contact_summary.h"

#include <utility>

#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/attributes/behaviours.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace XK {

namespace {

// Cosine limit between unit normals, about 10 degrees.
constexpr float kSameDirection = 0.985f;
constexpr float kSamePointSq = 0.0025f;  // 0.05 squared
constexpr float kWeightFloor = 1.1920929e-7f;

// Only the first g_count entries are live; later ones may hold data from an earlier tick.
xkContactSummary g_summaries[XK_CONTACT_SUMMARIES];
int g_count = 0;
xkContactFilter g_filter = nullptr;
xkSummaryHook g_hook = nullptr;

// One row seen from object A's side and object B's side.
struct Side {
  Lump* object;
  xkV3 normal, point;
  uint32_t form;
};

// The row is in lump terms: arms from the lumps' origins, direction B from B towards A.
void SidesOf(const xkConstraintRow& row, Side* a, Side* b) {
  *a = {row.lumpA, row.directionA, row.armA, row.word0};
  if (row.lumpB) {
    *b = {row.lumpB, row.directionB, row.armB, row.word1};
    return;
  }
  // Without a second lump, side B is the world, so A's arm and direction are taken to world space
  // through its working pose and the normal is reversed.
  const xkM34& pose = xk_DynObject_Of(row.lumpA)->step.workingMatrix;
  xkV3 world, normal;
  xk_M34_TransformPoint(&world, row.armA, pose);
  xk_M34_RotateVector(&normal, row.directionA, pose);
  xk_V3_Negate(&normal);
  *b = {nullptr, normal, world, 0};
}

bool Near(const xkV3* points, int count, const xkV3& p) {
  for (int i = 0; i < count; ++i) {
    // Points 0.04 apart (0.0016 squared) count as one; points 0.06 apart (0.0036) stay separate.
    if (xk_V3_DistanceSquared(points[i], p) < kSamePointSq) return true;
  }
  return false;
}

// A point pair joins unless the summary already holds a point near it on the matched side, A.
void Add(xkContactSummary& s, const Side& a, const Side& b, const xkConstraintRow& row, float impulse) {
  if (s.count < XK_SUMMARY_POINTS && !Near(s.pointsA, s.count, a.point)) {
    s.pointsA[s.count] = a.point;
    s.pointsB[s.count] = b.point;
    s.formsA[s.count] = a.form;
    s.formsB[s.count] = b.form;
    s.kinds[s.count] = row.kind;
    s.faces[s.count] = row.bodyB ? nullptr : row.face;
    ++s.count;
  }
  // A point that is merged or finds no room still counts here, so the weight and means cover every
  // row added.
  s.weight += impulse;
  xk_V3_AddScaled(&s.sumA, a.point, impulse);
  xk_V3_AddScaled(&s.sumB, b.point, impulse);
}

bool Summarised(const Lump* lump) {
  const xkDynObject* body = xk_DynObject_Of(lump);
  return body && (body->mechanicsFlags & XK_MECH_SUMMARISE);
}

// A side's substance. Forms carry no substance number of their own, so a body side takes its
// object's; the world side takes the touched face's material's (DEFAULT without a material).
int32_t SubstanceOf(const Lump* lump, const void* face) {
  if (lump) return xk_DynObject_Of(lump)->substance;
  return xk_PhysSolver_FaceSubstance(face, 0);
}

}  // namespace

void xk_Mechanics_GatherContacts(const xkConstraintRow* rows, int count) {
  if (g_filter) g_filter(rows, count);
  for (int i = 0; i < count; ++i) {
    const xkConstraintRow& row = rows[i];
    if ((row.kind & 0x20) || !(Summarised(row.lumpA) || Summarised(row.lumpB))) continue;
    Side a, b;
    SidesOf(row, &a, &b);
    const float impulse = row.depth;
    xkContactSummary* match = nullptr;
    for (int k = 0; k < g_count && !match; ++k) {
      xkContactSummary& s = g_summaries[k];
      // Compared with the normal of the row that opened the summary, which later rows don't
      // change, so grouping depends on row order.
      if (s.objectA == a.object && s.objectB == b.object && xk_V3_Dot(s.normalA, a.normal) > kSameDirection) {
        match = &s;
      } else if (s.objectA == b.object && s.objectB == a.object && xk_V3_Dot(s.normalA, b.normal) > kSameDirection) {
        match = &s;
        // The row names the pair the other way round; swapping keeps each point in the frame of
        // the summary's own object.
        std::swap(a, b);
      }
    }
    if (match) {
      Add(*match, a, b, row, impulse);
    } else if (g_count < XK_CONTACT_SUMMARIES) {
      xkContactSummary& s = g_summaries[g_count++];
      // Slots are reused, and Add needs count, weight and sums to start at zero.
      s = {};
      s.objectA = a.object;
      s.objectB = b.object;
      s.normalA = a.normal;
      s.normalB = b.normal;
      Add(s, a, b, row, impulse);
    }
  }
}

void xk_Mechanics_FinishSummaries() {
  for (int i = 0; i < g_count; ++i) {
    xkContactSummary& s = g_summaries[i];
    // Impulses 1 at x = 0 and 3 at x = 4 sum to 12, giving a mean of 3. At or below the floor the
    // sums stay undivided.
    if (s.weight > kWeightFloor) {
      xk_V3_Scale(&s.sumA, 1.0f / s.weight);
      xk_V3_Scale(&s.sumB, 1.0f / s.weight);
    }
  }
  // Runs before the callbacks, which therefore see whatever the hook changes in the summaries.
  if (g_hook) g_hook(g_count, g_summaries);
  for (int i = 0; i < g_count; ++i) {
    xkContactSummary& s = g_summaries[i];
    // SubstanceOf dereferences the dynamics object, so a summary whose lump has none is skipped,
    // triggers included.
    if (!xk_DynObject_Of(s.objectA) || (s.objectB && !xk_DynObject_Of(s.objectB))) continue;
    for (int p = 0; p < s.count; ++p) {
      const int32_t a = SubstanceOf(s.objectA, s.faces[p]);
      const int32_t b = SubstanceOf(s.objectB, s.faces[p]);
      xkSubstanceCallback first = nullptr, second = nullptr;
      xk_Substance_PairCallbacks(a, b, &first, &second);
      // Called once per stored point, each time with the whole summary.
      if (first) first(&s);
      if (second) second(&s);
    }
    for (Lump* lump : {s.objectA, s.objectB})
      if (lump) xk_AttrLink_UpdateForType(&lump->element, xk_Behaviours_Trigger(XK_TRIGGER_CONTACT_SUMMARY));
  }
  g_count = 0;
}

int xk_Mechanics_SummaryCount() { return g_count; }
// The entry is reused after the table is emptied, so the pointer shouldn't be kept beyond the
// tick.
const xkContactSummary* xk_Mechanics_Summary(int index) {
  return index >= 0 && index < g_count ? &g_summaries[index] : nullptr;
}
void xk_Mechanics_SetContactFilter(xkContactFilter filter) { g_filter = filter; }
void xk_Mechanics_SetSummaryHook(xkSummaryHook hook) { g_hook = hook; }

}  // namespace XK
