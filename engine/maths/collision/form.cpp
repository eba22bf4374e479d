// Form and shape records: sizes, creation, lists and freeing.

#include "engine/maths/collision/form.h"

#include <algorithm>

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"

namespace XK {
namespace {

// Corner pairs of the 12 box edges, corners numbered by xk_Box_Corner.
xkPolyEdge gBoxEdges[12] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                            {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Counts end up in int16_t fields, so 32767 is the largest that survives the narrowing cast; 32768
// would be stored as a negative number.
constexpr int kMaxCount = 0x7fff;

// A zero-filled block, the child of parent when one is given.
void* AllocZeroed(size_t size, void* parent) {
  if (parent == nullptr) return xk_Mem_Alloc(size, MEM_ZERO);
  // The allocator takes the parent through the address of a pointer, which is why a local variable
  // holds it.
  void* holder = parent;
  return xk_Mem_Alloc(size, MEM_ZERO | MEM_PARENT, &holder);
}

bool IsBoxKind(xkFormKind kind) {
  return kind == xkFormKind::AlignedCuboid || kind == xkFormKind::Cuboid || kind == xkFormKind::CrushableCuboid;
}

// Gives a box kind its 8 corners and the shared edges; the three layouts agree on these
// fields, as their records state.
bool SetUpBoxForm(xkForm* form) {
  // The corners become a child of the form, so freeing the form releases them too, including when
  // creation fails later.
  auto* corners = static_cast<xkV3*>(AllocZeroed(8 * sizeof(xkV3), form));
  if (corners == nullptr) return false;
  auto fill = [&](auto* rec) {
    rec->vertexCount = 8;
    rec->edgeCount = 12;
    rec->faceCount = 0;
    // Every box form points at the one static table. It is not a child block of the form, so it
    // must be neither written nor freed through a form.
    rec->edges = gBoxEdges;
  };
  switch (form->kind) {
    case xkFormKind::AlignedCuboid: {
      xkPolyhedron& poly = static_cast<xkPolyForm*>(form)->poly;
      fill(&poly);
      poly.vertices = corners;
      break;
    }
    case xkFormKind::Cuboid: {
      auto* cuboid = static_cast<xkCuboidForm*>(form);
      fill(cuboid);
      cuboid->corners = corners;
      break;
    }
    // Only CrushableCuboid arrives here, because the caller tests IsBoxKind first. A further box
    // kind needs a case of its own, or it would be written through the wrong record.
    default: {
      auto* crushable = static_cast<xkCrushableCuboidForm*>(form);
      fill(crushable);
      crushable->corners = corners;
      break;
    }
  }
  return true;
}

// Sizes the arrays of a polyhedral form. The kinds whose hull is built get at least the
// capacities the hull builder writes for their vertex count, whatever smaller counts were
// asked, so a build can never run past them.
bool SetUpPolyForm(xkPolyForm* form, int vertexCount, int edgeCount, int faceCount) {
  xkPolyhedron& poly = form->poly;
  // A WireFrame keeps the edges its user lists, so it needs no spare room for a hull build and
  // gets no planes.
  const bool builtByHull = form->kind != xkFormKind::WireFrame;
  const int edgeCapacity = xk_Polyhedron_EdgeCapacity(vertexCount);
  const int faceCapacity = xk_Polyhedron_FaceCapacity(vertexCount);
  poly.vertexCount = static_cast<int16_t>(vertexCount);
  if (vertexCount > 0) {
    poly.vertices = static_cast<xkV3*>(AllocZeroed(vertexCount * sizeof(xkV3), form));
    if (poly.vertices == nullptr) return false;
  }
  // Zero means "not asked" and selects the default. The count and the array size may differ: 8
  // vertices with 12 edges asked store edgeCount 12, but the capacity of 18 decides the allocation
  // for a hull kind.
  poly.edgeCount = static_cast<int16_t>(edgeCount != 0 ? edgeCount : edgeCapacity);
  const int edgeSlots = builtByHull ? std::max<int>(poly.edgeCount, edgeCapacity) : poly.edgeCount;
  if (edgeSlots > 0) {
    poly.edges = static_cast<xkPolyEdge*>(AllocZeroed(edgeSlots * sizeof(xkPolyEdge), form));
    if (poly.edges == nullptr) return false;
  }
  if (!builtByHull) return true;
  poly.faceCount = static_cast<int16_t>(faceCount != 0 ? faceCount : faceCapacity);
  const int faceSlots = std::max<int>(poly.faceCount, faceCapacity);
  poly.planes = static_cast<xkPlane*>(AllocZeroed(faceSlots * sizeof(xkPlane), form));
  if (poly.planes == nullptr) return false;
  if (form->kind == xkFormKind::RoundedPolyhedron) {
    // One entry per edge slot, so the array runs parallel to edges; at least one is allocated, so
    // the request is never for zero bytes.
    poly.edgeFaces = static_cast<xkEdgeFaces*>(AllocZeroed(std::max(edgeSlots, 1) * sizeof(xkEdgeFaces), form));
    if (poly.edgeFaces == nullptr) return false;
    poly.radius = 0.1f;
  }
  return true;
}

// Takes int so that the test happens before the counts are narrowed to int16_t.
bool CountInRange(int count) { return count >= 0 && count <= kMaxCount; }

}  // namespace

const xkPolyEdge* xk_Box_SharedEdges() { return gBoxEdges; }

// The switch has no default, which lets a compiler warn about a kind added without a size. A value
// outside the enum drops through to the fatal report, and the 0 after it makes xk_Form_Create
// refuse the kind.
int xk_Form_GetSize(xkFormKind kind) {
  switch (kind) {
    case xkFormKind::Null: return 0;
    case xkFormKind::AlignedCuboid:
    case xkFormKind::Polyhedron:
    case xkFormKind::WireFrame:
    case xkFormKind::Polygon:
    case xkFormKind::RoundedPolyhedron: return sizeof(xkPolyForm);
    case xkFormKind::Sphere: return sizeof(xkSphereForm);
    case xkFormKind::TicTac: return sizeof(xkTicTacForm);
    case xkFormKind::Cuboid: return sizeof(xkCuboidForm);
    case xkFormKind::AlignedHalfSpace: return sizeof(xkAlignedHalfSpaceForm);
    case xkFormKind::HalfSpace: return sizeof(xkHalfSpaceForm);
    case xkFormKind::CrushableCuboid: return sizeof(xkCrushableCuboidForm);
  }
  XK_FATAL("xk_Form_Create", "Unknown shape");
  return 0;
}

xkForm* xk_Form_Create(void* parent, xkFormKind kind, int vertexCount, int edgeCount, int faceCount) {
  const int size = xk_Form_GetSize(kind);
  // Null has size 0 and is refused here. The counts are checked for every kind, even those that
  // then ignore them.
  if (size == 0 || !CountInRange(vertexCount) || !CountInRange(edgeCount) || !CountInRange(faceCount)) {
    xk_SetLastError(ERR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* form = static_cast<xkForm*>(AllocZeroed(size, parent));
  if (form == nullptr) return nullptr;
  // Must be set before the set-up calls, since both choose their layout from form->kind.
  form->kind = kind;
  bool ok = true;
  // The box test comes first because AlignedCuboid also has the xkPolyForm record and would
  // otherwise get hull arrays sized from the counts. Kinds without arrays, such as Sphere, match
  // neither branch and are finished already.
  if (IsBoxKind(kind))
    ok = SetUpBoxForm(form);
  else if (xk_Form_HasRecord<xkPolyForm>(kind))
    ok = SetUpPolyForm(static_cast<xkPolyForm*>(form), vertexCount, edgeCount, faceCount);
  if (!ok) {
    // Frees the arrays already made with their parent.
    xk_Mem_Free(form);
    // Set after the free, so nothing the free does can replace the error the caller reads.
    xk_SetLastError(ERR_OUT_OF_MEMORY);
    return nullptr;
  }
  return form;
}

xkShape* xk_Shape_Create(void* parent, xkFormKind kind, int vertexCount, int edgeCount, int faceCount) {
  auto* shape = static_cast<xkShape*>(AllocZeroed(sizeof(xkShape), parent));
  if (shape == nullptr) return nullptr;
  // An empty shape is a valid result, and the counts are not looked at.
  if (kind == xkFormKind::Null) return shape;
  shape->forms = xk_Form_Create(shape, kind, vertexCount, edgeCount, faceCount);
  if (shape->forms == nullptr) {
    // The error from the form is saved across the free and put back, so the caller learns why the
    // form failed.
    const int error = xk_LastError();
    xk_Mem_Free(shape);
    xk_SetLastError(error);
    return nullptr;
  }
  return shape;
}

// Walks the addresses of the links rather than the forms, so an empty list needs no special case.
// The form must not be in the list already: appending the last form again would link it to itself
// and later walks would not end. Only the link changes; the allocation parent, flags and bounds
// stay as they were until xk_Shape_UpdateBounds is called.
void xk_Shape_AppendForm(xkShape* shape, xkForm* form) {
  XK_ASSERT(shape != nullptr && form != nullptr && form->next == nullptr);
  xkForm** link = &shape->forms;
  while (*link != nullptr) link = &(*link)->next;
  *link = form;
}

void xk_Shape_Free(void* block) { xk_Mem_Free(block); }

}  // namespace XK
