// Seeded property runs over random forms and placements: pair symmetry, casts against
// containment and against a brute-force sampling reference, pair tests against sampled
// distances, and degenerate input that must neither crash nor give non-finite results.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/maths/collision/form_pair.h"
#include "engine/maths/collision/form_query.h"
#include "engine/maths/collision/tests/form_builders.h"
#include "engine/maths/box.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"

namespace XK {
namespace {

using FormTest::ShapePtr;

// Every draw advances the one engine, so adding, removing or reordering a draw changes all the
// later cases of that run. A failing case number means something only for the same sequence of
// draws.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine_); }
  // Both ends are included, so Int(0, 5) can return six values.
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(engine_); }
  xkV3 Point(float extent) { return {Uniform(-extent, extent), Uniform(-extent, extent), Uniform(-extent, extent)}; }
  // Points are drawn from a cube and kept only within the unit ball, so that directions do not
  // crowd towards the cube's corners. Lengths up to 0.1 are redrawn to keep the division well
  // conditioned.
  xkV3 Unit() {
    for (;;) {
      const xkV3 p = Point(1);
      const float l = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      if (l > 0.1f && l <= 1) return {p.x / l, p.y / l, p.z / l};
    }
  }
  xkM34 Placement(float extent) {
    return FormTest::Placement(Uniform(-180, 180), Uniform(-180, 180), Uniform(-180, 180), Point(extent));
  }

 private:
  std::mt19937 engine_;
};

// A random form of the kind of size about 1 round the origin.
ShapePtr RandomForm(xkFormKind kind, Random* rng) {
  // Most sizes and offsets stay near 1, so that placements within about 1.5 give both overlapping
  // and separated pairs.
  switch (kind) {
    case xkFormKind::AlignedCuboid: {
      const xkV3 c = rng->Point(0.3f);
      // Building the box from a centre and positive half extents keeps min below max on every
      // axis.
      const xkV3 h = {rng->Uniform(0.2f, 1), rng->Uniform(0.2f, 1), rng->Uniform(0.2f, 1)};
      return FormTest::AlignedCuboid({c.x - h.x, c.y - h.y, c.z - h.z}, {c.x + h.x, c.y + h.y, c.z + h.z});
    }
    case xkFormKind::Polyhedron:
    case xkFormKind::RoundedPolyhedron:
    case xkFormKind::WireFrame: {
      std::vector<xkV3> points;
      // Four is the fewest points that can enclose a volume.
      const int n = rng->Int(4, 14);
      for (int i = 0; i < n; ++i) points.push_back(rng->Point(1));
      if (kind == xkFormKind::WireFrame) {
        std::vector<xkPolyEdge> edges;
        // The wire is an open chain through the points in order: n points give n - 1 edges.
        for (int i = 1; i < n; ++i) edges.push_back({static_cast<uint16_t>(i - 1), static_cast<uint16_t>(i)});
        return FormTest::WireFrame(points, edges);
      }
      // The radius is drawn for a plain polyhedron as well, but SignedDistance subtracts it for
      // the rounded kind alone.
      return FormTest::PolyShape(kind, points, rng->Uniform(0.05f, 0.3f));
    }
    case xkFormKind::Polygon: {
      std::vector<xkV3> points;
      const int n = rng->Int(3, 8);
      // The points start in the plane y = 0 and share a single turn afterwards, which keeps them
      // coplanar.
      for (int i = 0; i < n; ++i) points.push_back({rng->Uniform(-1, 1), 0, rng->Uniform(-1, 1)});
      const xkM34 turn = rng->Placement(0.2f);
      for (xkV3& p : points) xk_M34_TransformPointInPlace(&p, turn);
      return FormTest::PolyShape(kind, points);
    }
    case xkFormKind::Sphere:
      return FormTest::Sphere(rng->Point(0.3f), rng->Uniform(0.2f, 1));
    case xkFormKind::TicTac:
      return FormTest::TicTac(rng->Point(0.8f), rng->Point(0.8f), rng->Uniform(0.1f, 0.6f));
    case xkFormKind::Cuboid: {
      const xkV3 h = {rng->Uniform(0.2f, 0.8f), rng->Uniform(0.2f, 0.8f), rng->Uniform(0.2f, 0.8f)};
      return FormTest::Cuboid({{-h.x, -h.y, -h.z}, h}, rng->Placement(0.3f));
    }
    case xkFormKind::AlignedHalfSpace:
      // The codes 0 to 5 cover three axes with two signs each; SignedDistance takes them apart
      // again.
      return FormTest::AlignedHalfSpace(static_cast<xkHalfSpaceAxis>(rng->Int(0, 5)), rng->Uniform(-0.5f, 0.5f));
    case xkFormKind::HalfSpace:
      return FormTest::HalfSpace(rng->Unit(), rng->Uniform(-0.5f, 0.5f));
    case xkFormKind::CrushableCuboid: {
      ShapePtr shape(xk_Shape_Create(nullptr, kind));
      auto* box = xk_Form_As<xkCrushableCuboidForm>(shape->forms);
      box->bounds = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
      // The corners are derived from the bounds, so the bounds have to be set first.
      for (int i = 0; i < 8; ++i) box->corners[i] = xk_Box_Corner(box->bounds, i);
      xk_Shape_UpdateBounds(shape.get());
      return shape;
    }
    case xkFormKind::Null:
      break;
  }
  return nullptr;
}

