// Split distances, crop matrices and the split filters.
#include "engine/scene/model/shadow_split.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/matrix44.h"
#include "engine/maths/vector.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/model/model.h"

namespace XK {
namespace {

constexpr float kHuge = 3.4028235e38f;
// A half plus 1/2048.
constexpr float kBiasOffset = 0.50048828125f;

// Inside out on purpose: the first point grown into it becomes both min and max, and until then
// IsEmpty holds. A box of a single point does not count as empty.
xkBox EmptyBox() { return {{kHuge, kHuge, kHuge}, {-kHuge, -kHuge, -kHuge}}; }
bool IsEmpty(const xkBox& b) { return b.min.x > b.max.x || b.min.y > b.max.y || b.min.z > b.max.z; }

void Grow(xkBox* box, const xkV3& p) {
  box->min = {std::min(box->min.x, p.x), std::min(box->min.y, p.y), std::min(box->min.z, p.z)};
  box->max = {std::max(box->max.x, p.x), std::max(box->max.y, p.y), std::max(box->max.z, p.z)};
}

void Merge(xkBox* box, const xkBox& other) {
  // An empty box has corners at the largest floats, which would stretch the result over
  // everything.
  if (IsEmpty(other)) return;
  Grow(box, other.min);
  Grow(box, other.max);
}

bool ProjectPoint(const xkV3& p, const xkM44& m, xkV3* out) {
  xkV4 clip;
  xk_M44_TransformV4(&clip, {p.x, p.y, p.z, 1}, m);
  if (clip.w == 0.0f || !std::isfinite(clip.w)) return false;
  *out = {clip.x / clip.w, clip.y / clip.w, clip.z / clip.w};
  return std::isfinite(out->x) && std::isfinite(out->y) && std::isfinite(out->z);
}

// The union of the lumps' model boxes in the light's clip space.
xkBox ModelBounds(const std::vector<Lump*>& lumps, const xkM44& lightViewProjection) {
  xkBox bounds = EmptyBox();
  for (Lump* lump : lumps) {
    Model* model = lump && lump->object ? lump->object->GetModel() : nullptr;
    if (!model) continue;
    xkM44 toClip;
    // Joined per lump, so the corners go from model space to the light's clip space in one step.
    // Lumps without a model add nothing, and the box stays empty if none has one.
    xk_M34_MulM44ToM44(&toClip, lump->world, lightViewProjection);
    xkBox projected;
    xk_Box_ProjectCorners(&projected, model->box, toClip);
    Merge(&bounds, projected);
  }
  return bounds;
}

// The point on three planes (n . p = d), or false when they do not meet in one point.
bool Intersect(const xkPlane& a, const xkPlane& b, const xkPlane& c, xkV3* out) {
  // Cramer's rule with cross products. For the planes x = 1, y = 2 and z = 3 the products are the
  // unit axes and det is 1, giving the point (1, 2, 3); det near 0 means that planes are parallel
  // or share a direction.
  xkV3 bc, ca, ab;
  xk_V3_Cross(&bc, b.n, c.n);
  xk_V3_Cross(&ca, c.n, a.n);
  xk_V3_Cross(&ab, a.n, b.n);
  const float det = xk_V3_Dot(a.n, bc);
  if (std::fabs(det) < 1e-12f) return false;
  *out = {(a.d * bc.x + b.d * ca.x + c.d * ab.x) / det, (a.d * bc.y + b.d * ca.y + c.d * ab.y) / det,
          (a.d * bc.z + b.d * ca.z + c.d * ab.z) / det};
  return true;
}

bool Captured(const Lump* lump) {
  // Tests two bits at once: active must be set and not-captured must be clear.
  return (lump->flags & (XK_LUMP_FLAG_ACTIVE | XK_LUMP_FLAG_NOT_CAPTURED)) == XK_LUMP_FLAG_ACTIVE;
}

// Bit 0 leaves out the lump itself and is the one the fill functions below look at; bit 1 is added
// for lumps flagged to skip children and for this emitter type.
uint32_t Excluded(const Lump* lump) {
  return (lump->flags & XK_LUMP_FLAG_SKIP_CHILDREN) || lump->type == XK_LUMP_TYPE_PARTICLE_EMITTER2 ? 3u : 1u;
}

} // namespace

std::vector<float> xk_Shadow_SplitDistances(int splits, float nearZ, float farZ, float blend) {
  const float lambda = std::clamp(blend, 0.0f, 1.0f);
  if (nearZ >= farZ) farZ = nearZ + 1.0f;
  std::vector<float> d(size_t(std::max(splits, 0)) + 1);
  for (int i = 0; i < splits; ++i) {
    const float t = float(i) / float(splits);
    // Mixes even spacing with logarithmic spacing. From 1 to 100 in two splits with blend 0.5, the
    // middle is 50.5 evenly and 10 logarithmically, so 30.25. The ratio needs nearZ above zero.
    d[size_t(i)] = (nearZ + t * (farZ - nearZ)) * (1.0f - lambda) + lambda * nearZ * std::pow(farZ / nearZ, t);
  }
  // Pins the ends exactly, whatever rounding did. With no splits there is a single entry, and it
  // ends up as farZ.
  d.front() = nearZ;
  d.back() = farZ;
  return d;
}

std::vector<float> xk_Light_ComputeSplitDistances(Light* light, float cameraNear, float cameraFar) {
  // The light's range is narrowed to the camera's: 5 to 500 against 1 to 200 gives 5 to 200.
  std::vector<float> d = xk_Shadow_SplitDistances(int(light->shadowMaps.size()), std::max(light->splitNear, cameraNear),
                                                  std::min(light->splitFar, cameraFar), light->splitBlend);
  // The light keeps just the far end of each split, one entry fewer than the list returned.
  light->splitDistances.assign(d.begin() + 1, d.end());
  return d;
}

void xk_Box_ProjectCorners(xkBox* out, const xkBox& box, const xkM44& matrix) {
  *out = EmptyBox();
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick max or min per axis: 5 is max x, min y, max z.
    const xkV3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z};
    xkV3 p;
    if (ProjectPoint(corner, matrix, &p)) Grow(out, p);
  }
}

