#pragma once
// Collision forms and shapes.
//
// A form is one collision primitive: a box, a convex polyhedron (solid, flat or rounded), a
// wire frame, a sphere, a capsule ("tic-tac"), an oriented box or a half-space. A shape is a
// linked list of forms in one frame with their common bounds. Physics builds shapes, keeps
// their forms current and asks the queries of form_query.h (points and segments) and
// form_pair.h (form against form).
//
// Records: every form begins with xkForm (its kind and the link to the next form of its
// shape) and continues with its kind's body (the xk...Form records below; cast with
// xk_Form_As). The creator fills the defining values; xk_Form_Update derives the rest.
// Forms and all their arrays come zero-filled from the engine allocator; with a parent block
// they are its children and are freed with it (a shape is the parent of its forms, a form of
// its arrays). No allocation happens after creation.
//
// Half-spaces: a point p is behind the plane (n, d) when n.p - d < 0, and the solid of a
// half-space is the open set behind its plane. An AlignedHalfSpace is the plane whose normal
// is the unit axis (negated for the Minus side) with distance = value: XPlus holds
// {x < value}, XMinus holds {x > -value}. Every routine of this library (bounds, pair tests,
// containment, casts) reads both half-space kinds this one way.
//
// Threads: no shared state; a form may be used by one thread at a time.

#include <cstdint>
#include <type_traits>

#include "engine/foundation/core/asserts.h"
#include "engine/maths/polyhedron.h"
#include "engine/maths/types.h"

