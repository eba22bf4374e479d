// Time of impact against brute force: each routine's fraction is compared with where sampling
// finds the pair first overlapping (the first of 400 even samples, refined by bisection: a
// convex pair in straight motion overlaps over one interval of the step), on seeded random pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/maths/polyhedron.h"
#include "engine/maths/time_of_impact.h"
#include "engine/maths/vector.h"

using namespace XK;

namespace {

// Samples are 1/400 = 0.0025 of the step apart, so an overlap shorter than that can fall between
// two of them.
constexpr int kSamples = 400;
constexpr int kPairs = 300;
constexpr int kSolidPairs = 120;  // each sample of a pair of solids tests every separating axis

// Position of p after fraction s of the motion; s = 0 is the start of the step and s = 1 its end.
xkV3 At(const xkV3& p, const xkV3& motion, float s) { return {p.x + s * motion.x, p.y + s * motion.y, p.z + s * motion.z}; }

// gap(s) > 0 while the pair is apart at fraction s, <= 0 once it overlaps. The routine's answer
// must be the first overlapping sample to within a step, and lie where the gap closes.
struct Sampled {
  // checked counts the pairs that started apart, hits those whose impact was both sampled and
  // reported. The tests compare the two so that a run made up of misses cannot pass.
  int hits = 0, checked = 0;
};

// gap is the independent measure and routine the code under test. A pair goes through sampling,
// then the routine, then bisection, and the routine's fraction is judged both against the bisected
// one and by the gap it leaves.
void ExpectMatchesSampling(const std::function<float(float)>& gap, const std::function<bool(float*)>& routine,
                           float tolerance, Sampled* tally) {
  if (gap(0.0f) <= tolerance) return;  // starts touching or overlapping: not a case
  ++tally->checked;
  int first = -1;
  for (int k = 1; k <= kSamples && first < 0; ++k)
    if (gap(float(k) / kSamples) <= 0.0f) first = k;
  // The routine reads t as the limit it has to beat, so 1 offers it the whole step.
  float t = 1.0f;
  const bool hit = routine(&t);
  if (first < 0) {
    // Only a graze between two samples may be reported.
    if (hit) {
      // Sampling may have missed a brief touch, so a hit is accepted here if the surfaces are
      // within tolerance of each other at the reported time.
      EXPECT_LE(std::fabs(gap(t)), tolerance) << "reported " << t << " with no overlap sampled";
    }
    return;
  }
  // The gap is positive at apart and not positive at overlapping, and each halving keeps it so.
  // With first = 100 the search starts between 0.2475 and 0.25.
  float apart = float(first - 1) / kSamples, overlapping = float(first) / kSamples;
  for (int i = 0; i < 24; ++i) {
    const float middle = 0.5f * (apart + overlapping);
    (gap(middle) <= 0.0f ? overlapping : apart) = middle;
  }
  // Failing here returns from this helper only; the pair is not counted as a hit and the test goes
  // on to the next one.
  ASSERT_TRUE(hit) << "overlap sampled at " << overlapping;
  ++tally->hits;
  EXPECT_NEAR(t, overlapping, 1e-3f);
  // The fraction alone is not enough: on a long motion a small error in t is a larger error in
  // distance, so the gap at t is bounded as well.
  EXPECT_LE(std::fabs(gap(t)), tolerance) << "at " << t;
}

struct Random {
  // The seed is fixed, so each test that makes its own Random starts the same sequence on each
  // run.
  std::mt19937 rng{20261212};
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  xkV3 Point(float r) { return {Uniform(-r, r), Uniform(-r, r), Uniform(-r, r)}; }
  // A motion from `from` roughly towards `to`, overshooting or falling short.
  xkV3 Towards(const xkV3& from, const xkV3& to) {
    xkV3 m;
    xk_V3_SubtractInto(&m, to, from);
    xk_V3_Scale(&m, Uniform(0.3f, 1.8f));
    xk_V3_Add(&m, Point(1.0f));
    return m;
  }
  // A motion into the back of the plane, more or less steeply.
  xkV3 Into(const xkPlane& plane) {
    xkV3 m = plane.n;
    xk_V3_Scale(&m, -Uniform(0.5f, 6.0f));
    xk_V3_Add(&m, Point(1.0f));
    return m;
  }
  // Vectors shorter than 0.1 are drawn again, which keeps the normalisation away from lengths too
  // small to give a reliable direction.
  xkV3 Unit() {
    xkV3 v = Point(1.0f);
    while (xk_V3_LengthSquared(v) < 0.01f) v = Point(1.0f);
    xk_V3_Normalise(&v);
    return v;
  }
  // The plane holds the points x with dot(n, x) = d, so it passes within one unit of the origin,
  // close to where the shapes are placed.
  xkPlane Plane() {
    const xkV3 n = Unit();
    return {n, Uniform(-1.0f, 1.0f)};
  }
  // Rows a random orthonormal frame, t the centre.
  xkM34 Frame(float r) {
    xkV3 x = Unit(), y = Unit(), z;
    xk_V3_Cross(&z, x, y);
    // Both inputs are unit vectors, so the length of the cross product is the sine of their angle.
    // Anything under 0.1, about 6 degrees, is redrawn before z is normalised.
    while (xk_V3_LengthSquared(z) < 0.01f) {
      y = Unit();
      xk_V3_Cross(&z, x, y);
    }
    xk_V3_Normalise(&z);
    // z and x are already perpendicular unit vectors, so y needs no normalising and the frame is
    // right-handed.
    xk_V3_Cross(&y, z, x);
    xkM34 m{};
    const xkV3 rows[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      // Row i is where local axis i points in the world; Solid::Box reads its face normals back
      // from these rows.
      m.m[i][0] = rows[i].x;
      m.m[i][1] = rows[i].y;
      m.m[i][2] = rows[i].z;
    }
    m.t = Point(r);
    return m;
  }
};

float PointSegmentDistance(const xkV3& p, const xkV3& a, const xkV3& b) {
  xkV3 ab, ap;
  xk_V3_SubtractInto(&ab, b, a);
  xk_V3_SubtractInto(&ap, p, a);
  // h is the nearest point's position along the segment, clamped to its ends. For p = (3, 1, 0)
  // and a segment from the origin to (2, 0, 0), 1.5 becomes 1 and the distance is the square root
  // of 2.
  const float h = std::fmin(1.0f, std::fmax(0.0f, xk_V3_Dot(ap, ab) / xk_V3_Dot(ab, ab)));
  xk_V3_AddScaled(&ap, ab, -h);
  return xk_V3_Length(ap);
}

// A convex solid for the separating-axis gap: corners, face normals and edge directions.
struct Solid {
  std::vector<xkV3> corners, normals, edges;

