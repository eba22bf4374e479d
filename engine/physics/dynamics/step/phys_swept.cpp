#include <algorithm>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/step/phys_step.h"

namespace XK {

namespace {

constexpr float kSweptGrowth = 0.015f;
constexpr float kHuge = 3.4e38f;
float g_largestExtent = 0.0f;
float g_smallestExtent = 0.0f;

void Join(xkBox* into, const xkBox& box) {
  into->min = {std::min(into->min.x, box.min.x), std::min(into->min.y, box.min.y), std::min(into->min.z, box.min.z)};
  into->max = {std::max(into->max.x, box.max.x), std::max(into->max.y, box.max.y), std::max(into->max.z, box.max.z)};
}

// A root whose box spans all of X is listed with its world and kept out of the extents, unless
// the world's list is full. True when it is kept out.
bool KeptOutOfExtents(xkDynObject* root) {
  const xkBox& box = root->step.hierarchyBox;
  xkDynWorld* world = root->world;
  if (!world || (box.min.x > -kHuge && box.max.x < kHuge)) return false;
  for (int i = 0; i < world->boundlessCount; ++i) {
    if (world->boundless[i] == root) return true;
  }
  if (world->boundlessCount == XK_BOUNDLESS_ROOTS) return false;
  world->boundless[world->boundlessCount++] = root;
  return true;
}

// The shape's local box through the committed and the working matrix, grown on every side. A
// shape without a box bounds nothing, unless it is unbounded (then it bounds all space).
xkBox Swept(const xkDynObject& body) {
  xkBox out = {{kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge}};
  const xkBox* local = body.shape ? &body.shape->bounds : nullptr;
  if (!local || local->min.x > local->max.x) {
    if (body.shape && (body.shape->flags & XK_SHAPE_UNBOUNDED)) out = {{-kHuge, -kHuge, -kHuge}, {kHuge, kHuge, kHuge}};
    return out;
  }
  for (const xkM34* m : {&body.dynamicsMatrix, &body.step.workingMatrix}) {
    for (int i = 0; i < 8; ++i) {
      xkV3 p;
      xk_M34_TransformPoint(&p, xk_Box_Corner(*local, i), *m);
      Join(&out, {p, p});
    }
  }
  out.min = {out.min.x - kSweptGrowth, out.min.y - kSweptGrowth, out.min.z - kSweptGrowth};
  out.max = {out.max.x + kSweptGrowth, out.max.y + kSweptGrowth, out.max.z + kSweptGrowth};
  return out;
}

}  // namespace

float xk_PhysCore_LargestExtent() { return g_largestExtent; }
float xk_PhysCore_SmallestExtent() { return g_smallestExtent; }

void xk_PhysCore_ClearExtents() {
  g_largestExtent = 0.0f;
  g_smallestExtent = 0.0f;
}

void xk_PhysCore_SweptBounds(xkDynObject* body, xkDynObject* root, xkBox* parentBox) {
  body->step.sweptBox = Swept(*body);
  body->step.hierarchyBox = body->step.sweptBox;
  if (body == root) root->step.secondBox = {{kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge}};
  if (body->physicsFlags & XK_PHYS_SECOND_BOX) Join(&root->step.secondBox, body->step.sweptBox);
  for (xkDynObject* child = body->firstChild; child; child = child->next) {
    xk_PhysCore_SweptBounds(child, root, &body->step.hierarchyBox);
  }
  if (parentBox) Join(parentBox, body->step.hierarchyBox);
  if (body == root && !KeptOutOfExtents(body)) {
    const float x = body->dynamicsMatrix.t.x;
    g_largestExtent = std::max(g_largestExtent, body->step.hierarchyBox.max.x - x);
    g_smallestExtent = std::min(g_smallestExtent, body->step.hierarchyBox.min.x - x);
  }
}

}  // namespace XK
