// Searches and walks over the lump tree (pre-order: a node, then its children in sibling order).

#include "engine/scene/lump.h"

#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/log/log.h"

#include <strings.h>

namespace XK {

// Case is ignored and the first match in pre-order wins, so a deep match under an early sibling
// beats a shallow one under a later sibling. Lumps without a name are skipped.
Lump* Lump_FindByName(Lump* root, const char* name) {
  if (!name) {
    return nullptr;
  }
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) {
    if (lump->name && strcasecmp(lump->name, name) == 0) {
      return lump;
    }
  }
  return nullptr;
}

// The path is a depth followed by one child index per level: 2, 0, 3 means the fourth child of
// root's first child, and depth 0 means root itself.
Lump* Lump_FindByIndexPath(Lump* root, MemReader* cursor) {
  const uint32_t depth = xk_Mem_ReadVarInt(cursor);
  Lump* lump = root;
  // When a child is missing the loop stops early and leaves the remaining indices unread, so the
  // cursor is then still inside the path.
  for (uint32_t level = 0; level < depth && lump; ++level) {
    const uint32_t index = xk_Mem_ReadVarInt(cursor);
    if (cursor->overrun) {
      return nullptr;
    }
    // An index too large for int becomes -1, which Lump_GetChild rejects.
    lump = Lump_GetChild(lump, int(index > 0x7FFFFFFF ? -1 : index));
  }
  // Also catches an overrun while reading the depth itself, when the loop may not have run at all.
  return cursor->overrun ? nullptr : lump;
}

Lump* Lump_GetChild(Lump* lump, int index) {
  if (!lump || index < 0) {
    return nullptr;
  }
  Lump* child = lump->firstChild;
  for (; child && index > 0; --index) {
    child = child->nextSibling;
  }
  return child;
}

int Lump_CountChildren(const Lump* lump) {
  int count = 0;
  for (const Lump* child = lump ? lump->firstChild : nullptr; child; child = child->nextSibling) {
    ++count;
  }
  return count;
}

// Climbs until some ancestor has a next sibling. Stopping at root before looking at its siblings
// keeps the walk inside the subtree; with a null root it climbs to the top of the whole tree.
Lump* Lump_NextSkippingChildren(Lump* lump, Lump* root) {
  for (Lump* at = lump; at && at != root; at = at->parent) {
    if (at->nextSibling) {
      return at->nextSibling;
    }
  }
  return nullptr;
}

// The step for pre-order loops. It reads the links of the current lump, so a loop body must not
// unlink or free that lump before stepping.
Lump* Lump_NextInTree(Lump* lump, Lump* root) {
  if (!lump) {
    return nullptr;
  }
  if (lump->firstChild) {
    return lump->firstChild;
  }
  return Lump_NextSkippingChildren(lump, root);
}

// The first nonzero callback result ends the whole walk and is returned. The callback may unlink
// the lump it gets but must not free it, because its firstChild is read afterwards.
int Lump_ForEach(Lump* root, LumpCallback callback, void* user) {
  if (!root) {
    return 0;
  }
  if (int result = callback(root, user)) {
    return result;
  }
  for (Lump* child = root->firstChild; child;) {
    Lump* next = child->nextSibling; // the callback may unlink the child
    if (int result = Lump_ForEach(child, callback, user)) {
      return result;
    }
    child = next;
  }
  return 0;
}

// Unlike Lump_ForEach, a result only prunes: bit 2 skips the children of that lump, while its
// siblings are still visited. A result of 1 changes nothing, and results from below root are
// dropped.
int Lump_VisitTree(Lump* root, LumpCallback callback, void* user) {
  if (!root) {
    return 0;
  }
  if (int result = callback(root, user); result & 2) {
    return result;
  }
  for (Lump* child = root->firstChild; child;) {
    Lump* next = child->nextSibling;
    Lump_VisitTree(child, callback, user);
    child = next;
  }
  return 0;
}

void Lump_SetFlagsOnTree(Lump* root, uint32_t bits) {
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) {
    lump->flags |= bits;
  }
}

void Lump_ClearFlagsOnTree(Lump* root, uint32_t bits) {
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) {
    lump->flags &= ~bits;
  }
}

// Counts and logs null-type lumps with at most one child; the tree is left as it is.
int Lump_CountSuperfluousNullLumps(Lump* root) {
  int count = 0;
  for (Lump* lump = root; lump; lump = Lump_NextInTree(lump, root)) {
    const int children = Lump_CountChildren(lump);
    if (lump->type == XK_LUMP_TYPE_NULL && children <= 1) {
      xk_Log_Printf("SuperfluousNullLump %s - %s - NChidren %d - %p\n", lump->name ? lump->name : "",
                    (lump->flags & XK_LUMP_FLAG_ACTIVE) ? "ACTIVE" : "NOT ACTIVE", children,
                    static_cast<void*>(lump));
      ++count;
    }
  }
  return count;
}

} // namespace XK