namespace XK {

// Stored as a 32-bit signed integer at the head of every form.
enum class xkFormKind : int32_t {
  Null = 0,
  AlignedCuboid = 1,
  Polyhedron = 2,
  WireFrame = 3,
  Polygon = 4,
  Sphere = 5,
  TicTac = 6,
  Cuboid = 7,
  AlignedHalfSpace = 8,
  HalfSpace = 9,
  RoundedPolyhedron = 10,
  CrushableCuboid = 11,
};
inline constexpr int XK_FORM_KIND_COUNT = 12;

// Axis codes of an AlignedHalfSpace: axis * 2 + side.
enum class xkHalfSpaceAxis : int32_t { XPlus = 0, XMinus = 1, YPlus = 2, YMinus = 3, ZPlus = 4, ZMinus = 5 };

// Header shared by every kind.
struct xkForm {
  xkFormKind kind;
  int32_t reserved0;
  xkForm* next;  // next form of the owning shape, null at the end
  int32_t reserved1;
};

// AlignedCuboid, Polyhedron, WireFrame, Polygon and RoundedPolyhedron. For an AlignedCuboid
// poly.bounds is the cuboid itself, poly.vertices its 8 corners and poly.edges the shared
// box-edge table; the rest stays zero.
struct xkPolyForm : xkForm {
  xkPolyhedron poly;
};

struct xkSphereForm : xkForm {
  xkBox bounds;
  float radius;
  xkV3 centre;
  float radiusSquared;
};

// Every point within radius of the segment a-b.
struct xkTicTacForm : xkForm {
  xkBox bounds;
  float radius;
  uint8_t noSecondEnd;  // the dynamics leaves the end cap at b out of some pair tests
  uint8_t reserved[3];
  xkV3 a, b;
};

// The box localBox carried by placement (local to shape space). bounds and corners are in
// shape space; edges is the shared box-edge table; planes stays null.
struct xkCuboidForm : xkForm {
  xkBox bounds;
  int16_t vertexCount, edgeCount, faceCount;
  xkV3* corners;
  xkPolyEdge* edges;
  xkPlane* planes;
  xkBox localBox;
  xkM34 placement;
};

struct xkAlignedHalfSpaceForm : xkForm {
  xkHalfSpaceAxis axis;
  float value;
};

struct xkHalfSpaceForm : xkForm {
  xkPlane plane;
};

// Laid out as an AlignedCuboid, then seven words that belong to the physics code that crushes
// it. This library never recomputes its corners or bounds.
struct xkCrushableCuboidForm : xkForm {
  xkBox bounds;
  int16_t vertexCount, edgeCount, faceCount;
  xkV3* corners;
  xkPolyEdge* edges;
  xkPlane* planes;
  uint32_t ownerWords[7];
};

// Shape flags.
inline constexpr uint32_t XK_SHAPE_UNBOUNDED = 0x1;   // holds a half-space
inline constexpr uint32_t XK_SHAPE_CRUSHABLE = 0x2;   // holds a CrushableCuboid

struct xkShape {
  int32_t reserved0;
  uint32_t flags;
  xkForm* forms;  // first form
  int16_t reserved1;
  uint16_t workSize;  // scratch bytes physics needs to hold any one form in another frame
  xkBox bounds;
};

static_assert(kIsMathsValue<xkShape>);

// Corner i of a box: bit 0 max x, bit 1 max y, bit 2 max z.
inline xkV3 xk_Box_Corner(const xkBox& box, int i) {
  return {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
}
// The 12 edges of a box between corners numbered as above (shared, never written).
const xkPolyEdge* xk_Box_SharedEdges();

// True when a form of the kind is laid out as the record T.
template <typename T>
constexpr bool xk_Form_HasRecord(xkFormKind kind) {
  using K = xkFormKind;
  if constexpr (std::is_same_v<T, xkPolyForm>)
    return kind == K::AlignedCuboid || kind == K::Polyhedron || kind == K::WireFrame || kind == K::Polygon ||
           kind == K::RoundedPolyhedron;
  else if constexpr (std::is_same_v<T, xkSphereForm>) return kind == K::Sphere;
  else if constexpr (std::is_same_v<T, xkTicTacForm>) return kind == K::TicTac;
  else if constexpr (std::is_same_v<T, xkCuboidForm>) return kind == K::Cuboid;
  else if constexpr (std::is_same_v<T, xkAlignedHalfSpaceForm>) return kind == K::AlignedHalfSpace;
  else if constexpr (std::is_same_v<T, xkHalfSpaceForm>) return kind == K::HalfSpace;
  else if constexpr (std::is_same_v<T, xkCrushableCuboidForm>) return kind == K::CrushableCuboid;
  else return false;
}

// The form as its kind's record; asserts that the kind has that record.
template <typename T>
T* xk_Form_As(xkForm* form) {
  XK_ASSERT(xk_Form_HasRecord<T>(form->kind));
  return static_cast<T*>(form);
}
template <typename T>
const T* xk_Form_As(const xkForm* form) {
  XK_ASSERT(xk_Form_HasRecord<T>(form->kind));
  return static_cast<const T*>(form);
}

// Size in bytes of a kind's record; 0 for Null. An unknown kind raises the fatal report.
int xk_Form_GetSize(xkFormKind kind);

// A new zero-filled form of the kind with the child blocks its kind needs, or null when memory
// (ERR_OUT_OF_MEMORY) or a count (ERR_INVALID_PARAMETER: negative or above 32767) fails.
// parent (optional) is the block it becomes a child of. Box kinds ignore the counts (8
// corners, 12 shared edges, no faces). Polyhedral kinds size their arrays for the vertex count
// given: edges default to 3v - 6 (at most 32767) and faces to v + 2 below 6 vertices, else
// 2v - 4; WireFrame has no faces, RoundedPolyhedron also keeps edge-face pairs and starts with
// radius 0.1. An unknown kind raises the fatal report. Free with its parent or xk_Shape_Free.
xkForm* xk_Form_Create(void* parent, xkFormKind kind, int vertexCount = 0, int edgeCount = 0, int faceCount = 0);

// Recomputes the derived data from the defining values (see the records). 0, or
// ERR_DYN_CONVEX_HULL when a polyhedral form's hull cannot be built (a point or a segment):
// its edge and face counts are then 0 and its bounds untouched. A solid Polygon becomes a
// Polyhedron and a flat Polyhedron a Polygon. A WireFrame edge that names a missing vertex
// empties its edge list (ERR_INVALID_PARAMETER).
int xk_Form_Update(xkForm* form);

// Volume of a solid form (0 for WireFrame and Polygon). The half-spaces have none: asking
// raises the fatal report.
float xk_Form_Volume(const xkForm& form);

// Scratch bytes physics needs to hold the form in another frame.
int xk_Form_WorkSize(const xkForm& form);

// The shape-space bounds of a form; false for the half-spaces, which have none.
bool xk_Form_Bounds(const xkForm& form, xkBox* out);

// A new zero-filled shape (child of parent when given), holding one new form of the kind as
// its only form unless kind is Null; null when memory or a count fails. Further forms are
// appended with xk_Shape_AppendForm.
xkShape* xk_Shape_Create(void* parent, xkFormKind kind, int vertexCount = 0, int edgeCount = 0, int faceCount = 0);
// Links the form at the end of the shape's list.
void xk_Shape_AppendForm(xkShape* shape, xkForm* form);
// Updates every form and recomputes the flags, work size and bounds. Half-spaces are left out
// of the bounds; a shape of half-spaces only keeps the empty box (min +max float, max -max
// float); a shape without forms gets an all-zero box.
void xk_Shape_UpdateBounds(xkShape* shape);
// The sum of the forms' volumes, but never more than the volume of the shape's bounds; 0 for
// null.
float xk_Shape_Volume(const xkShape* shape);
// Returns a shape, or a free-standing form, with everything under it to the allocator. Does
// nothing for null or once the memory manager has shut down.
void xk_Shape_Free(void* block);

}  // namespace XK
