/*
 * Finds the nearest hit of a ray by walking a lump subtree with the ray carried into each lump's
 * space. Each lump is tested by its collision geometry, its box or its triangles, and an accepted
 * hit lowers the limit that later candidates must beat. The last accepted face and weights also go
 * to process-wide state, which a guard reserves for one pick at a time. The callback and collision
 * hook live in that same state and stay installed between picks.
 */
#include "engine/scene/model/lump_pick.h"

#include <atomic>
#include <cmath>

#include "engine/foundation/core/asserts.h"
#include "engine/materials/material.h"
#include "engine/maths/box.h"
#include "engine/maths/matrix.h"
#include "engine/maths/plane.h"
#include "engine/maths/vector.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/skeleton.h"

namespace XK {
namespace {

// A ray whose dot product with the face normal is smaller than this counts as parallel; dividing
// by it would give a meaningless t.
constexpr float kFaceEpsilon = 1.1920929e-7f; // 2^-23
// Tolerance on the barycentric weights, so a ray through an edge shared by two faces does not slip
// between them through rounding.
constexpr float kSlack = 0.0001f;

// The face and uv are not cleared when a pick starts, so after a miss they still describe an
// earlier hit.
struct PickState {
  int face = 0;
  xkV2 uv{};
  LumpPickCallback callback = nullptr;
  LumpCollisionPick collision = nullptr;
  std::atomic<bool> busy{false};
};
PickState g_pick;

float Axis(const xkV3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Bits outside the mask are ignored in value but not in expected: value 6, mask 3, expected 2
// matches, while expected 6 with that mask never can.
bool Matches(uint32_t value, uint32_t mask, uint32_t expected) { return (value & mask) == expected; }

// The face's first texture coordinate at weights (u, v); zero when the model has none.
xkV2 FaceTexCoord(const Model* model, int face, float u, float v) {
  const ModelGeometry* g = model ? model->geometry : nullptr;
  // A negative face, as a box hit can report, ends here with (0, 0).
  if (!g || face < 0 || size_t(face) >= g->faces.size() || g->texCoords[0].empty()) return {};
  const ModelFace& f = g->faces[size_t(face)];
  const xkV2& a = g->texCoords[0][f.index[0]];
  const xkV2& b = g->texCoords[0][f.index[1]];
  const xkV2& c = g->texCoords[0][f.index[2]];
  return {a.x + u * (b.x - a.x) + v * (c.x - a.x), a.y + u * (b.y - a.y) + v * (c.y - a.y)};
}

// The best parameter only shrinks as hits are accepted, and it is compared across lumps without
// any conversion.
struct PickWalk {
  xkRay ray;
  const LumpPickFilter* filter;
  uint32_t flags;
  float best;
  Lump* hitLump = nullptr;
  int face = 0;
  float u = 0.0f, v = 0.0f;
  xkM34 hitToRoot{};

  // Does not compare t with best: callers must already have made sure that the hit is nearer.
  void Accept(float t, Lump* lump, int hitFace, float hitU, float hitV, const xkM34& toRoot) {
    best = t;
    hitLump = lump;
    face = hitFace;
    u = hitU;
    v = hitV;
    hitToRoot = toRoot;
    g_pick.face = hitFace;
    g_pick.uv = {hitU, hitV};
  }

  bool TwoSided(const Material* material) const {
    // Without the sidedness bit, XK_PICK_FILTER_TWO_SIDED has no effect and the material decides.
    if (flags & XK_PICK_FILTER_SIDEDNESS) return (flags & XK_PICK_FILTER_TWO_SIDED) != 0;
    return material && (material->flags & XK_MATFLAG_DOUBLE_SIDED);
  }

  bool MaterialPasses(const Material* material) const {
    if (!material) return true;
    if (material->flags & XK_MATFLAG_NO_COLLISION) return false;
    // A null filter gives flags of 0, so filter is read here only when there is one.
    return !(flags & XK_PICK_FILTER_MATERIAL) ||
           Matches(uint32_t(material->surfaceType), filter->materialMask, filter->materialValue);
  }

  // Every face of the model, corners posed for a skinned lump. True when one was accepted.
  bool TestTriangles(Lump* lump, Model* model, const xkRay& local, const xkM34& toRoot, bool posed) {
    const ModelGeometry* g = model->geometry;
    bool hit = false;
    for (size_t f = 0; f < g->faces.size(); ++f) {
      xkV3 corners[3];
      for (int k = 0; k < 3; ++k) {
        const int vertex = int(g->faces[f].index[k]);
        if (posed) xk_SkinMesh_ComputeVertexPosition(lump, model, vertex, &corners[k]);
        else corners[k] = g->positions[0][size_t(vertex)];
      }
      const Material* material = xk_Model_GetFaceMaterial(model, int(f));
      float t, fu, fv;
      // Passing best rejects faces that are no nearer, so of two faces at equal t the earlier one
      // stays.
      if (!xk_Pick_RayTriangle(corners, local, TwoSided(material), best, &t, &fu, &fv)) continue;
      if (!MaterialPasses(material)) continue;
      if (g_pick.callback) {
        xkV3 point;
        xk_V3_AddScaledInto(&point, local.start, local.delta, t);
        // A veto leaves best as it was, so a farther face can still be accepted.
        if (!g_pick.callback(point, int(f), FaceTexCoord(model, int(f), fu, fv))) continue;
      }
      Accept(t, lump, int(f), fu, fv, toRoot);
      hit = true;
      // This takes the first face accepted in list order, which need not be the nearest of the
      // model.
      if (flags & XK_PICK_FILTER_FIRST_HIT) break;
    }
    return hit;
  }

  bool TestModel(Lump* lump, Model* model, const xkRay& local, const xkM34& toRoot) {
    if (!model->geometry) return false;
    float t = 0.0f;
    const int boxFace = xk_Box_IntersectSegment(model->box, local, &t, nullptr, nullptr);
    if (filter && (flags & XK_PICK_FILTER_BOUNDS_GROUP) &&
        Matches(lump->pickGroup, filter->boundsGroupMask, filter->boundsGroupValue)) {
      if (boxFace == XK_BOX_MISS || t >= best) return false;
      // The box face number is stored negated and the weights are zero, since no triangle was met.
      Accept(t, lump, -boxFace, 0.0f, 0.0f, toRoot);
      return true;
    }
    // A posed skin gets no early rejection by box, because its bones can carry corners outside the
    // model's box.
    if (lump->type == XK_LUMP_TYPE_SKINNED_MODEL && model->geometry->skeleton)
      return TestTriangles(lump, model, local, toRoot, true);
    if (boxFace == XK_BOX_MISS || t > best) return false;
    return TestTriangles(lump, model, local, toRoot, false);
  }

  bool TestCollision(Lump* lump, const xkRay& local, const xkM34& toRoot) {
    // The hook works on a copy of best, so a call that reports no hit cannot disturb the walk.
    float hitBest = best;
    Lump* hit = nullptr;
    int hitFace = 0;
    float uv[2] = {};
    if (!g_pick.collision || !g_pick.collision(lump->collisionData, local, filter, &hitBest, &hit, &hitFace, uv) ||
        !hit)
      return false;
    xkM34 relative, hitMatrix;
    // The hook may name a lump other than the one carrying the collision data, so that lump's
    // matrix is first made relative to this one and then carried to the root.
    Lump_GetRelativeMatrix(&relative, hit, lump);
    xk_M34_Mul(&hitMatrix, relative, toRoot);
    Accept(hitBest, hit, hitFace, uv[0], uv[1], hitMatrix);
    return true;
  }

  void Visit(Lump* lump, const xkM34& toRoot) {
    if (!(lump->flags & XK_LUMP_FLAG_ACTIVE) || (lump->flags & XK_LUMP_FLAG_NO_BOUNDS)) return;
    // A collapsed (singular) lump has no area that a ray could meet, nor has its subtree.
    bool singular = false;
    xk_M34_Determinant(toRoot, &singular);
    if (singular) return;
    xkM34 fromRoot;
    xk_M34_Invert(&fromRoot, toRoot);
    xkRay local{{}, {}, ray.unbounded};
    xk_M34_TransformPoint(&local.start, ray.start, fromRoot);
    // The delta is not normalised, so t means the same in each space: under a scale of 2, a delta
    // of (4, 0, 0) becomes (2, 0, 0) and t = 0.5 is still halfway.
    xk_M34_RotateVector(&local.delta, ray.delta, fromRoot);

    if ((lump->flags & XK_LUMP_FLAG_HAS_COLLISION) && lump->collisionData) {
      TestCollision(lump, local, toRoot);
      // Collision geometry stands in for the lump's model and its whole subtree, even when the ray
      // misses it.
      return;
    }
    bool hit = false;
    Model* model = lump->GetModel();
    // These flags and the group filter leave out only the lump's own model; its children are still
    // visited.
    if (model && !(lump->flags & (XK_LUMP_FLAG_NOT_CAPTURED | XK_LUMP_FLAG_NO_PICK)) &&
        (!filter || !(flags & XK_PICK_FILTER_GROUP) || Matches(lump->pickGroup, filter->groupMask, filter->groupValue)))
      hit = TestModel(lump, model, local, toRoot);
    // Ends only this lump's subtree. Its siblings are still visited and can replace the hit with a
    // nearer one.
    if (hit && (flags & XK_PICK_FILTER_FIRST_HIT)) return;

    for (Lump* child = lump->firstChild; child; child = child->nextSibling) {
      xkM34 childLocal, childToRoot;
      // The local matrix of a world-space child is not relative to its parent, so the relative one
      // is worked out.
      if (child->flags & XK_LUMP_FLAG_WORLD_SPACE) Lump_GetRelativeMatrix(&childLocal, child, lump);
      else childLocal = child->local;
      xk_M34_Mul(&childToRoot, childLocal, toRoot);
      Visit(child, childToRoot);
    }
  }
};

// Holds the process-wide pick state for one pick; a second pick meanwhile is refused.
class PickGuard {
public:
  PickGuard() : held_(!g_pick.busy.exchange(true)) { XK_ASSERT(held_); }
  ~PickGuard() {
    // A refused guard must not clear the flag, which belongs to the pick still running.
    if (held_) g_pick.busy.store(false);
  }
  bool Held() const { return held_; }
  PickGuard(const PickGuard&) = delete;
  PickGuard& operator=(const PickGuard&) = delete;

private:
  bool held_;
};

} // namespace

void xk_LumpPick_SetCallback(LumpPickCallback callback) { g_pick.callback = callback; }
void xk_LumpPick_SetCollisionHook(LumpCollisionPick hook) { g_pick.collision = hook; }
int xk_LumpPick_GetFace() { return g_pick.face; }
xkV2 xk_LumpPick_GetUV() { return g_pick.uv; }

bool xk_Pick_RayTriangle(const xkV3 corners[3], const xkRay& ray, bool twoSided, float best, float* t, float* u,
                         float* v) {
  const xkV3& c0 = corners[0];
  xkPlane plane;
  xk_Plane_FromPoints(&plane, c0, corners[1], corners[2]);
  const xkV3& n = plane.n;
  const float d = xk_V3_Dot(n, ray.delta);
  // A negative d means the ray runs against the normal and meets the front. The negated test also
  // rejects a NaN.
  if (!(d <= -kFaceEpsilon || (twoSided && d >= kFaceEpsilon))) return false;
  xkV3 toStart;
  xk_V3_SubtractInto(&toStart, ray.start, c0);
  // With normal (0, 0, 1), a start 2 above the plane and a delta z of -4, this is -2 / -4 = 0.5.
  const float hitT = -xk_V3_Dot(n, toStart) / d;
  if (hitT < 0.0f || hitT >= best) return false;

  // Barycentric weights in the plane of the two axes left after dropping the normal's largest.
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  // Dropping the largest axis keeps the projected triangle from collapsing to a line: normal (0,
  // 0, 1) drops z and works in x and y.
  const int drop = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
  const int a = drop == 0 ? 1 : 0;
  const int b = drop == 2 ? 1 : 2;
  xkV3 h, e1, e2, q;
  xk_V3_AddScaledInto(&h, ray.start, ray.delta, hitT);
  xk_V3_SubtractInto(&e1, corners[1], c0);
  xk_V3_SubtractInto(&e2, corners[2], c0);
  xk_V3_SubtractInto(&q, h, c0);
  // With e1 = (2, 0), e2 = (0, 2) and q = (0.5, 1), vDen is 4 and uDen is -4, giving v = 2 / 4 =
  // 0.5 and u = -1 / -4 = 0.25; their sum 0.75 lies inside.
  const float vDen = Axis(e1, a) * Axis(e2, b) - Axis(e2, a) * Axis(e1, b);
  const float uDen = Axis(e2, a) * Axis(e1, b) - Axis(e2, b) * Axis(e1, a);
  if (vDen == 0.0f || uDen == 0.0f) return false;
  const float vHit = (Axis(e1, a) * Axis(q, b) - Axis(e1, b) * Axis(q, a)) / vDen;
  if (vHit < -kSlack) return false;
  const float uNum = Axis(e2, a) * Axis(q, b) - Axis(e2, b) * Axis(q, a);
  if (std::fabs(uNum) > (1.0f + kSlack) * std::fabs(uDen)) return false;
  const float uHit = uNum / uDen;
  if (uHit < -kSlack || uHit + vHit > 1.0f + kSlack) return false;
  *t = hitT;
  *u = uHit;
  *v = vHit;
  return true;
}

bool Lump_FindRayIntersection(Lump* root, const xkRay& ray, const LumpPickFilter* filter, float* t, Lump** lump,
                              int* face, xkV3* point, xkM34* hitToRoot, xkM34* rootToHit, xkV2* uv) {
  PickGuard guard;
  if (!guard.Held()) return false;
  if (lump) *lump = nullptr;
  if (face) *face = 0;
  if (point) *point = {};
  // Hits must be strictly below the limit, so a segment starts at 1.00001 to let t = 1 through.
  PickWalk walk{ray, filter, filter ? filter->flags : 0u, ray.unbounded ? 3.4028235e38f : 1.00001f};
  const float start = walk.best;
  xk_M34_SetIdentity(&walk.hitToRoot);
  // The walk starts from identity, so the ray is taken in the root's own space and the root's
  // local matrix plays no part.
  walk.Visit(root, *xk_M34_GetIdentity());
  // The second test refuses a collision hit that was reported without lowering best.
  if (!walk.hitLump || !(walk.best < start)) return false;
  if (t) *t = walk.best;
  if (lump) *lump = walk.hitLump;
  if (face) *face = walk.face;
  if (point) xk_V3_AddScaledInto(point, ray.start, ray.delta, walk.best);
  if (hitToRoot) *hitToRoot = walk.hitToRoot;
  if (rootToHit) xk_M34_Invert(rootToHit, walk.hitToRoot);
  if (uv) *uv = FaceTexCoord(walk.hitLump->GetModel(), walk.face, walk.u, walk.v);
  return true;
}

} // namespace XK