  // Copies what it needs, so the hull must already be built for its face and edge counts to be
  // valid, but may go away afterwards.
  static Solid Of(const xkPolyhedron& poly) {
    Solid s;
    s.corners.assign(poly.vertices, poly.vertices + poly.vertexCount);
    for (int f = 0; f < poly.faceCount; ++f) s.normals.push_back(poly.planes[f].n);
    for (int e = 0; e < poly.edgeCount; ++e) {
      xkV3 d;
      // Only the line of the edge matters, not its direction or length: the axes made from it are
      // normalised and tested from both sides.
      xk_V3_SubtractInto(&d, poly.vertices[poly.edges[e].b], poly.vertices[poly.edges[e].a]);
      s.edges.push_back(d);
    }
    return s;
  }
  static Solid Box(const xkM34& frame, const xkV3& half) {
    Solid s;
    for (int i = 0; i < 8; ++i) {
      // The three low bits of i choose the signs, so i = 5 gives +x, -y, +z and the loop covers
      // all eight corners.
      const xkV3 local = {(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
      xkV3 p;
      xk_M34_TransformPoint(&p, local, frame);
      s.corners.push_back(p);
    }
    for (int i = 0; i < 3; ++i) s.normals.push_back({frame.m[i][0], frame.m[i][1], frame.m[i][2]});
    // A box's edges run along its face normals, so three directions stand for all twelve edges.
    s.edges = s.normals;
    return s;
  }
};

// The largest gap between the two solids' projections over their separating axes, with A
// moved by s * motion: positive exactly when the solids are apart. The axes do not turn as A
// moves, so they are found once.
class SeparatingGap {
public:
  // The solids are held by reference and must outlive this object and any copy of it, including
  // the one stored in a std::function.
  SeparatingGap(const Solid& a, const Solid& b, const xkV3& motion) : m_a(a), m_b(b), m_motion(motion) {
    m_axes = a.normals;
    m_axes.insert(m_axes.end(), b.normals.begin(), b.normals.end());
    for (const xkV3& ea : a.edges) {
      for (const xkV3& eb : b.edges) {
        xkV3 c;
        xk_V3_Cross(&c, ea, eb);
        // The test is relative to the edge lengths: it drops pairs whose angle has a sine below
        // 0.001. Their cross product is nearly zero and gives no dependable direction.
        if (xk_V3_LengthSquared(c) > 1e-6f * xk_V3_LengthSquared(ea) * xk_V3_LengthSquared(eb)) {
          // Unit axes make projections real distances, so gaps along different axes can be
          // compared with each other and with the tolerance.
          xk_V3_Normalise(&c);
          m_axes.push_back(c);
        }
      }
    }
  }

  float operator()(float s) const {
    float best = -1e30f;
    for (const xkV3& axis : m_axes) {
      float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
      for (const xkV3& p : m_a.corners) {
        const float d = xk_V3_Dot(axis, At(p, m_motion, s));
        minA = std::fmin(minA, d);
        maxA = std::fmax(maxA, d);
      }
      for (const xkV3& p : m_b.corners) {
        const float d = xk_V3_Dot(axis, p);
        minB = std::fmin(minB, d);
        maxB = std::fmax(maxB, d);
      }
      // One of the two differences is positive when the intervals are apart, whichever solid comes
      // first. With A on [0, 1] and B on [3, 4] they are 2 and -4, so the gap is 2. A single
      // separating axis is enough, hence the maximum over all of them.
      best = std::fmax(best, std::fmax(minB - maxA, minA - maxB));
    }
    return best;
  }

private:
  const Solid& m_a;
  const Solid& m_b;
  xkV3 m_motion;
  std::vector<xkV3> m_axes;
};

// The hull of `count` random points around a centre.
struct RandomHull {
  // poly points into these vectors, so a copy of this struct would still refer to the original's
  // storage.
  std::vector<xkV3> vertices;
  std::vector<xkPolyEdge> edges;
  std::vector<xkPlane> planes;
  xkPolyhedron poly{};

  RandomHull(Random& random, int count) : edges(xk_Polyhedron_EdgeCapacity(count)), planes(xk_Polyhedron_FaceCapacity(count)) {
    const xkV3 centre = random.Point(2.5f);
    for (int i = 0; i < count; ++i) vertices.push_back(At(centre, random.Point(0.8f), 1.0f));
    poly.vertexCount = static_cast<int16_t>(count);
    // Taken only after the last push_back, since growth could move the vertices and leave this
    // pointer dangling.
    poly.vertices = vertices.data();
    poly.edges = edges.data();
    poly.planes = planes.data();
  }
  // Fills in the edges and faces, so it has to succeed before Solid::Of reads the hull. Point sets
  // that do not give a solid return false, and the test skips them.
  bool Solid() { return xk_Polyhedron_BuildHull(&poly, nullptr) == XK_HULL_SOLID; }
};

TEST(TimeOfImpact, SpheresAndCapsulesAgreeWithSampling) {
  Random random;
  Sampled planes, spheres, capsulePlanes, capsules;
  for (int i = 0; i < kPairs; ++i) {
    const xkV3 c = random.Point(3.0f), c2 = random.Point(3.0f), p1 = random.Point(3.0f);
    const xkV3 m = random.Towards(c, c2);
    const float r = random.Uniform(0.1f, 1.0f), r2 = random.Uniform(0.1f, 1.0f);
    const xkPlane plane = random.Plane();
    const xkV3 pm = random.Into(plane);
    // The sphere's gap is the signed distance of its centre from the plane, less the radius. The
    // capsule below uses the lower of its two ends in the same way, since a segment is nearest a
    // plane at an end.
    ExpectMatchesSampling([&](float s) { return xk_V3_Dot(plane.n, At(c, pm, s)) - plane.d - r; },
                          [&](float* t) { return xk_TOI_SphereHalfSpace(c, r, pm, plane, t); }, 2e-3f, &planes);
    // Two spheres touch when their centres are as far apart as the sum of the radii; the sphere
    // and capsule case replaces one centre by the nearest point of a segment.
    ExpectMatchesSampling([&](float s) { return xk_V3_Distance(At(c, m, s), c2) - r - r2; },
                          [&](float* t) { return xk_TOI_SphereSphere(c, r, m, c2, r2, t); }, 2e-3f, &spheres);
    ExpectMatchesSampling(
        [&](float s) { return std::fmin(xk_V3_Dot(plane.n, At(c, pm, s)), xk_V3_Dot(plane.n, At(c2, pm, s))) - plane.d - r; },
        [&](float* t) { return xk_TOI_CapsuleHalfSpace(c, c2, r, pm, plane, t); }, 2e-3f, &capsulePlanes);
    ExpectMatchesSampling([&](float s) { return PointSegmentDistance(At(c, m, s), c2, p1) - r - r2; },
                          [&](float* t) { return xk_TOI_SphereCapsule(c, r, m, c2, p1, r2, t); }, 2e-3f, &capsules);
  }
  // The cases must hold real impacts, not only misses.
  for (const Sampled* tally : {&planes, &spheres, &capsulePlanes, &capsules})
    EXPECT_GT(tally->hits, tally->checked / 6) << tally - &planes;
}

TEST(TimeOfImpact, BoxesAndPolyhedraAgreeWithSampling) {
  Random random;
  Sampled boxPlanes, boxes, hulls, points;
  for (int i = 0; i < kSolidPairs; ++i) {
    const xkM34 fa = random.Frame(3.0f), fb = random.Frame(3.0f);
    const xkV3 ha = {random.Uniform(0.2f, 1.0f), random.Uniform(0.2f, 1.0f), random.Uniform(0.2f, 1.0f)};
    const xkV3 hb = {random.Uniform(0.2f, 1.0f), random.Uniform(0.2f, 1.0f), random.Uniform(0.2f, 1.0f)};
    const xkV3 m = random.Towards(fa.t, fb.t);
    const xkPlane plane = random.Plane();
    const xkV3 pm = random.Into(plane);
    // Named locals, because the SeparatingGap below keeps references to both.
    const Solid a = Solid::Box(fa, ha), b = Solid::Box(fb, hb);
    ExpectMatchesSampling(
        [&](float s) {
          // The lowest corner decides: a box is clear of the half space exactly while all its
          // corners are.
          float low = 1e30f;
          for (const xkV3& p : a.corners) low = std::fmin(low, xk_V3_Dot(plane.n, At(p, pm, s)) - plane.d);
          return low;
        },
        [&](float* t) { return xk_TOI_OrientedBoxHalfSpace(fa, ha, pm, plane, t); }, 2e-3f, &boxPlanes);
    ExpectMatchesSampling(SeparatingGap(a, b, m),
                          [&](float* t) { return xk_TOI_OrientedBoxes(fa, ha, m, fb, hb, t); }, 5e-3f, &boxes);

    // Hulls get 4 to 11 and 4 to 8 points; four is the fewest that can enclose a volume.
    RandomHull ha2(random, 4 + i % 8), hb2(random, 4 + i % 5);
    if (ha2.Solid() && hb2.Solid()) {
      const Solid sa = Solid::Of(ha2.poly), sb = Solid::Of(hb2.poly);
      const xkV3 hm = random.Towards(ha2.vertices[0], hb2.vertices[0]);
      ExpectMatchesSampling(SeparatingGap(sa, sb, hm),
                            [&](float* t) { return xk_TOI_Polyhedra(ha2.poly, hm, hb2.poly, t); }, 5e-3f, &hulls);
      xkV3 centre = {};
      for (const xkV3& v : sb.corners) xk_V3_AddScaled(&centre, v, 1.0f / float(sb.corners.size()));
      const xkV3 p = random.Point(3.0f), toward = random.Towards(p, centre);
      // A solid with one corner and no normals or edges leaves only the hull's face normals as
      // axes. That is sufficient, as a point is outside a convex solid exactly when it is in front
      // of some face.
      const Solid point{{p}, {}, {}};
      ExpectMatchesSampling(SeparatingGap(point, sb, toward),
                            [&](float* t) { return xk_TOI_PointPolyhedron(hb2.poly, p, toward, t); }, 5e-3f, &points);
    }
  }
  for (const Sampled* tally : {&boxPlanes, &boxes, &hulls, &points})
    EXPECT_GT(tally->hits, tally->checked / 6) << tally - &boxPlanes;
}

TEST(TimeOfImpact, PointThroughBoxSlabs) {
  Random random;
  Sampled tally;
  const xkBox box = {{-1.0f, -0.5f, -2.0f}, {1.0f, 0.5f, 0.0f}};
  for (int i = 0; i < kPairs; ++i) {
    // The target is the centre of the box, whose z range of -2 to 0 is deliberately not centred on
    // the origin.
    const xkV3 p = random.Point(4.0f), m = random.Towards(p, {0.0f, 0.0f, -1.0f});
    ExpectMatchesSampling(
        [&](float s) {
          const xkV3 q = At(p, m, s);
          // The largest excess over the six faces is negative only inside all three slabs. For q =
          // (2, 0, -1) the x slab gives 2 - 1 = 1, so the point is still outside.
          return std::fmax(std::fmax(std::fmax(box.min.x - q.x, q.x - box.max.x), std::fmax(box.min.y - q.y, q.y - box.max.y)),
                           std::fmax(box.min.z - q.z, q.z - box.max.z));
        },
        [&](float* t) { return xk_TOI_PointBox(box, p, m, t); }, 2e-3f, &tally);
  }
  EXPECT_GT(tally.hits, tally.checked / 6);
}

TEST(TimeOfImpact, KeepsAnEarlierImpactAndCrossesEdgesWithinBothEnds) {
  const xkPlane floor = {{0.0f, 0.0f, 1.0f}, 0.0f};
  float t = 0.25f;
  // The sphere starts 1 above the floor and moves 2, so it would touch at 0.5. An impact later
  // than the t passed in is refused and t keeps its value, which lets a caller test many obstacles
  // with one t and end up with the earliest.
  EXPECT_FALSE(xk_TOI_SphereHalfSpace({0, 0, 2}, 1.0f, {0, 0, -2}, floor, &t)) << "impact at 0.5 is later than 0.25";
  EXPECT_EQ(t, 0.25f);
  t = 1.0f;
  EXPECT_FALSE(xk_TOI_SphereHalfSpace({0, 0, 0.5f}, 1.0f, {0, 0, -2}, floor, &t)) << "already overlapping";
  EXPECT_FALSE(xk_TOI_SphereHalfSpace({0, 0, 2}, 1.0f, {0, 0, 2}, floor, &t)) << "moving away";

  // Edge along x at z = 1 falling onto an edge along y at z = 0: they cross at 0.5.
  EXPECT_TRUE(xk_TOI_Edges({-1, 0, 1}, {1, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, -2}, &t));
  EXPECT_FLOAT_EQ(t, 0.5f);
  t = 1.0f;
  // The moving edge spans x = 2 to 3 and falls past an edge at x = 0: their lines cross, but
  // outside the first edge.
  EXPECT_FALSE(xk_TOI_Edges({2, 0, 1}, {3, 0, 1}, {0, -1, 0}, {0, 1, 0}, {0, 0, -2}, &t)) << "passes beside the edge";
  EXPECT_FALSE(xk_TOI_Edges({-1, 0, 1}, {1, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -2}, &t)) << "parallel edges";
}

TEST(TimeOfImpact, EdgeUseAndPlaneOrientation) {
  xkV3 vertices[3] = {};
  xkPolyEdge edges[1] = {{0, 2}};
  xkPolyhedron poly{};
  poly.vertexCount = 3;
  poly.edgeCount = 1;
  poly.vertices = vertices;
  poly.edges = edges;
  EXPECT_TRUE(xk_Polyhedron_EdgeUsesVertex(poly, 2));
  EXPECT_FALSE(xk_Polyhedron_EdgeUsesVertex(poly, 1));

  xkPlane plane = {{1, 0, 0}, 2.0f};
  // Both points are behind the plane, at signed distances -5 and -1, so the normal and d are
  // negated together. That describes the same plane facing the other way, and the second call
  // changes nothing.
  xk_Plane_OrientTowards(&plane, {-3, 0, 0}, {1, 0, 0});
  EXPECT_EQ(plane.n.x, -1.0f);
  EXPECT_EQ(plane.d, -2.0f);
  xk_Plane_OrientTowards(&plane, {-3, 0, 0}, {1, 0, 0});
  EXPECT_EQ(plane.n.x, -1.0f) << "already facing the points";
}

}  // namespace