// Eleven kinds, with Null left out because RandomForm returns no shape for it and the callers
// dereference the result. The fuzz test indexes this array with 0 to 10, so a new kind needs that
// range widened too.
constexpr xkFormKind kAllKinds[] = {
    xkFormKind::AlignedCuboid, xkFormKind::Polyhedron,       xkFormKind::WireFrame,         xkFormKind::Polygon,
    xkFormKind::Sphere,        xkFormKind::TicTac,           xkFormKind::Cuboid,            xkFormKind::AlignedHalfSpace,
    xkFormKind::HalfSpace,     xkFormKind::RoundedPolyhedron, xkFormKind::CrushableCuboid};

// The kinds with a solid the samplers can measure.
constexpr xkFormKind kSolidKinds[] = {xkFormKind::AlignedCuboid, xkFormKind::Polyhedron,       xkFormKind::Sphere,
                                      xkFormKind::TicTac,        xkFormKind::Cuboid,           xkFormKind::AlignedHalfSpace,
                                      xkFormKind::HalfSpace,     xkFormKind::RoundedPolyhedron};

bool Unbounded(xkFormKind kind) { return kind == xkFormKind::AlignedHalfSpace || kind == xkFormKind::HalfSpace; }

// Pairs the table leaves to physics's own entries: they never overlap through the table.
bool LeftToPhysics(xkFormKind a, xkFormKind b) {
  // A rounded polyhedron against a cuboid or either kind of half-space, in either order. These
  // pairs answer false even when the solids overlap, so they cannot be compared with sampled
  // distances.
  auto other = [](xkFormKind k) { return k == xkFormKind::Cuboid || Unbounded(k); };
  return (a == xkFormKind::RoundedPolyhedron && other(b)) || (b == xkFormKind::RoundedPolyhedron && other(a));
}

std::string PairName(xkFormKind a, xkFormKind b) {
  return std::to_string(static_cast<int>(a)) + " x " + std::to_string(static_cast<int>(b));
}

