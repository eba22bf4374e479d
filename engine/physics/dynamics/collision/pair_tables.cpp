#include "engine/foundation/core/fatal.h"
#include "engine/physics/dynamics/collision/pair_local.h"

namespace XK {

namespace {

// The routine with the two sides of the current pair exchanged.
template <xkPairRoutine Routine>
void Mirrored(xkPreparedVertex* first, xkPreparedVertex* second, int firstCount, int secondCount) {
  xk_PhysObject_SwapPair();
  Routine(second, first, secondCount, firstCount);
  xk_PhysObject_SwapPair();
}

void NullForm(xkPreparedVertex*, xkPreparedVertex*, int, int) { XK_FATAL("Physics", "Null form"); }
void Unsupported(xkPreparedVertex*, xkPreparedVertex*, int, int) { XK_FATAL("Physics", "Unsupported form"); }
void Nothing(xkPreparedVertex*, xkPreparedVertex*, int, int) {}

// Cell codes: N null, U unsupported, - nothing; the families by their letters, a lower-case
// code is the mirrored cell of its upper-case routine.
xkPairRoutine Routine(char code) {
  switch (code) {
    case 'N': return NullForm;
    case 'U': return Unsupported;
    case '-': return Nothing;
    case 'P': return xk_PhysObject_PolyhedronPair;
    case 'S': return xk_PhysObject_SpherePolyhedron;
    case 's': return Mirrored<xk_PhysObject_SpherePolyhedron>;
    case '2': return xk_PhysObject_SphereSphere;
    case 'T': return xk_PhysObject_TicTacSphere;
    case 't': return Mirrored<xk_PhysObject_TicTacSphere>;
    case 'C': return xk_PhysObject_TicTacPair;
    case 'Q': return xk_PhysObject_TicTacPolyhedron;
    case 'q': return Mirrored<xk_PhysObject_TicTacPolyhedron>;
    case 'B': return xk_PhysObject_RoundedBox;
    case 'b': return Mirrored<xk_PhysObject_RoundedBox>;
    case 'R': return xk_PhysObject_RoundedPair;
    case 'r': return Mirrored<xk_PhysObject_RoundedPair>;
    case 'O': return xk_PhysObject_RoundedSphere;
    case 'o': return Mirrored<xk_PhysObject_RoundedSphere>;
    case 'K': return xk_PhysObject_RoundedTicTac;
    case 'k': return Mirrored<xk_PhysObject_RoundedTicTac>;
    case 'I': return xk_PhysObject_OverlapForms;
    case 'X': return xk_PhysObject_OverlapBoxRounded;
    case 'E': return xk_PhysObject_OverlapPolyhedra;
    case 'Z': return xk_PhysObject_OverlapRounded;
    default: return NullForm;
  }
}

// Rows and columns by form kind: Null, AlignedCuboid, Polyhedron, WireFrame, Polygon, Sphere,
// TicTac, Cuboid, AlignedHalfSpace, HalfSpace, RoundedPolyhedron, CrushableCuboid.
constexpr const char* kSweep[XK_FORM_KIND_COUNT] = {
    "NNNNNNNNNNNN",  // Null
    "NPPPPSqUUUbP",  // AlignedCuboid
    "NPPPPSqUUUrP",  // Polyhedron
    "NPPPPSqUUUrP",  // WireFrame
    "NPPPPSqUUUrP",  // Polygon
    "Nssss2tUUUos",  // Sphere
    "NQQQQTCUUUkQ",  // TicTac
    "NUUUUUUUUUUU",  // Cuboid
    "NUUUUUUUUUUU",  // AlignedHalfSpace
    "NUUUUUUUUUUU",  // HalfSpace
    "NBRRROKUUURR",  // RoundedPolyhedron
    "NPPPPSqUUUbP",  // CrushableCuboid
};
constexpr const char* kOverlap[XK_FORM_KIND_COUNT] = {
    "NNNNNNNNNNNN",  // Null
    "NEE-E-IUUUXE",  // AlignedCuboid
    "NEE-E-IUUUZE",  // Polyhedron
    "N-----IUUUZ-",  // WireFrame
    "NE----IUUUZE",  // Polygon
    "N------UUUI-",  // Sphere
    "N-III--UUUI-",  // TicTac
    "NUUUUUUUUUUU",  // Cuboid
    "NUUUUUUUUUUU",  // AlignedHalfSpace
    "NUUUUUUUUUUU",  // HalfSpace
    "NXZZZIIUUUZZ",  // RoundedPolyhedron
    "NEE-E-IUUUZE",  // CrushableCuboid
};

xkPairRoutine Cell(const char* const* table, xkFormKind first, xkFormKind second) {
  const int row = static_cast<int>(first), column = static_cast<int>(second);
  if (row < 0 || row >= XK_FORM_KIND_COUNT || column < 0 || column >= XK_FORM_KIND_COUNT) return Unsupported;
  return Routine(table[row][column]);
}

}  // namespace

xkPairRoutine xk_PhysObject_SweepTable(xkFormKind first, xkFormKind second) { return Cell(kSweep, first, second); }
xkPairRoutine xk_PhysObject_OverlapTable(xkFormKind first, xkFormKind second) { return Cell(kOverlap, first, second); }

}  // namespace XK
