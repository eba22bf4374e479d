// World matrices, relative matrices, space conversion, matrix walks and mirroring.

#include "engine/scene/lump.h"

#include "engine/maths/matrix.h"
#include "engine/scene/lump_local.h"
#include "engine/scene/world.h"

#include <vector>

namespace XK {
namespace {

// Ancestor paths up to this depth are kept on the stack; deeper ones spill into a vector.
constexpr int XK_LUMP_PATH_MAX = 64;

// A null filter accepts every lump. The filter and the count are shared by all list builds, so two
// builds must not run at the same time.
LumpFilter g_listFilter = nullptr;
// Keeps adding up over calls to Lump_BuildWorldMatrixList; Lump_BuildModelList sets it back to 0
// before its walk.
int g_listCount = 0;

// One side of Lump_GetRelativeMatrix: the accumulated matrix and the lump reached.
struct Side {
  const Lump* at;
  int depth;
  xkM34 accumulated;
};

// Counts the lump itself: null gives 0, a parentless lump 1 and its child 2. Equal depths
// therefore mean that both sides are null or neither is.
int Depth(const Lump* lump) {
  int depth = 0;
  for (; lump; lump = lump->parent) {
    ++depth;
  }
  return depth;
}

// Moves one level up, extending the accumulated matrix by the local matrix of the lump being left.
// A world-space lump's local matrix is already absolute, so the climb jumps past its ancestors to
// null and depth 0. The side must not be at null already.
void Step(Side* side) {
  xkM34 product;
  xk_M34_Mul(&product, side->accumulated, side->at->local);
  side->accumulated = product;
  if (side->at->flags & XK_LUMP_FLAG_WORLD_SPACE) {
    side->at = nullptr;
    side->depth = 0;
  } else {
    side->at = side->at->parent;
    --side->depth;
  }
}

// The inverse of m, or m itself when it is singular: scene data never stops the program.
void InvertOrKeep(xkM34* out, const xkM34& m) {
  bool singular = false;
  xk_M34_Determinant(m, &singular);
  if (singular) {
    *out = m;
  } else {
    xk_M34_Invert(out, m);
  }
}

} // namespace

void xk_Lump_ComputeWorld(Lump* lump) {
  const Lump* parent = lump->parent;
  if (!parent || (lump->flags & XK_LUMP_FLAG_WORLD_SPACE)) {
    lump->world = lump->local;
  } else if (lump->flags & XK_LUMP_FLAG_ABSOLUTE_ROTATION) {
    // The casts copy only the 3x3 part; the position then comes from the parent alone, and the
    // local translation plays no part.
    static_cast<xkM33&>(lump->world) = static_cast<const xkM33&>(lump->local);
    lump->world.t = parent->world.t;
  } else {
    xk_M34_Mul(&lump->world, lump->local, parent->world);
  }
}

namespace {

struct MatrixWalk {
  LumpMatrixCallback callback;
  void* user;
  Lump* walkRoot;
  bool haveInverseRoot;
  xkM34 inverseRoot;
};

// Visits the lump before its children. A non-zero callback result ends the whole walk and is
// passed up to the caller.
int WalkWithMatrix(MatrixWalk& walk, Lump* lump, const xkM34& matrix) {
  if (int result = walk.callback(lump, matrix, walk.user)) {
    return result;
  }
  for (Lump* child = lump->firstChild; child; child = child->nextSibling) {
    xkM34 childMatrix;
    if (child->flags & XK_LUMP_FLAG_WORLD_SPACE) {
      // The inverse of the walk root's world matrix brings an absolute child matrix into the
      // root's space. It is worked out once, when the first world-space child turns up, and kept
      // for the rest of the walk.
      if (!walk.haveInverseRoot) {
        Lump_GetRelativeMatrix(&walk.inverseRoot, nullptr, walk.walkRoot);
        walk.haveInverseRoot = true;
      }
      xk_M34_Mul(&childMatrix, child->local, walk.inverseRoot);
    } else {
      xk_M34_Mul(&childMatrix, child->local, matrix);
    }
    if (int result = WalkWithMatrix(walk, child, childMatrix)) {
      return result;
    }
  }
  return 0;
}

} // namespace

void Lump_UpdateWorldMatrix(World* world, Lump* lump, uint32_t stamp) {
  if (lump->worldStamp == stamp) {
    return;
  }
  // Such a lump keeps its old matrix until the world's lights change. Its stamp stays old as well,
  // so the test is repeated on the next call, and XK_LUMP_FLAG_MOVED is not set.
  if ((lump->updateOptions & 1) && world && !world->lightsChanged) {
    return;
  }
  xk_Lump_ComputeWorld(lump);
  lump->worldStamp = stamp;
  lump->flags |= XK_LUMP_FLAG_MOVED;
}

// Collects the lumps from job.lump upwards, then updates them topmost first, since each matrix is
// built from its parent's. The world's root is left out, so its matrix must already be current.
void Lump_UpdateWorldMatrixPath(const LumpMatrixJob& job) {
  const Lump* root = job.world ? job.world->root : nullptr;
  Lump* path[XK_LUMP_PATH_MAX];
  int count = 0;
  std::vector<Lump*> deepPath;
  for (Lump* at = job.lump; at && at != root; at = at->parent) {
    if (count < XK_LUMP_PATH_MAX) {
      path[count++] = at;
    } else {
      deepPath.push_back(at);
    }
  }
  // The vector holds the highest ancestors, so it goes first and in reverse. With 70 lumps on the
  // path, the array has the nearest 64 and the vector the upper 6, the topmost last.
  for (auto it = deepPath.rbegin(); it != deepPath.rend(); ++it) {
    Lump_UpdateWorldMatrix(job.world, *it, job.stamp);
  }
  while (count > 0) {
    Lump_UpdateWorldMatrix(job.world, path[--count], job.stamp);
  }
}

// Climbs from both lumps to the first point they share, which may be null for world space, then
// joins the first path with the inverse of the second.
void Lump_GetRelativeMatrix(xkM34* out, const Lump* from, const Lump* to) {
  if (from == to) {
    xk_M34_SetIdentity(out);
    return;
  }
  Side a{from, Depth(from), {}};
  Side b{to, Depth(to), {}};
  xk_M34_SetIdentity(&a.accumulated);
  xk_M34_SetIdentity(&b.accumulated);
  while (a.depth > b.depth) {
    Step(&a);
  }
  while (b.depth > a.depth) {
    Step(&b);
  }
  while (a.at != b.at) {
    Step(&a);
    Step(&b);
    // A world-space lump drops its side straight to depth 0, so the sides can become uneven again.
    // Levelling them here lets the other side climb to null too and keeps Step from being called
    // on null.
    while (a.depth > b.depth) {
      Step(&a);
    }
    while (b.depth > a.depth) {
      Step(&b);
    }
  }
  if (!from) {
    InvertOrKeep(out, b.accumulated);
  } else if (!to) {
    *out = a.accumulated;
  } else {
    xkM34 inverse;
    InvertOrKeep(&inverse, b.accumulated);
    xk_M34_Mul(out, a.accumulated, inverse);
  }
}

void Lump_ConvertToWorldSpace(Lump* lump) {
  if (!lump || (lump->flags & XK_LUMP_FLAG_WORLD_SPACE)) {
    return;
  }
  xkM34 m;
  Lump_GetRelativeMatrix(&m, lump->parent, nullptr);
  // Copied first so that the product is not written over a matrix it is still reading.
  xkM34 local = lump->local;
  xk_M34_Mul(&lump->local, local, m);
  // The hook runs when the local matrix is already converted but the flag still shows the old
  // space; the second argument gives the new one, 1 for world and 0 for local.
  if (const auto& hooks = xk_Lump_GetHooks(); hooks.recordSpaceChange) {
    hooks.recordSpaceChange(lump, 1);
  }
  lump->flags |= XK_LUMP_FLAG_WORLD_SPACE;
}

void Lump_ConvertToLocalSpace(Lump* lump) {
  if (!lump || !(lump->flags & XK_LUMP_FLAG_WORLD_SPACE)) {
    return;
  }
  xkM34 m;
  Lump_GetRelativeMatrix(&m, nullptr, lump->parent);
  xkM34 local = lump->local;
  xk_M34_Mul(&lump->local, local, m);
  if (const auto& hooks = xk_Lump_GetHooks(); hooks.recordSpaceChange) {
    hooks.recordSpaceChange(lump, 0);
  }
  lump->flags &= ~XK_LUMP_FLAG_WORLD_SPACE;
}

int Lump_ForEachWithMatrix(Lump* root, LumpMatrixCallback callback, const xkM34& matrix, void* user) {
  if (!root) {
    return 0;
  }
  MatrixWalk walk{callback, user, root, false, {}};
  return WalkWithMatrix(walk, root, matrix);
}

void Lump_SetListFilter(LumpFilter filter) { g_listFilter = filter; }
int Lump_GetListCount() { return g_listCount; }

// Pushes each accepted lump on the front, so visiting A, B, C yields C, B, A, ending in whatever
// *listHead held before; the caller must initialise it. Each lump has a single listLink, so
// building another list relinks it. The world matrices written are relative to root.
int Lump_BuildWorldMatrixList(Lump* root, Lump** listHead) {
  if (!root) {
    return 0;
  }
  Lump_ForEachWithMatrix(
      root,
      [](Lump* lump, const xkM34& matrix, void* user) {
        if (!g_listFilter || g_listFilter(lump)) {
          Lump** head = static_cast<Lump**>(user);
          lump->listLink = *head;
          *head = lump;
          lump->world = matrix;
          ++g_listCount;
        }
        return 0;
      },
      *xk_M34_GetIdentity(), listHead);
  return 0;
}

Lump* Lump_BuildModelList(Lump* root, int* count) {
  LumpFilter previous = g_listFilter;
  g_listFilter = Lump_IsModelOrLOD;
  g_listCount = 0;
  Lump* head = nullptr;
  Lump_BuildWorldMatrixList(root, &head);
  // Puts the caller's filter back, so a filter set through Lump_SetListFilter survives this call.
  g_listFilter = previous;
  if (count) {
    *count = g_listCount;
  }
  return head;
}

bool Lump_UpdateMirrored(Lump* lump) {
  const bool parentMirrored = lump->parent && (lump->parent->flags & XK_LUMP_FLAG_MIRRORED);
  // A negative determinant means the local matrix mirrors, and two mirrorings cancel: a mirrored
  // parent with a local determinant of -1 gives false. The parent's flag has to be up to date, so
  // update parents first.
  const bool mirrored = parentMirrored != (xk_M34_Determinant(lump->local) < 0.0f);
  if (mirrored) {
    lump->flags |= XK_LUMP_FLAG_MIRRORED;
  } else {
    lump->flags &= ~XK_LUMP_FLAG_MIRRORED;
  }
  return mirrored;
}

} // namespace XK