TEST(PairProperties, SymmetricForEveryPairOfKinds) {
  Random rng(1234);
  for (xkFormKind ka : kAllKinds) {
    for (xkFormKind kb : kAllKinds) {
      SCOPED_TRACE(PairName(ka, kb));
      for (int i = 0; i < 40; ++i) {
        ShapePtr a = RandomForm(ka, &rng), b = RandomForm(kb, &rng);
        const xkM34 ma = rng.Placement(1.5f), mb = rng.Placement(1.5f);
        const bool ab = xk_Shape_Intersects(*a, &ma, *b, &mb);
        ASSERT_EQ(ab, xk_Shape_Intersects(*b, &mb, *a, &ma)) << "case " << i;
        xkM34 bToA, aToB;
        // The first result takes b's frame into a's and the second the reverse. Each physics call
        // needs the one that fits its order of forms.
        xk_M34_RelativePair(&bToA, &aToB, &ma, &mb);
        ASSERT_EQ(xk_Form_IntersectsCurrentPair({a->forms, b->forms, bToA}),
                  xk_Form_IntersectsCurrentPair({b->forms, a->forms, aToB}))
            << "case " << i;
      }
    }
  }
}

// Exact signed distance from p to a solid form (negative inside); for polyhedra measured
// through the faces and edges.
float SignedDistance(const xkForm& form, const xkV3& p) {
  auto boxDistance = [](const xkBox& box, const xkV3& q) {
    // Each axis gives how far q lies beyond the box, or 0 within its range. For a box of half
    // extent 0.5, q = (0.9, 0.8, 0) gives 0.4, 0.3 and 0, so a distance of 0.5.
    const float dx = std::max({box.min.x - q.x, 0.0f, q.x - box.max.x});
    const float dy = std::max({box.min.y - q.y, 0.0f, q.y - box.max.y});
    const float dz = std::max({box.min.z - q.z, 0.0f, q.z - box.max.z});
    const float outside = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (outside > 0) return outside;
    // Inside, the nearest face decides: q = (0.3, 0, 0) in that same box is 0.2 from a face and
    // gives -0.2.
    return -std::min({q.x - box.min.x, box.max.x - q.x, q.y - box.min.y, box.max.y - q.y, q.z - box.min.z,
                      box.max.z - q.z});
  };
  auto polyDistance = [](const xkPolyhedron& poly, const xkV3& q) {
    float deepest = -kFloatMax;
    for (int f = 0; f < poly.faceCount; ++f)
      deepest = std::max(deepest, poly.planes[f].n.x * q.x + poly.planes[f].n.y * q.y + poly.planes[f].n.z * q.z -
                                      poly.planes[f].d);
    // With no plane in front of q the point is inside the convex solid, and the largest plane
    // distance is the one to the nearest face.
    if (deepest <= 0) return deepest;
    float best = kFloatMax;
    // Closest points are limited to the segment, so the edges cover the vertices as well.
    for (int e = 0; e < poly.edgeCount; ++e)
      best = std::min(best, xk_Segment_ClosestPoint(nullptr, q, poly.vertices[poly.edges[e].a],
                                                    poly.vertices[poly.edges[e].b]));
    for (int f = 0; f < poly.faceCount; ++f) {
      const xkPlane& pl = poly.planes[f];
      const float s = pl.n.x * q.x + pl.n.y * q.y + pl.n.z * q.z - pl.d;
      // Outside, a face can be nearer than its edges, but only where q projects onto the face
      // itself. The projection must lie behind every other plane, with a small tolerance for
      // rounding.
      const xkV3 onFace = {q.x - s * pl.n.x, q.y - s * pl.n.y, q.z - s * pl.n.z};
      bool within = s > 0;
      for (int g = 0; within && g < poly.faceCount; ++g)
        within = g == f || poly.planes[g].n.x * onFace.x + poly.planes[g].n.y * onFace.y +
                                   poly.planes[g].n.z * onFace.z - poly.planes[g].d <= 1e-5f;
      if (within) best = std::min(best, s);
    }
    return best;
  };
  switch (form.kind) {
    case xkFormKind::AlignedCuboid:
      return boxDistance(xk_Form_As<xkPolyForm>(&form)->poly.bounds, p);
    case xkFormKind::Polyhedron:
      return polyDistance(xk_Form_As<xkPolyForm>(&form)->poly, p);
    case xkFormKind::RoundedPolyhedron: {
      const xkPolyhedron& poly = xk_Form_As<xkPolyForm>(&form)->poly;
      // The rounded surface lies one radius outside the core, so subtracting the radius is right
      // on both sides of the core's surface.
      return polyDistance(poly, p) - poly.radius;
    }
    case xkFormKind::Sphere: {
      const auto* s = xk_Form_As<xkSphereForm>(&form);
      return std::sqrt(xk_V3_DistanceSquared(p, s->centre)) - s->radius;
    }
    case xkFormKind::TicTac: {
      const auto* t = xk_Form_As<xkTicTacForm>(&form);
      return xk_Segment_ClosestPoint(nullptr, p, t->a, t->b) - t->radius;
    }
    case xkFormKind::Cuboid: {
      const auto* c = xk_Form_As<xkCuboidForm>(&form);
      xkV3 local;
      // A placement that only turns and moves keeps distances, so the distance measured in the
      // cuboid's own frame needs no conversion.
      xk_M34_InverseTransformPoint(&local, p, c->placement);
      return boxDistance(c->localBox, local);
    }
    // Both half-space kinds end here, and any kind not handled above would be read as an aligned
    // half-space. Callers must therefore keep to kSolidKinds.
    default: {
      xkPlane plane = {};
      if (form.kind == xkFormKind::HalfSpace) {
        plane = xk_Form_As<xkHalfSpaceForm>(&form)->plane;
      } else {
        const auto* h = xk_Form_As<xkAlignedHalfSpaceForm>(&form);
        // The upper bits pick the axis and the lowest bit the sign: code 3 gives axis 1, which is
        // y, with -1. The other two components stay 0 from the initialiser.
        const int code = static_cast<int>(h->axis);
        (&plane.n.x)[code >> 1] = (code & 1) ? -1.0f : 1.0f;
        plane.d = h->value;
      }
      return plane.n.x * p.x + plane.n.y * p.y + plane.n.z * p.z - plane.d;
    }
  }
}

