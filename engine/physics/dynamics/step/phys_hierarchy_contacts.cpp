#include "engine/maths/box.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/step/phys_island_contacts.h"

namespace XK {

namespace {

constexpr int kParts = 64;

struct Tester {
  xkConstraintRow* rows;
  int count;

  // One body against another, when their filters let them collide.
  void Single(xkDynObject* x, xkDynObject* y) {
    if (xk_PhysCore_PairFiltered(*x, *y) || !xk_Box_Overlaps(x->step.sweptBox, y->step.sweptBox)) return;
    if ((x->physicsFlags & y->physicsFlags) & XK_PHYS_NO_SAME_FLAG_COLLISION) return;
    count = xk_PhysContact_Pair(x, y, rows, count);
  }
  // Body X against Y and each of Y's descendants.
  void BodyAgainstTree(xkDynObject* x, xkDynObject* y) {
    Single(x, y);
    for (xkDynObject* child = y->firstChild; child; child = child->next) BodyAgainstTree(x, child);
  }
  // Subtree X against subtree Y, where their top bodies' hierarchy boxes overlap.
  void TreeAgainstTree(xkDynObject* x, xkDynObject* y) {
    if (!xk_Box_Overlaps(x->step.hierarchyBox, y->step.hierarchyBox)) return;
    BodyAgainstTree(x, y);
    for (xkDynObject* child = x->firstChild; child; child = child->next) TreeAgainstTree(child, y);
  }
  // Inside a subtree: each body against its grandchildren's subtrees, and each two siblings'
  // subtrees against each other.
  void Inside(xkDynObject* body) {
    for (xkDynObject* child = body->firstChild; child; child = child->next) {
      for (xkDynObject* grandchild = child->firstChild; grandchild; grandchild = grandchild->next) {
        BodyAgainstTree(body, grandchild);
      }
      for (xkDynObject* later = child->next; later; later = later->next) TreeAgainstTree(child, later);
      Inside(child);
    }
  }
  // O and the children attached to it (and to them, on down) against a subtree.
  void AttachedAgainst(xkDynObject* o, xkDynObject* tree) {
    BodyAgainstTree(o, tree);
    for (xkDynObject* child = o->firstChild; child; child = child->next) {
      if ((child->physicsFlags & XK_PHYS_ATTACHED) && child != tree) AttachedAgainst(child, tree);
    }
  }
};

// O's children, a child using the second box replaced by its own children.
void Parts(xkDynObject* body, xkDynObject** parts, int* count) {
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    if (child->physicsFlags & XK_PHYS_SECOND_BOX) {
      Parts(child, parts, count);
    } else if (*count < kParts) {
      parts[(*count)++] = child;
    }
  }
}

}  // namespace

int xk_PhysCore_HierarchyContacts(xkDynObject* body, xkConstraintRow* rows, int count) {
  xkDynObject* parts[kParts];
  int partCount = 0;
  Parts(body, parts, &partCount);
  const xkBox& reference = (body->physicsFlags & XK_PHYS_SECOND_BOX) ? body->step.secondBox : body->step.hierarchyBox;
  Tester tester{rows, count};
  for (int i = 0; i < partCount; ++i) {
    xkDynObject* part = parts[i];
    xkDynObject* first = part->firstChild;
    if (first && xk_Box_Overlaps(first->step.hierarchyBox, reference)) tester.AttachedAgainst(body, first);
    tester.Inside(part);
    for (int j = i + 1; j < partCount; ++j) tester.TreeAgainstTree(part, parts[j]);
  }
  return tester.count;
}

}  // namespace XK
