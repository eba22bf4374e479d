#pragma once
// Overlap tests between two forms in different frames, and between two shapes.
//
// Every test comes from one table indexed by the two form kinds: the form of the smaller
// kind is the "lower" form, the other the "higher" one, and the test works in whichever of
// the two frames suits it. A pair with no test never overlaps: RoundedPolyhedron against
// WireFrame, Cuboid, AlignedHalfSpace and HalfSpace (physics tests a rounded body against
// cuboids and half-spaces through the xk_Rounded_* entries below), and every pair with a
// CrushableCuboid (its owner tests it). Tests answer
// whether the solids share a point (touching counts, except for two spheres, which must be
// strictly nearer than the sum of their radii); no contact data comes out. A WireFrame takes
// part through its edges; a Polygon is a flat plate.
//
// Matrices map each frame into a common one (null is the identity) and must be rigid
// motions (rotation and translation): distances are measured in the forms' own frames.
//
// The tests take their frames as arguments and keep no state: any thread, one caller per
// shape at a time.

#include "engine/maths/collision/form.h"
#include "engine/maths/types.h"

namespace XK {

// True when some form of a (under ma) overlaps some form of b (under mb). Unless one shape
// holds a half-space, the shapes' bounds are compared first.
bool xk_Shape_Intersects(const xkShape& a, const xkM34* ma, const xkShape& b, const xkM34* mb);

// The form pair the physics code tests: form a, form b and the matrix carrying b's frame
// into a's.
struct xkFormPair {
  const xkForm* a;
  const xkForm* b;
  xkM34 bToA;
};
// The pair's table test; with equal kinds b is taken as the lower form.
bool xk_Form_IntersectsCurrentPair(const xkFormPair& pair);

// True when some form of the shape (under shapeMatrix) overlaps the axis-aligned box (under
// boxMatrix); the box is tested as an AlignedCuboid form.
bool xk_Shape_IntersectsForm(const xkM34* boxMatrix, const xkBox& box, const xkShape& shape,
                             const xkM34* shapeMatrix);

// Two convex polyhedra grown by the margins marginLower and marginHigher: true when they
// are no farther apart than the sum. lowerToHigher carries the lower's frame into the
// higher's and higherToLower is its inverse.
bool xk_Polyhedra_OverlapWithMargin(const xkPolyhedron& higher, const xkPolyhedron& lower,
                                    const xkM34& lowerToHigher, const xkM34& higherToLower, float marginLower,
                                    float marginHigher);

// Entries physics calls with its own pair, outside the table. Matrices are rigid as above.
// A rounded polyhedron (grown by its radius) against an axis-aligned box in the box's own frame.
bool xk_Rounded_OverlapPoints(const xkPolyhedron& rounded, const xkBox& box, const xkM34& boxToRounded,
                              const xkM34& roundedToBox);
// A rounded polyhedron against a Cuboid form (false for any other kind).
bool xk_Rounded_OverlapCuboid(const xkPolyhedron& rounded, const xkForm& cuboid, const xkM34& cuboidToRounded,
                              const xkM34& roundedToCuboid);
// A rounded polyhedron against an AlignedHalfSpace or HalfSpace form (false for any other kind).
bool xk_Rounded_OverlapHalfSpace(const xkPolyhedron& rounded, const xkForm& halfSpace, const xkM34& halfSpaceToRounded);

}  // namespace XK