// Points of a bounded form's solid, drawn from its bounds.
std::vector<xkV3> SampleSolid(const xkShape& shape, Random* rng, int count) {
  std::vector<xkV3> points;
  const xkBox& b = shape.bounds;
  // Rejection from the bounds, limited to 20 tries for each point wanted. A solid that fills
  // little of its bounds can yield fewer points than count, or none, so callers must not rely on
  // the number.
  for (int tries = 0; tries < count * 20 && static_cast<int>(points.size()) < count; ++tries) {
    const xkV3 p = {rng->Uniform(b.min.x, b.max.x), rng->Uniform(b.min.y, b.max.y), rng->Uniform(b.min.z, b.max.z)};
    if (SignedDistance(*shape.forms, p) <= 0) points.push_back(p);
  }
  return points;
}

TEST(PairProperties, AgreeWithSampledDistances) {
  Random rng(777);
  constexpr float kTolerance = 0.08f;
  for (xkFormKind ka : kSolidKinds) {
    for (xkFormKind kb : kSolidKinds) {
      // A half-space may still be the second form, since only a is sampled; pairs with one are
      // thus covered in one order here.
      if (Unbounded(ka) || LeftToPhysics(ka, kb)) continue;  // the sampled form must be bounded
      SCOPED_TRACE(PairName(ka, kb));
      for (int i = 0; i < 12; ++i) {
        ShapePtr a = RandomForm(ka, &rng), b = RandomForm(kb, &rng);
        const xkM34 placeB = rng.Placement(1.6f);
        xkM34 aToB, bToA;
        // The placed form comes first in this call, so the first result takes a's frame into b's,
        // which is the direction the samples need.
        xk_M34_RelativePair(&aToB, &bToA, &placeB, nullptr);
        const bool overlap = xk_Shape_Intersects(*a, nullptr, *b, &placeB);
        float nearest = kFloatMax;
        for (const xkV3& p : SampleSolid(*a, &rng, 3000)) {
          xkV3 q;
          xk_M34_TransformPoint(&q, p, aToB);
          // SignedDistance works in the form's own frame, so the sample has to be carried into b's
          // before it is measured.
          const float d = SignedDistance(*b->forms, q);
          nearest = std::min(nearest, d);
          // A point deep in both solids: they overlap.
          if (!overlap && d < -kTolerance && SignedDistance(*a->forms, p) < -kTolerance)
            FAIL() << "case " << i << ": overlap missed";
        }
        // An overlap must have some sample of a near b.
        if (overlap) {
          // Samples can miss a slight contact at a corner, so the nearest one may lie some way
          // from b even when the overlap is real. The wide limit catches claims about forms that
          // are plainly apart.
          EXPECT_LT(nearest, 0.35f) << "case " << i << ": overlap claimed, samples " << nearest << " apart";
        }
      }
    }
  }
}

