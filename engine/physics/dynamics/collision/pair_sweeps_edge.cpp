/*
 * Times the moment at which a moving edge meets a fixed edge or point, with or without a radius
 * around them. Motion is linear in the tick fraction t, so contact becomes a polynomial in t: a
 * quadratic for bare edges, a quartic once a radius is involved. A sweep takes the roots within
 * the tick, checks that the closest points lie on the edges themselves, and has the normal and
 * both body points written to the caller's record. Without a timed hit, most sweeps try a resting
 * contact at t = 1 or ask the caller to test an end point.
 */
#include <algorithm>
#include <cmath>

#include "engine/maths/matrix.h"
#include "engine/maths/roots.h"
#include "engine/maths/scalar.h"
#include "engine/maths/vector.h"
#include "engine/physics/dynamics/collision/contact_lists.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/narrow_sweeps.h"
#include "engine/physics/dynamics/collision/pair_sweeps.h"

namespace XK {

namespace {

// From this ratio of a * a to |b * c| on, the quadratic formula would subtract two nearly equal
// numbers, so a series is used. The correction term is then at most 1/4096, and what it neglects
// is far smaller.
constexpr float kNearlyLinear = 4096.0f;
// Timed hits between rounded edges accept parameters from -0.001 to 1.001, so rounding at a shared
// corner does not lose the contact.
constexpr float kParameterSlack = 0.001f;
// Compared with a triple product that is not divided by the normal's length, so the distance it
// stands for depends on the edges' lengths and angle.
constexpr float kUnknownSide = 0.001f;

xkV3 Sub(const xkV3& a, const xkV3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
xkV3 AddScaled(const xkV3& a, const xkV3& b, float s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
xkV3 Cross(const xkV3& a, const xkV3& b) {
  xkV3 c;
  xk_V3_Cross(&c, a, b);
  return c;
}
// A zero vector is returned unchanged instead of being normalised.
xkV3 Unit(const xkV3& v) {
  xkV3 u = v;
  if (xk_V3_LengthSquared(u) > 0.0f) xk_V3_Normalise(&u);
  return u;
}

// The parameters of the closest points of the lines a0 + u da and b0 + v db; false when they
// are parallel.
bool LineParameters(const xkV3& a0, const xkV3& da, const xkV3& b0, const xkV3& db, float* u, float* v) {
  // The closest points are where the connecting vector is perpendicular to both lines, which gives
  // two linear equations. For a0 (0,0,1), da (2,0,0), b0 (1,-1,0), db (0,2,0): a = c = 4, b = 0, d
  // = -2, e = 2, den = 16, so u = v = 0.5.
  const xkV3 w = Sub(a0, b0);
  const float a = xk_V3_Dot(da, da), b = xk_V3_Dot(da, db), c = xk_V3_Dot(db, db);
  const float d = xk_V3_Dot(da, w), e = xk_V3_Dot(db, w);
  const float den = a * c - b * b;
  // Scaling by a * c makes the limit depend on the angle and not on the lengths. The separate zero
  // test catches an edge of no length, where both sides of the comparison are zero.
  if (std::fabs(den) < XK_SWEEP_TINY * a * c || den == 0.0f) return false;
  *u = (b * e - c * d) / den;
  *v = (a * e - b * d) / den;
  return true;
}

bool Within(float x, float slack) { return x >= -slack && x <= 1.0f + slack; }

// A moving edge s0 + t m + x (e0 + t de) at fraction t.
struct MovingEdge {
  // The start moves by m over the tick, while the end at x = 1 moves by m + de.
  xkV3 s0, m, e0, de;
  xkV3 StartAt(float t) const { return AddScaled(s0, m, t); }
  xkV3 VectorAt(float t) const { return AddScaled(e0, de, t); }
};

// Polynomials in t, lowest power first.
struct Quadratic {
  float c[3];
};
struct Quartic {
  float c[5];
};
// (p0 + t p1) . (q0 + t q1)
Quadratic DotOf(const xkV3& p0, const xkV3& p1, const xkV3& q0, const xkV3& q1) {
  return {{xk_V3_Dot(p0, q0), xk_V3_Dot(p0, q1) + xk_V3_Dot(p1, q0), xk_V3_Dot(p1, q1)}};
}
Quartic Times(const Quadratic& a, const Quadratic& b) {
  // Must start at zero because products of equal total power are summed into the same coefficient.
  Quartic out = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.c[i + j] += a.c[i] * b.c[j];
  return out;
}
// |w x e|^2 - |e|^2 (rr0 + rr1 t + rr2 t^2) for the fixed point's offset w(t) = w0 - t m from
// the moving segment's start and its vector e(t): zero when the point is the radius from the
// moving line.
Quartic PointLineQuartic(const xkV3& w0, const MovingEdge& edge, float rr0, float rr1, float rr2) {
  const xkV3 minusM = {-edge.m.x, -edge.m.y, -edge.m.z};
  const Quadratic ww = DotOf(w0, minusM, w0, minusM);
  const Quadratic ee = DotOf(edge.e0, edge.de, edge.e0, edge.de);
  const Quadratic we = DotOf(w0, minusM, edge.e0, edge.de);
  // |w x e|^2 equals |w|^2 |e|^2 - (w . e)^2, which keeps everything polynomial. Leaving the
  // factor |e|^2 in avoids a division by a length that changes with t.
  const Quartic a = Times(ww, ee), b = Times(we, we), c = Times(ee, {{rr0, rr1, rr2}});
  Quartic g;
  for (int i = 0; i < 5; ++i) g.c[i] = a.c[i] - b.c[i] - c.c[i];
  return g;
}
// The root finder takes the highest power first, the reverse of the storage order.
int RootsOf(const Quartic& g, float* roots) { return xk_Quartic_RootsInUnit(g.c[4], g.c[3], g.c[2], g.c[1], g.c[0], roots); }
float ValueAtOne(const Quartic& g) { return g.c[0] + g.c[1] + g.c[2] + g.c[3] + g.c[4]; }

// The projection parameter of p on the moving segment at t.
float Projection(const xkV3& p, const MovingEdge& edge, float t) {
  const xkV3 e = edge.VectorAt(t);
  const float ee = xk_V3_Dot(e, e);
  // An edge of no length projects to its start.
  return ee > 0.0f ? xk_V3_Dot(Sub(p, edge.StartAt(t)), e) / ee : 0.0f;
}

// Fills the record of an edge contact: `away` (fixed frame) points from the fixed edge towards
// the moving one; the moving point is taken at its start position.
void FillEdgeContact(const xkSweepBodies& bodies, float t, const xkV3& away, const xkV3& fixedPoint,
                     const xkV3& movingStart, float fixedRadius, float movingRadius, float fraction,
                     xkSweepRecord* record) {
  // `away` needs no unit length, but its sign decides both the normal and the side on which the
  // surface points lie. bodies.moving must not be null, while bodies.fixed may be.
  const xkV3 unit = Unit(away);
  record->fraction = fraction;
  record->normal = xk_Phys_NormalAt(bodies.fixed, unit, std::min(t, 1.0f));
  xk_M34_InverseRotateVector(&record->bodyNormal, record->normal, bodies.moving->dynamicsMatrix);
  record->pointFixed = AddScaled(fixedPoint, unit, fixedRadius);
  // The point is carried between start poses, so callers pass s0 + x e0 and not the position at t.
  // Stepping back along the normal by the radius moves it from the axis to the surface.
  record->pointMoving = AddScaled(xk_Phys_CarryStart(bodies.fixed, bodies.moving, movingStart), record->bodyNormal, -movingRadius);
}

}  // namespace

int xk_Phys_EdgeEdgeRest(const xkSweepBodies& bodies, const xkV3& p, const xkV3& e1, const xkV3& s0, const xkV3& m,
                         const xkV3& e0, const xkV3& de, xkSweepRecord* record) {
  const xkV3 n0 = Cross(e0, e1), n1 = Cross(de, e1);
  const xkV3 nEnd = AddScaled(n0, n1, 1.0f);
  const float fEnd = xk_V3_Dot(Sub(AddScaled(s0, m, 1.0f), p), nEnd);
  // fEnd is the distance between the lines times |nEnd|, so this asks for a distance below 0.01
  // (0.01 squared is 0.0001). Parallel edges give 0 > 0 and are rejected, and a record that
  // already holds a hit within the tick is kept.
  if (!(0.0001f * xk_V3_LengthSquared(nEnd) > fEnd * fEnd) || record->fraction <= 1.0f) return 0;
  const MovingEdge edge = {s0, m, e0, de};
  float u, v;
  if (!LineParameters(edge.StartAt(1.0f), edge.VectorAt(1.0f), p, e1, &u, &v) || !Within(u, 0.0f) || !Within(v, 0.0f))
    return 0;
  const float side = xk_V3_Dot(Sub(s0, p), n0);
  // The normal should point to the side the moving edge started on. If it started exactly in the
  // plane, the end normal decides instead.
  const bool flip = side < 0.0f || (side == 0.0f && xk_V3_Dot(Sub(s0, p), nEnd) < 0.0f);
  const xkV3 away = flip ? xkV3{-nEnd.x, -nEnd.y, -nEnd.z} : nEnd;
  // Against the world, a start too close to the plane leaves the side unclear, and the contact is
  // given a fraction of its own so it can be told from an ordinary resting one.
  const float fraction = !bodies.fixed && std::fabs(side) < kUnknownSide ? XK_SWEEP_PARALLEL_RESTING : 1.0f;
  FillEdgeContact(bodies, 1.0f, away, AddScaled(p, e1, v), AddScaled(s0, e0, u), 0.0f, 0.0f, fraction, record);
  return 1;
}

int xk_Phys_SweepMovingEdge(const xkSweepBodies& bodies, const xkV3& p, const xkV3& e1, const xkV3& s0, const xkV3& m,
                            const xkV3& e0, const xkV3& de, xkSweepRecord* record) {
  // Used wherever no crossing is found in the tick, since the edges may still end up close
  // together.
  auto rest = [&]() { return xk_Phys_EdgeEdgeRest(bodies, p, e1, s0, m, e0, de, record); };
  const xkV3 n0 = Cross(e0, e1), n1 = Cross(de, e1);
  const float f0 = xk_V3_Dot(Sub(s0, p), n0);
  float b = xk_V3_Dot(m, n1);
  const float f1 = xk_V3_Dot(Sub(AddScaled(s0, m, 1.0f), p), AddScaled(n0, n1, 1.0f));
  // The edges' lines meet where f(t) = f0 + a t + b t^2 is zero, and a follows from the value at t
  // = 1. With f0 = 2, f1 = -1 and b = 1, a is -4.
  float a = f1 - f0 - b;
  // Equal signs at both ends mean no crossing or two. Two need the turning point to fall within
  // the tick on the other side: f0 = f1 = 1 with b = 8 gives a = -8, a turn at 0.5 and the value
  // -1 there.
  const bool twice = (f0 > 0.0f) == (f1 > 0.0f);
  if (twice) {
    if (b == 0.0f) return rest();
    const float turn = -a / (2.0f * b);
    if (turn < 0.0f || turn > 1.0f) return rest();
    const float atTurn = f0 + a * turn + b * turn * turn;
    if ((atTurn > 0.0f) == (f0 > 0.0f)) return rest();
  }
  float c = f0;
  // Flipping all three signs keeps the roots and makes b positive, so that lo is the smaller root
  // below.
  if (b < 0.0f) {
    a = -a;
    b = -b;
    c = -c;
  }
  float roots[2];
  int count = 0;
  // A zero b also lands here, so the other branch never divides by it.
  if (a * a >= kNearlyLinear * std::fabs(b * c)) {
    if (std::fabs(a) <= XK_SWEEP_TINY) return rest();
    const float first = -(c / a) * (1.0f + b * c / (a * a));
    roots[count++] = first;
    // The roots sum to -a / b, which gives the second from the first. b cannot be zero here, as
    // that case returned above. With a single crossing the other root lies outside the tick and is
    // left out.
    if (twice) roots[count++] = -a / b - first;
  } else {
    const float disc = a * a - 4.0f * b * c;
    if (disc < 0.0f) return rest();
    const float root = std::sqrt(disc);
    const float lo = (-a - root) / (2.0f * b), hi = (-a + root) / (2.0f * b);
    if (lo > 1.0f || hi < 0.0f) return rest();
    roots[count++] = lo;
    roots[count++] = hi;
  }
  // The series branch may produce its roots in either order.
  std::sort(roots, roots + count);
  int kept = 0;
  for (int i = 0; i < count; ++i)
    if (roots[i] >= 0.0f && roots[i] <= 1.0f) roots[kept++] = roots[i];
  if (kept == 0) return rest();
  // A hit already in the record is kept unless the first crossing comes sooner.
  if (record->fraction <= roots[0]) return 0;
  const MovingEdge edge = {s0, m, e0, de};
  const float side = xk_V3_Dot(Sub(s0, p), n0);
  for (int k = 0; k < kept; ++k) {
    const float t = roots[k];
    const xkV3 n = AddScaled(n0, n1, t);
    if (xk_V3_LengthSquared(n) < XK_SWEEP_TINY) continue;
    float u, v;
    if (!LineParameters(edge.StartAt(t), edge.VectorAt(t), p, e1, &u, &v) || !Within(u, 0.0f) || !Within(v, 0.0f))
      continue;
    // At the first crossing the moving edge arrives from its starting side; by the second it has
    // changed sides, so the test is reversed. A positive side keeps n at k = 0 and flips it at k =
    // 1.
    const bool flip = k == 0 ? side < 0.0f : side >= 0.0f;
    const xkV3 away = flip ? xkV3{-n.x, -n.y, -n.z} : n;
    FillEdgeContact(bodies, t, away, AddScaled(p, e1, v), AddScaled(s0, e0, u), 0.0f, 0.0f, t, record);
    return 1;
  }
  return rest();
}

int xk_Phys_EdgeEdgeQuartic(const xkV3& n0, const xkV3& n1, float f0, float l, float r, float radius, float* roots,
                            float* g1) {
  const float n00 = xk_V3_LengthSquared(n0), n11 = xk_V3_LengthSquared(n1);
  // Both cross products vanish only if the edges are parallel throughout the tick. g1 is not
  // written in that case.
  if (n00 < XK_SWEEP_TINY && n11 < XK_SWEEP_TINY) return -1;
  const float rr = radius * radius;
  // The distance between the lines is |f(t)| / |n(t)|, so f^2 - radius^2 |n|^2 is zero at contact
  // and negative when they are closer.
  const float q4 = r * r, q3 = 2.0f * r * l, q2 = 2.0f * r * f0 + l * l - rr * n11;
  const float q1 = 2.0f * f0 * l - 2.0f * rr * xk_V3_Dot(n0, n1), q0 = f0 * f0 - rr * n00;
  *g1 = q4 + q3 + q2 + q1 + q0;
  const int count = xk_Quartic_RootsInUnit(q4, q3, q2, q1, q0, roots);
  // The complement marks a start within the radius: one root gives -2, two give -3. No root gives
  // -1, the same as parallel edges, and xk_Phys_SweepEdgeEdge treats both alike.
  return q0 < 0.0f ? ~count : count;
}

int xk_Phys_SweepEdgeEdge(const xkSweepBodies& bodies, const xkV3& v0, const xkV3& e1, const xkV3& s0, const xkV3& m,
                          const xkV3& e0, const xkV3& de, float a, float b, xkSweepRecord* record) {
  const float radius = a + b;
  const xkV3 n0 = Cross(e0, e1), n1 = Cross(de, e1);
  const xkV3 w0 = Sub(s0, v0);
  const float f0 = xk_V3_Dot(w0, n0);
  const float l = xk_V3_Dot(w0, n1) + xk_V3_Dot(m, n0);
  const float r = xk_V3_Dot(m, n1);
  float roots[4];
  float g1 = 0.0f;
  const int found = xk_Phys_EdgeEdgeQuartic(n0, n1, f0, l, r, radius, roots, &g1);
  const MovingEdge edge = {s0, m, e0, de};
  auto hitAt = [&](float t, float slack, float fraction) {
    const xkV3 n = AddScaled(n0, n1, t);
    if (xk_V3_LengthSquared(n) < XK_SWEEP_TINY) return false;
    float u, v;
    if (!LineParameters(edge.StartAt(t), edge.VectorAt(t), v0, e1, &u, &v) || !Within(u, slack) || !Within(v, slack))
      return false;
    const xkV3 onMoving = AddScaled(edge.StartAt(t), edge.VectorAt(t), u);
    const xkV3 onFixed = AddScaled(v0, e1, v);
    // The lines are a radius apart here, so the actual offset between the closest points can
    // orient the normal, with no need to know the starting side.
    const xkV3 away = xk_V3_Dot(n, Sub(onMoving, onFixed)) < 0.0f ? xkV3{-n.x, -n.y, -n.z} : n;
    FillEdgeContact(bodies, t, away, onFixed, AddScaled(s0, e0, u), a, b, fraction, record);
    return true;
  };
  int outcome = 0;
  // Parallel lines, or lines that start within the radius and do not come back into it, give no
  // entry time, so the end points must decide.
  if (found == -1 || found == ~1) {
    outcome = XK_SWEEP_FIRST_END;
  } else if (found != 0) {
    // Roots alternate between entering and leaving the radius. Lines that start within it are
    // taken at the second root alone, where they come back in.
    const int count = found < 0 ? 2 : found;
    // Stepping by two visits only the entering roots. For a start within the radius the loop
    // covers index 1 alone, as index 0 is where the lines leave.
    for (int k = found < 0 ? 1 : 0; k < count; k += 2) {
      if (hitAt(roots[k], kParameterSlack, roots[k])) return 1;
    }
    outcome = XK_SWEEP_FIRST_END;
  }
  const xkV3 nEnd = AddScaled(n0, n1, 1.0f);
  // g1 is |nEnd|^2 times (distance^2 - radius^2), so the bound allows a gap of about the margin,
  // its square being neglected. A resting hit takes precedence over a request for end points.
  if (found != -1 && g1 >= 0.0f && g1 <= xk_V3_LengthSquared(nEnd) * 2.0f * radius * XK_SWEEP_MARGIN &&
      hitAt(1.0f, 0.0f, XK_FRACTION_RESTING))
    return 1;
  return outcome;
}

int xk_Phys_SweepSegmentSegment(const xkSweepBodies& bodies, const xkV3& p, const xkV3& s0, const xkV3& m,
                                const xkV3& e0, const xkV3& de, float a, float b, xkSweepRecord* record) {
  const float radius = a + b;
  const MovingEdge edge = {s0, m, e0, de};
  const xkV3 w0 = Sub(p, s0);
  const Quartic g = PointLineQuartic(w0, edge, radius * radius, 0.0f, 0.0f);
  float roots[4];
  const int count = RootsOf(g, roots);
  const bool within = g.c[0] < 0.0f;
  auto fill = [&](float t, float x, float fraction) {
    const xkV3 on = AddScaled(edge.StartAt(t), edge.VectorAt(t), x);
    FillEdgeContact(bodies, t, Sub(on, p), p, AddScaled(s0, e0, x), a, b, fraction, record);
    return 1;
  };
  int result = 0;
  // With no return into the radius there is nothing to time, so the end nearer to the point's
  // starting projection is chosen: 0.3 gives the first end, 0.7 the second.
  if (within && count < 2) {
    result = Projection(p, edge, 0.0f) < 0.5f ? XK_SWEEP_FIRST_END : XK_SWEEP_SECOND_END;
  } else {
    for (int k = within ? 1 : 0; k < count; k += 2) {
      const float x = Projection(p, edge, roots[k]);
      // An entry beyond an end only notes that end; a later entry may still hit the segment or
      // replace the choice.
      if (x < 0.0f) result = XK_SWEEP_FIRST_END;
      else if (x > 1.0f) result = XK_SWEEP_SECOND_END;
      else return fill(roots[k], x, roots[k]);
    }
  }
  const float x = Projection(p, edge, 1.0f);
  const xkV3 e = edge.VectorAt(1.0f);
  const float ee = xk_V3_Dot(e, e);
  // Dividing by |e|^2 leaves distance^2 - radius^2 at the end of the tick. The -1 for an edge of
  // no length fails the test below.
  const float beyond = ee > 0.0f ? ValueAtOne(g) / ee : -1.0f;
  if (beyond >= 0.0f && beyond <= 2.0f * radius * XK_SWEEP_MARGIN && Within(x, 0.0f)) return fill(1.0f, x, XK_FRACTION_RESTING);
  return result;
}

int xk_Phys_SweepSphereVertices(const xkSweepBodies& bodies, const xkV3* points, int pointCount, const uint8_t* marks,
                                const xkV3& s0, const xkV3& m, const xkV3& e0, const xkV3& de, float radius,
                                xkConstraintRow* list, int count) {
  const MovingEdge edge = {s0, m, e0, de};
  const int32_t kind = bodies.fixed ? 5 : 2;
  for (int i = 0; i < pointCount; ++i) {
    if (marks && marks[i]) continue;
    const xkV3& p = points[i];
    const xkV3 w0 = Sub(p, s0);
    // These terms are (radius + margin * t)^2 multiplied out. The growth turns a point that ends
    // just outside the radius into an ordinary root, so no separate resting test follows.
    const Quartic g = PointLineQuartic(w0, edge, radius * radius, 2.0f * radius * XK_SWEEP_MARGIN,
                                       XK_SWEEP_MARGIN * XK_SWEEP_MARGIN);
    float roots[4];
    const int found = RootsOf(g, roots);
    const bool within = g.c[0] < 0.0f;
    xkSweepRecord record = {XK_SWEEP_EMPTY, {}, {}, {}, {}};
    // The point starts within the radius and does not re-enter, so one end of the segment is swept
    // against it: the start if the projection is at or before it, otherwise the far end, even for
    // a point beside the middle.
    if (within && found < 2) {
      const bool first = Projection(p, edge, 0.0f) <= 0.0f;
      const xkV3 end = first ? s0 : AddScaled(s0, e0, 1.0f);
      const xkV3 motion = first ? m : AddScaled(m, de, 1.0f);
      if (xk_Phys_SweepSpherePointContact(bodies, end, motion, p, radius, &record))
        count = xk_Phys_AddVertexContact(bodies, record, list, count);
      continue;
    }
    for (int k = within ? 1 : 0; k < found; k += 2) {
      const float t = roots[k];
      const float x = Projection(p, edge, t);
      if (x < 0.0f || x > 1.0f) continue;
      const xkV3 on = AddScaled(edge.StartAt(t), edge.VectorAt(t), x);
      // The moving point is set back by the plain radius, without the growth used for timing.
      FillEdgeContact(bodies, t, Sub(on, p), p, AddScaled(s0, e0, x), 0.0f, radius, t, &record);
      count = xk_Phys_AddSweptContact(bodies, record, list, count, kind);
      // One contact per point is enough; the first entry that falls within the segment wins.
      break;
    }
  }
  return count;
}

}  // namespace XK
