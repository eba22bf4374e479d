// The vertex preparation of a pair test: each form's vertices carried into the other body's frame
// at the start and at the end of the tick, one routine per form kind.
#include "engine/foundation/core/fatal.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/pair_local.h"
#include "engine/physics/phys_error.h"

namespace XK {

namespace {

int NullForm(const xkForm&, const xkM34&, const xkM34&, xkPreparedVertex*, int) {
  XK_FATAL("Physics", "Null form");
  return -1;
}

int Unsupported(const xkForm&, const xkM34&, const xkM34&, xkPreparedVertex*, int) {
  XK_FATAL("Physics", "Unsupported form");
  return -1;
}

// The form's first `count` vertices into `out`.
int Carry(const xkForm& form, int count, const xkM34& start, const xkM34& end, xkPreparedVertex* out, int room) {
  if (count > XK_PAIR_FORM_VERTICES || count > room) {
    xk_Phys_ReportError("a shape has more vertices than pair collision takes", PHYS_ERR_FORM_KIND);
    return -1;
  }
  for (int i = 0; i < count; ++i) {
    const xkV3 v = xk_PhysObject_FormVertex(form, i);
    xk_M34_TransformPoint(&out[i].start, v, start);
    xk_M34_TransformPoint(&out[i].end, v, end);
  }
  return count;
}

// Box corners, a sphere's centre, a capsule's two end points.
template <int Count>
int Fixed(const xkForm& form, const xkM34& start, const xkM34& end, xkPreparedVertex* out, int room) {
  return Carry(form, Count, start, end, out, room);
}

int Polyhedral(const xkForm& form, const xkM34& start, const xkM34& end, xkPreparedVertex* out, int room) {
  const int count = xk_Form_As<xkPolyForm>(&form)->poly.vertexCount;
  return Carry(form, count > 0 ? count : 0, start, end, out, room);
}

// By form kind: Null, AlignedCuboid, Polyhedron, WireFrame, Polygon, Sphere, TicTac, Cuboid,
// AlignedHalfSpace, HalfSpace, RoundedPolyhedron, CrushableCuboid.
constexpr xkPrepareRoutine kPrepare[XK_FORM_KIND_COUNT] = {
    NullForm,  Fixed<8>,    Polyhedral,  Polyhedral,  Polyhedral, Fixed<1>,
    Fixed<2>,  Unsupported, Unsupported, Unsupported, Polyhedral, Fixed<8>,
};

}  // namespace

xkPrepareRoutine xk_PhysObject_PrepareTable(xkFormKind kind) {
  const int k = static_cast<int>(kind);
  return (k >= 0 && k < XK_FORM_KIND_COUNT) ? kPrepare[k] : Unsupported;
}

}  // namespace XK