bool Finite(const xkV3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(CastProperties, AgreeWithContainmentAndSampling) {
  Random rng(4321);
  constexpr int kSteps = 400;
  // The segment is at most 3 * sqrt(3) = 5.2 long, so its 400 steps are at most 0.013 apart.
  // Counting only samples deeper than 0.02 keeps rounding at the surface from looking like a
  // missed hit.
  constexpr float kDeep = 0.02f;
  for (xkFormKind kind : kSolidKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    for (int i = 0; i < 150; ++i) {
      ShapePtr shape = RandomForm(kind, &rng);
      const xkForm& form = *shape->forms;
      const xkRay segment = {rng.Point(2.5f), rng.Point(3), 0};
      float t = 0;
      xkV3 point = {}, normal = {};
      const int answer = xk_Form_CastSegment(segment, form, &point, &t, &normal);
      // The two box kinds may report a start inside with a code of their own, so either code is
      // accepted for them.
      const bool startsInside =
          answer == XK_CAST_STARTS_INSIDE || (kind == xkFormKind::AlignedCuboid && answer == XK_BOX_START_INSIDE) ||
          (kind == xkFormKind::Cuboid && answer == XK_BOX_START_INSIDE);
      ASSERT_EQ(startsInside, xk_Form_ContainsPoint(segment.start, form)) << "case " << i;
      // A segment that starts inside has no entry point, so the checks on the hit below do not
      // apply to it.
      if (startsInside) continue;
      // The first sample deep inside the form.
      float firstDeep = 2;
      // The initial 2 lies beyond the segment's range of 0 to 1 and means that no deep sample was
      // found. The loop stops at the first one.
      for (int s = 0; s <= kSteps && firstDeep > 1; ++s) {
        const float f = static_cast<float>(s) / kSteps;
        const xkV3 p = {segment.start.x + f * segment.delta.x, segment.start.y + f * segment.delta.y,
                        segment.start.z + f * segment.delta.z};
        if (SignedDistance(form, p) < -kDeep) firstDeep = f;
      }
      if (answer == XK_CAST_MISS) {
        ASSERT_GT(firstDeep, 1) << "case " << i << ": miss through the solid";
        continue;
      }
      ASSERT_TRUE(std::isfinite(t) && Finite(point) && Finite(normal)) << "case " << i;
      ASSERT_GE(t, 0);
      ASSERT_LE(t, 1);
      EXPECT_NEAR(SignedDistance(form, point), 0, 1e-3f) << "case " << i << ": hit off the surface";
      // The segment must cross the surface before it can be deep inside, so a later t means that
      // the cast reported the far side or a wrong face.
      EXPECT_LE(t, firstDeep) << "case " << i << ": hit after the segment was deep inside";
      EXPECT_NEAR(std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z), 1, 1e-3f);
      // The normal points out: a step along it leaves the solid.
      const xkV3 out = {point.x + 0.01f * normal.x, point.y + 0.01f * normal.y, point.z + 0.01f * normal.z};
      EXPECT_GT(SignedDistance(form, out), 0) << "case " << i;
    }
  }
}