bool xk_Frustum_ProjectCorners(xkBox* out, const Frustum& frustum, const xkM44& matrix) {
  *out = EmptyBox();
  const xkPlane* p = frustum.planes;  // near, far, left, right, top, bottom
  for (int i = 0; i < 8; ++i) {
    xkV3 corner, projected;
    // One plane from each opposite pair: i = 6 takes near, right and bottom. Planes that do not
    // meet fail the whole call, while a corner that cannot be projected is just skipped.
    if (!Intersect(p[i & 1], p[2 + ((i >> 1) & 1)], p[4 + ((i >> 2) & 1)], &corner)) return false;
    if (ProjectPoint(corner, matrix, &projected)) Grow(out, projected);
  }
  return !IsEmpty(*out);
}

// Starts from the identity, so each early return leaves a crop that changes nothing.
void xk_Light_ComputeCropBounds(xkM44* out, const std::vector<Lump*>& casters, const std::vector<Lump*>& receivers,
                                const xkM44& lightViewProjection, const Frustum& splitFrustum) {
  *out = xkM44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  const xkBox receiver = ModelBounds(receivers, lightViewProjection);
  const xkBox caster = ModelBounds(casters, lightViewProjection);
  xkBox split;
  if (IsEmpty(receiver) || IsEmpty(caster) || !xk_Frustum_ProjectCorners(&split, splitFrustum, lightViewProjection))
    return;
  // Sideways, the crop keeps the overlap of the three boxes. Casters -0.5 to 0.2, receivers -0.3
  // to 0.6 and split -0.4 to 0.4 leave -0.3 to 0.2; the scale is then 2 / 0.5 = 4 and the offset
  // 0.2, which takes the ends to -1 and 1.
  const float minX = std::max({caster.min.x, receiver.min.x, split.min.x});
  const float maxX = std::min({caster.max.x, receiver.max.x, split.max.x});
  const float minY = std::max({caster.min.y, receiver.min.y, split.min.y});
  const float maxY = std::min({caster.max.y, receiver.max.y, split.max.y});
  // The near end comes from the casters alone, since one standing between the light and the split
  // must still be in the map.
  const float minZ = caster.min.z;
  const float maxZ = std::min(receiver.max.z, split.max.z);
  // Written as negations so that NaN is refused too; past this point the divisions have widths
  // above zero.
  if (!(maxX > minX) || !(maxY > minY) || !(maxZ > minZ)) return;
  const float w = maxX - minX, h = maxY - minY, d = maxZ - minZ;
  *out = xkM44{{{2 / w, 0, 0, 0}, {0, 2 / h, 0, 0}, {0, 0, 1 / d, 0}, {-(maxX + minX) / w, -(maxY + minY) / h, -minZ / d, 1}}};
}

