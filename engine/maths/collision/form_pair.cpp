// The form-pair table and the shape-level overlap entries.

#include <array>

#include "engine/maths/box.h"
#include "engine/maths/collision/collision_local.h"
#include "engine/maths/collision/form_pair.h"
#include "engine/maths/matrix.h"
#include "engine/maths/plane.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"

namespace XK {
namespace {

using K = xkFormKind;

// One ordered pair: the lower form has the smaller kind; the matrices carry each frame into
// the other.
struct PairFrame {
  // The members refer to what TestPair was given, so a PairFrame lasts for one call and a test
  // must not keep it.
  const xkForm& lower;
  const xkForm& higher;
  const xkM34& lowerToHigher;
  const xkM34& higherToLower;
};

using PairTest = bool (*)(const PairFrame&);

// The cast result is dereferenced unchecked, so the form's kind must already suit T. For the pair
// tests TestFor sees to that by choosing each test from the two kinds.
template <typename T>
const T& As(const xkForm& form) {
  return *xk_Form_As<T>(&form);
}

xkV3 Carry(const xkV3& p, const xkM34& m) {
  xkV3 out;
  xk_M34_TransformPoint(&out, p, m);
  return out;
}

// The plane of a frame carried into another by m (rigid).
xkPlane CarryPlane(const xkPlane& plane, const xkM34& m) {
  // The normal must have unit length, since only then is n * d a point on the plane. With n = (1,
  // 0, 0), d = 2 and a shift of 3 along x, the point (2, 0, 0) moves to (5, 0, 0) and the new d is
  // 5.
  const xkV3 onPlane = Carry(Scale(plane.n, plane.d), m);
  xkPlane out;
  xk_M34_RotateVector(&out.n, plane.n, m);
  // Normalised before d is taken, because d is the distance along this very normal.
  xk_V3_Normalise(&out.n);
  out.d = Dot(out.n, onPlane);
  return out;
}

// A polyhedral solid whose hull could not be built holds nothing.
bool HoldsNothing(const xkForm& form) {
  // A failed hull build clears edges and faces but leaves the vertices, which a half-space test
  // could still find behind its plane. Wire frames are left out: they take part through their
  // edges and need no faces.
  return (form.kind == K::Polyhedron || form.kind == K::Polygon || form.kind == K::RoundedPolyhedron) &&
         As<xkPolyForm>(form).poly.faceCount <= 0;
}

bool AlignedBoxes(const PairFrame& p) {
  return xk_Box_OverlapsTransformed(p.lowerToHigher, As<xkPolyForm>(p.lower).poly.bounds,
                                    As<xkPolyForm>(p.higher).poly.bounds);
}

bool EdgeCrossing(const PairFrame& p) {
  // Asked in both orders, because the edges of one solid can pierce the other while the other's
  // edges miss it, as with a thin rod through the middle of a wide plate. Each call takes the
  // matrix carrying its second form into the frame of its first.
  return xk_Polyhedron_EdgesCrossForm(p.higher, p.lower, p.lowerToHigher) || xk_Polyhedron_EdgesCrossForm(p.lower, p.higher, p.higherToLower);
}

bool SphereBox(const PairFrame& p) {
  const auto& sphere = As<xkSphereForm>(p.higher);
  xkV3 clamped;
  // The limit is the stored squared radius, so xk_Form_Update must have run since the radius last
  // changed. The clamped point is not used.
  return xk_Box_ClosestPointWithin(Carry(sphere.centre, p.higherToLower), As<xkPolyForm>(p.lower).poly.bounds,
                                   &clamped, sphere.radiusSquared);
}

bool SpherePolyhedron(const PairFrame& p) {
  const auto& sphere = As<xkSphereForm>(p.higher);
  return xk_Polyhedron_SphereOverlap(As<xkPolyForm>(p.lower).poly, Carry(sphere.centre, p.higherToLower), sphere.radius);
}

bool SphereSphere(const PairFrame& p) {
  const auto& low = As<xkSphereForm>(p.lower);
  const auto& high = As<xkSphereForm>(p.higher);
  const float reach = low.radius + high.radius;
  // Comparing squares avoids a root. The comparison is strict: radii 1 and 2 with centres 3 apart
  // give 9 < 9, which is no overlap.
  return xk_V3_DistanceSquared(Carry(high.centre, p.higherToLower), low.centre) < reach * reach;
}

bool CapsuleBox(const PairFrame& p) {
  const auto& capsule = As<xkTicTacForm>(p.higher);
  return CapsuleOverlapsBox(As<xkPolyForm>(p.lower).poly.bounds, Carry(capsule.a, p.higherToLower),
                            Carry(capsule.b, p.higherToLower), capsule.radius);
}

bool CapsulePolyhedron(const PairFrame& p) {
  const auto& capsule = As<xkTicTacForm>(p.higher);
  return CapsuleOverlapsPolyhedron(p.lower, As<xkPolyForm>(p.lower).poly, Carry(capsule.a, p.higherToLower),
                                   Carry(capsule.b, p.higherToLower), capsule.radius);
}

// The point within `reach` of the segment a-b.
bool xk_Segment_PointWithin(const xkV3& point, const xkV3& a, const xkV3& b, float reach) {
  // The result is compared with a plain reach, so it is a distance and not its square; a null
  // first argument drops the closest point.
  return xk_Segment_ClosestPoint(nullptr, point, a, b) <= reach;
}

bool CapsuleSphere(const PairFrame& p) {
  const auto& capsule = As<xkTicTacForm>(p.higher);
  const auto& sphere = As<xkSphereForm>(p.lower);
  // Adding the radii turns the sphere into a point: a capsule of radius 0.5 and a sphere of radius
  // 1 meet when the centre is within 1.5 of the segment. In the capsule's frame just one point has
  // to be carried.
  return xk_Segment_PointWithin(Carry(sphere.centre, p.lowerToHigher), capsule.a, capsule.b, capsule.radius + sphere.radius);
}

// Two capsules, the higher carried into the lower's frame.
bool xk_TicTac_PairOverlap(const PairFrame& p) {
  const auto& low = As<xkTicTacForm>(p.lower);
  const auto& high = As<xkTicTacForm>(p.higher);
  return xk_Segment_ClosestPoints(low.a, low.b, Carry(high.a, p.higherToLower), Carry(high.b, p.higherToLower),
                                  nullptr, nullptr) <= low.radius + high.radius;
}

bool CuboidAlignedBox(const PairFrame& p) {
  const auto& cuboid = As<xkCuboidForm>(p.higher);
  xkM34 toBox;
  // The left matrix of a product applies first: box space to the cuboid's form frame by its
  // placement, then on to the lower form's frame.
  xk_M34_Mul(&toBox, cuboid.placement, p.higherToLower);
  return xk_Box_OverlapsTransformed(toBox, cuboid.localBox, As<xkPolyForm>(p.lower).poly.bounds);
}

bool CuboidSphere(const PairFrame& p) {
  const auto& cuboid = As<xkCuboidForm>(p.higher);
  const auto& sphere = As<xkSphereForm>(p.lower);
  xkM34 inverse;
  // Without an inverse there is no way into the box's own space, so the pair counts as apart.
  if (!CuboidInverse(cuboid, &inverse)) return false;
  xkV3 clamped;
  // Carried twice, into the cuboid's form frame and then into its box space, where the box is
  // axis-aligned. The radius is not rescaled on the way, so the placement has to preserve lengths.
  return xk_Box_ClosestPointWithin(Carry(Carry(sphere.centre, p.lowerToHigher), inverse), cuboid.localBox, &clamped,
                                   sphere.radiusSquared);
}

bool CuboidCapsule(const PairFrame& p) {
  const auto& cuboid = As<xkCuboidForm>(p.higher);
  const auto& capsule = As<xkTicTacForm>(p.lower);
  xkM34 inverse;
  if (!CuboidInverse(cuboid, &inverse)) return false;
  xkM34 toLocal;
  // Both steps are joined into one matrix because the two capsule ends need the same path.
  xk_M34_Mul(&toLocal, p.lowerToHigher, inverse);
  return CapsuleOverlapsBox(cuboid.localBox, Carry(capsule.a, toLocal), Carry(capsule.b, toLocal), capsule.radius);
}

bool CuboidCuboid(const PairFrame& p) {
  const auto& low = As<xkCuboidForm>(p.lower);
  const auto& high = As<xkCuboidForm>(p.higher);
  xkM34 inverse, lowToShape, lowToLocal;
  if (!CuboidInverse(high, &inverse)) return false;
  // The path runs from the low box through its placement into the low form's frame, across to the
  // high form's frame, and through the inverse placement into the high box's space. Swapping the
  // operands of either product would break this chain.
  xk_M34_Mul(&lowToShape, low.placement, p.lowerToHigher);
  xk_M34_Mul(&lowToLocal, lowToShape, inverse);
  return xk_Box_OverlapsTransformed(lowToLocal, low.localBox, high.localBox);
}

// Some point of the list lies within reach of the plane or behind it.
bool AnyPointWithin(const xkPlane& plane, const xkV3* points, int count, float reach) {
  // Testing vertices is enough for a convex solid, since its deepest point along a normal is
  // always reached at a vertex. With n = (0, 0, 1), d = 0 and reach 0.5, a point at z = 0.5 passes
  // and one at z = 0.6 does not.
  for (int i = 0; i < count; ++i)
    if (Dot(plane.n, points[i]) - plane.d <= reach) return true;
  return false;
}

bool HalfSpaceAgainst(const PairFrame& p) {
  const xkPlane higherPlane = HalfSpacePlane(p.higher);
  // Handled first, and in the higher frame, because a half-space has no finite set of points for
  // the tests below.
  if (p.lower.kind == K::AlignedHalfSpace || p.lower.kind == K::HalfSpace)
    return xk_Plane_HalfSpacesMeet(CarryPlane(HalfSpacePlane(p.lower), p.lowerToHigher), higherPlane);
  // From here on the plane is moved into the lower form's frame, so that none of its points need
  // carrying.
  const xkPlane plane = CarryPlane(higherPlane, p.higherToLower);
  switch (p.lower.kind) {
    case K::AlignedCuboid:
      return xk_Box_ReachesBehindPlane(plane, As<xkPolyForm>(p.lower).poly.bounds);
    case K::Sphere: {
      const auto& sphere = As<xkSphereForm>(p.lower);
      return AnyPointWithin(plane, &sphere.centre, 1, sphere.radius);
    }
    case K::TicTac: {
      const auto& capsule = As<xkTicTacForm>(p.lower);
      // The deepest point of a segment is one of its ends, so the two ends stand for the whole
      // capsule once its radius is the reach.
      const xkV3 ends[2] = {capsule.a, capsule.b};
      return AnyPointWithin(plane, ends, 2, capsule.radius);
    }
    default: {
      // The remaining kinds are tested by their vertices with no margin. A form that yields no
      // geometry does not overlap.
      FormGeometry geometry;
      return GetFormGeometry(p.lower, &geometry) && AnyPointWithin(plane, geometry.vertices, geometry.vertexCount, 0.0f);
    }
  }
}

const xkPolyhedron& RoundedOf(const PairFrame& p) { return As<xkPolyForm>(p.higher).poly; }

bool RoundedBox(const PairFrame& p) {
  return xk_Rounded_OverlapPoints(RoundedOf(p), As<xkPolyForm>(p.lower).poly.bounds, p.lowerToHigher, p.higherToLower);
}

bool RoundedPolyhedra(const PairFrame& p) {
  const xkPolyhedron& lower = As<xkPolyForm>(p.lower).poly;
  // A plain polyhedron adds no margin, whatever its radius field holds. Two rounded ones of radius
  // 0.2 and 0.3 overlap when their cores are at most 0.5 apart.
  const float lowerMargin = p.lower.kind == K::RoundedPolyhedron ? lower.radius : 0.0f;
  return xk_Polyhedra_OverlapWithMargin(RoundedOf(p), lower, p.lowerToHigher, p.higherToLower, lowerMargin,
                                        RoundedOf(p).radius);
}

bool RoundedSphere(const PairFrame& p) {
  const auto& sphere = As<xkSphereForm>(p.lower);
  // Growing the sphere by the rounding radius is the same as rounding the polyhedron, so the core
  // can be tested as it is.
  return xk_Polyhedron_SphereOverlap(RoundedOf(p), Carry(sphere.centre, p.lowerToHigher),
                                  sphere.radius + RoundedOf(p).radius);
}

bool RoundedCapsule(const PairFrame& p) {
  const auto& capsule = As<xkTicTacForm>(p.lower);
  return CapsuleOverlapsPolyhedron(p.higher, RoundedOf(p), Carry(capsule.a, p.lowerToHigher),
                                   Carry(capsule.b, p.lowerToHigher), capsule.radius + RoundedOf(p).radius);
}

bool IsPolyFamily(K kind) {
  return kind == K::AlignedCuboid || kind == K::Polyhedron || kind == K::WireFrame || kind == K::Polygon;
}

// The test of a (higher, lower) kind pair, null when the pair never overlaps.
PairTest TestFor(K higher, K lower) {
  // Covers the lower kinds that share a test below. AlignedCuboid is kept apart because it has
  // cheaper box tests.
  const bool lowerFlat = lower == K::Polyhedron || lower == K::WireFrame || lower == K::Polygon;
  switch (higher) {
    case K::AlignedCuboid:
      return lower == K::AlignedCuboid ? AlignedBoxes : nullptr;
    case K::Polyhedron:
    case K::WireFrame:
    case K::Polygon:
      return IsPolyFamily(lower) ? EdgeCrossing : nullptr;
    case K::Sphere:
      if (lower == K::AlignedCuboid) return SphereBox;
      if (lowerFlat) return SpherePolyhedron;
      return lower == K::Sphere ? SphereSphere : nullptr;
    case K::TicTac:
      if (lower == K::AlignedCuboid) return CapsuleBox;
      if (lowerFlat) return CapsulePolyhedron;
      if (lower == K::Sphere) return CapsuleSphere;
      return lower == K::TicTac ? xk_TicTac_PairOverlap : nullptr;
    case K::Cuboid:
      if (lower == K::AlignedCuboid) return CuboidAlignedBox;
      if (lowerFlat) return EdgeCrossing;
      if (lower == K::Sphere) return CuboidSphere;
      if (lower == K::TicTac) return CuboidCapsule;
      return lower == K::Cuboid ? CuboidCuboid : nullptr;
    case K::AlignedHalfSpace:
      // This range, like the h and l order of the table, relies on the numeric order of
      // xkFormKind; reordering the enum changes which pairs are tested.
      return lower >= K::AlignedCuboid && lower <= K::AlignedHalfSpace ? HalfSpaceAgainst : nullptr;
    case K::HalfSpace:
      return lower >= K::AlignedCuboid && lower <= K::HalfSpace ? HalfSpaceAgainst : nullptr;
    case K::RoundedPolyhedron:
      switch (lower) {
        case K::AlignedCuboid: return RoundedBox;
        case K::Polyhedron:
        case K::Polygon:
        case K::RoundedPolyhedron: return RoundedPolyhedra;
        case K::Sphere: return RoundedSphere;
        case K::TicTac: return RoundedCapsule;
        // Cuboids and half-spaces never overlap a rounded polyhedron here: physics tests those
        // pairs itself (xk_Rounded_OverlapCuboid, xk_Rounded_OverlapHalfSpace).
        default: return nullptr;
      }
    default:
      return nullptr;
  }
}

using PairTable = std::array<std::array<PairTest, XK_FORM_KIND_COUNT>, XK_FORM_KIND_COUNT>;

const PairTable& Table() {
  // Built on the first call; C++ makes the initialisation of a local static safe between threads,
  // and the table is constant afterwards.
  static const PairTable table = [] {
    PairTable t{};
    // Fills the entries with l <= h. The others keep the null of the value-initialised array, and
    // TestPair never asks for them because it orders the kinds first.
    for (int h = 0; h < XK_FORM_KIND_COUNT; ++h)
      for (int l = 0; l <= h; ++l) t[h][l] = TestFor(static_cast<K>(h), static_cast<K>(l));
    return t;
  }();
  return table;
}

bool KindInRange(K kind) { return static_cast<int>(kind) >= 0 && static_cast<int>(kind) < XK_FORM_KIND_COUNT; }

// Orders the forms by kind (first is the lower with equal kinds) and runs the table's test.
bool TestPair(const xkForm& first, const xkForm& second, const xkM34& firstToSecond, const xkM34& secondToFirst) {
  // The range check has to come before the table lookup, which indexes by kind without checking.
  if (!KindInRange(first.kind) || !KindInRange(second.kind) || HoldsNothing(first) || HoldsNothing(second))
    return false;
  const bool firstLower = first.kind <= second.kind;
  const xkForm& lower = firstLower ? first : second;
  const xkForm& higher = firstLower ? second : first;
  const PairTest test = Table()[static_cast<int>(higher.kind)][static_cast<int>(lower.kind)];
  if (test == nullptr) return false;
  // When the forms swap roles the matrices swap too: if second is the lower form, secondToFirst
  // becomes lowerToHigher.
  return firstLower ? test({lower, higher, firstToSecond, secondToFirst})
                    : test({lower, higher, secondToFirst, firstToSecond});
}

}  // namespace

bool xk_Shape_Intersects(const xkShape& a, const xkM34* ma, const xkShape& b, const xkM34* mb) {
  xkM34 aToB, bToA;
  xk_M34_RelativePair(&aToB, &bToA, mb, ma);
  // A half-space adds nothing to its shape's bounds, so comparing them could reject a pair that
  // does overlap.
  if (!((a.flags | b.flags) & XK_SHAPE_UNBOUNDED)) {
    xkBox bInA;
    // The box of b is re-boxed in a's frame and can only become looser, so this step may let a
    // distant pair through but does not drop a touching one.
    xk_Box_Transform(&bInA, b.bounds, bToA);
    if (!xk_Box_Overlaps(bInA, a.bounds)) return false;
  }
  // Stops at the first overlapping pair; a shape without forms overlaps nothing.
  for (const xkForm* fa = a.forms; fa != nullptr; fa = fa->next)
    for (const xkForm* fb = b.forms; fb != nullptr; fb = fb->next)
      if (TestPair(*fa, *fb, aToB, bToA)) return true;
  return false;
}

bool xk_Form_IntersectsCurrentPair(const xkFormPair& pair) {
  XK_ASSERT(pair.a != nullptr && pair.b != nullptr);
  bool singular = false;
  // Checked before the inversion below, as a singular matrix has no inverse.
  xk_M34_Determinant(pair.bToA, &singular);
  if (singular) return false;
  xkM34 aToB;
  xk_M34_Invert(&aToB, pair.bToA);
  // Form b goes in as first, which makes it the lower form on equal kinds and makes bToA the
  // first-to-second matrix.
  return TestPair(*pair.b, *pair.a, pair.bToA, aToB);
}

bool xk_Shape_IntersectsForm(const xkM34* boxMatrix, const xkBox& box, const xkShape& shape,
                             const xkM34* shapeMatrix) {
  // A temporary form over the stack array of corners, valid for this call only. Its face count
  // stays zero, which HoldsNothing ignores for an AlignedCuboid.
  xkPolyForm boxForm = {};
  xkV3 corners[8];
  boxForm.kind = K::AlignedCuboid;
  boxForm.poly.bounds = box;
  boxForm.poly.vertexCount = 8;
  boxForm.poly.edgeCount = 12;
  boxForm.poly.vertices = corners;
  // The cast only satisfies the field's type. The edge list is shared, so nothing may write
  // through this pointer.
  boxForm.poly.edges = const_cast<xkPolyEdge*>(xk_Box_SharedEdges());
  for (int i = 0; i < 8; ++i) corners[i] = xk_Box_Corner(box, i);
  xkM34 boxToShape, shapeToBox;
  xk_M34_RelativePair(&boxToShape, &shapeToBox, shapeMatrix, boxMatrix);
  for (const xkForm* form = shape.forms; form != nullptr; form = form->next)
    if (TestPair(boxForm, *form, boxToShape, shapeToBox)) return true;
  return false;
}

bool xk_Rounded_OverlapCuboid(const xkPolyhedron& rounded, const xkForm& cuboidForm, const xkM34& cuboidToRounded,
                              const xkM34& roundedToCuboid) {
  if (cuboidForm.kind != K::Cuboid) return false;
  const auto& cuboid = As<xkCuboidForm>(cuboidForm);
  xkM34 inverse, boxToRounded, roundedToBox;
  if (!CuboidInverse(cuboid, &inverse)) return false;
  // The two products are inverses of each other and must stay so: placement then cuboidToRounded
  // one way, roundedToCuboid then the inverse placement the other.
  xk_M34_Mul(&boxToRounded, cuboid.placement, cuboidToRounded);
  xk_M34_Mul(&roundedToBox, roundedToCuboid, inverse);
  return xk_Rounded_OverlapPoints(rounded, cuboid.localBox, boxToRounded, roundedToBox);
}

bool xk_Rounded_OverlapHalfSpace(const xkPolyhedron& rounded, const xkForm& halfSpace, const xkM34& halfSpaceToRounded) {
  if (halfSpace.kind != K::HalfSpace && halfSpace.kind != K::AlignedHalfSpace) return false;
  const xkPlane plane = CarryPlane(HalfSpacePlane(halfSpace), halfSpaceToRounded);
  // The radius serves as the reach, so the rounded surface touches the half-space when a core
  // vertex is within one radius of the plane.
  return AnyPointWithin(plane, rounded.vertices, rounded.vertexCount, rounded.radius);
}

}  // namespace XK