// Degenerate and extreme forms: coincident, collinear and coplanar points, zero radii, zero
// boxes, huge and tiny coordinates. Nothing may crash, and every hit must be finite.
TEST(Fuzz, DegenerateFormsAndPlacements) {
  Random rng(99);
  auto degenerate = [&](xkFormKind kind) -> ShapePtr {
    // Scales run from 0.0001 to 10000 and apply to the degenerate forms alone. About one form in
    // four is degenerate; the rest are ordinary, so degenerate forms also meet normal ones.
    const float scale = std::pow(10.0f, static_cast<float>(rng.Int(-4, 4)));
    switch (rng.Int(0, 3)) {
      case 0: {  // coincident or collinear points, zero sizes
        if (kind == xkFormKind::Sphere) return FormTest::Sphere(rng.Point(scale), 0);
        if (kind == xkFormKind::TicTac) return FormTest::TicTac(rng.Point(scale), rng.Point(scale), 0);
        if (kind == xkFormKind::Cuboid) return FormTest::Cuboid({}, rng.Placement(scale));
        if (kind == xkFormKind::AlignedCuboid) return FormTest::AlignedCuboid({}, {});
        // A zero normal gives a plane with no direction, which the tests have to survive.
        if (kind == xkFormKind::HalfSpace) return FormTest::HalfSpace({0, 0, 0}, scale);
        const xkV3 p = rng.Point(scale), d = rng.Point(scale);
        std::vector<xkV3> points;
        for (int i = 0; i < rng.Int(1, 8); ++i) {
          // The factor is 0, 1 or 2, so the points lie on one line at no more than three distinct
          // places. Repeats are common, and a single point is possible.
          const float f = static_cast<float>(rng.Int(0, 2));
          points.push_back({p.x + f * d.x, p.y + f * d.y, p.z + f * d.z});
        }
        if (kind == xkFormKind::Polyhedron || kind == xkFormKind::RoundedPolyhedron || kind == xkFormKind::Polygon)
          return FormTest::PolyShape(kind, points);
        // Kinds with no degenerate version here, such as the wire frame, fall back to an ordinary
        // random form.
        return RandomForm(kind, &rng);
      }
      default: {
        ShapePtr shape = RandomForm(kind, &rng);
        return shape;
      }
    }
  };
  for (int i = 0; i < 600; ++i) {
    const xkFormKind ka = kAllKinds[rng.Int(0, 10)], kb = kAllKinds[rng.Int(0, 10)];
    ShapePtr a = degenerate(ka), b = degenerate(kb);
    const xkM34 place = rng.Placement(std::pow(10.0f, static_cast<float>(rng.Int(-3, 3))));
    (void)xk_Shape_Intersects(*a, nullptr, *b, &place);
    (void)xk_Shape_IntersectsForm(&place, {{-1, -1, -1}, {1, 1, 1}}, *a, nullptr);
    // About one segment in four has zero length, which tests the divisions by its length or
    // direction.
    const xkRay segment = {rng.Point(3), rng.Int(0, 3) == 0 ? xkV3{0, 0, 0} : rng.Point(3),
                           static_cast<uint8_t>(rng.Int(0, 1))};
    float t = 0;
    xkV3 point = {}, normal = {};
    const int answer = xk_Form_CastSegment(segment, *a->forms, &point, &t, &normal);
    // The outputs are checked only for a positive answer. The normal is held to less than in the
    // cast test: it must not be NaN, but unit length is not required, as a form of zero size may
    // have no clear direction.
    if (answer > 0) {
      ASSERT_TRUE(std::isfinite(t) && Finite(point)) << "case " << i;
      ASSERT_FALSE(std::isnan(normal.x) || std::isnan(normal.y) || std::isnan(normal.z)) << "case " << i;
    }
    (void)xk_Form_ContainsPoint(segment.start, *a->forms);
    xkV3 n;
    float f;
    (void)xk_Shape_RayCastNearest(*a, segment, &n, &f);
    // A half-space has no finite volume, so volume is asked of the other kinds alone.
    if (!Unbounded(ka)) {
      const float volume = xk_Shape_Volume(a.get());
      ASSERT_FALSE(std::isnan(volume)) << "case " << i;
    }
  }
}

}  // namespace
}  // namespace XK