void xk_Shadow_KeepSeenCasters(std::vector<Lump*>* casters, const std::vector<Lump*>& receivers,
                               const xkM44& lightViewProjection, const Frustum& splitFrustum) {
  const float(&light)[4][4] = lightViewProjection.m;
  // Only a matrix without perspective can go on, as the inverse is stored below without its last
  // column; otherwise the casters stay as they are.
  if (light[0][3] != 0.0f || light[1][3] != 0.0f || light[2][3] != 0.0f || light[3][3] != 1.0f) return;
  const xkBox reach = ModelBounds(receivers, lightViewProjection);
  if (IsEmpty(reach)) return;
  // Affine, so its inverse is too: the rows carry light clip space back to world space.
  xkM44 fromLight;
  xk_M44_Invert(&fromLight, lightViewProjection);
  const float(&m)[4][4] = fromLight.m;
  xkM34 toWorld;
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) toWorld.m[r][k] = m[r][k];
  toWorld.t = {m[3][0], m[3][1], m[3][2]};
  std::erase_if(*casters, [&](Lump* lump) {
    const Model* model = lump && lump->object ? lump->object->GetModel() : nullptr;
    // When in doubt a caster stays: no model, or no corner that could be projected.
    if (!model) return false;
    xkM44 toClip;
    xk_M34_MulM44ToM44(&toClip, lump->world, lightViewProjection);
    xkBox shadow;
    xk_Box_ProjectCorners(&shadow, model->box, toClip);
    if (IsEmpty(shadow)) return false;
    // Stretches the box away from the light to the deepest receiver, to cover where the shadow can
    // fall: depth 0.2 to 0.3 with receivers reaching 0.8 becomes 0.2 to 0.8. Testing the caster's
    // own box would drop casters outside the split whose shadows fall inside it.
    shadow.max.z = std::max(shadow.max.z, reach.max.z);
    return xk_Frustum_BoxOutside(&splitFrustum, shadow, toWorld);
  });
}

void xk_Shadow_CropMatrices(const xkM44& lightViewProjection, const xkM44& crop, xkM44* shadow, xkM44* texture) {
  xk_M44_Mul(shadow, lightViewProjection, crop);
  // Turns clip x and y from -1..1 into texture coordinates with y flipped: x = -1 and y = 1 both
  // land on kBiasOffset - 0.5, and depth passes through unchanged.
  const xkM44 bias{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {kBiasOffset, kBiasOffset, 0, 1}}};
  xk_M44_Mul(texture, *shadow, bias);
}

uint32_t ShadowableFilter::Test(Lump* lump, const Frustum* frustum) {
  if (!Captured(lump) || !(lump->flags & XK_LUMP_FLAG_SHADOW_RECEIVER) || !lump->object) return Excluded(lump);
  uint32_t result = 0;
  const uint32_t clip = Lump_TestVisibility(lump, &result, frustum);
  // A zero return from the visibility test counts as excluded; otherwise the bits it wrote to
  // result decide.
  return clip ? result : Excluded(lump);
}

uint32_t CastableFilter::Test(Lump* lump, const CastableFilter* filter) {
  if (!Captured(lump) || !(lump->flags & XK_LUMP_FLAG_SHADOW_CASTER) || !lump->object) return Excluded(lump);
  uint32_t result = 0;
  // Tests the volume swept along the light, so a caster outside the frustum can still pass if its
  // sweep reaches it.
  const uint32_t clip = Lump_TestSweptVisibility(lump, &result, filter->lightDirection, filter->frustum);
  return clip ? result : Excluded(lump);
}

// Appends in source order without clearing, so the caller empties the bucket first.
void xk_Shadow_FillReceivers(std::vector<Lump*>* bucket, const std::vector<Lump*>& source, const Frustum* frustum) {
  for (Lump* lump : source)
    if (!(ShadowableFilter::Test(lump, frustum) & 1)) bucket->push_back(lump);
}

void xk_Shadow_FillCasters(std::vector<Lump*>* bucket, const std::vector<Lump*>& source, const CastableFilter& filter) {
  for (Lump* lump : source)
    if (!(CastableFilter::Test(lump, &filter) & 1)) bucket->push_back(lump);
}

} // namespace XK
