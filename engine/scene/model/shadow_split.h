#pragma once
// The arithmetic of split shadow maps: the split distances of a camera's view range, the crop
// that fits a split's light projection around its receivers and casters, and the two lump
// filters that fill a split's buckets.
//
// Pure functions and per-split state; the crop and the filters run on task workers and touch
// only their own split's buckets and matrices.
#include <cstdint>
#include <vector>

#include "engine/maths/types.h"

namespace XK {

class Lump;
class Light;
struct Frustum;

// D(0) .. D(N) for N splits between near and far: the uniform and the logarithmic split points
// mixed by blend (clamped to [0, 1]); a far not beyond the near becomes near + 1.
std::vector<float> xk_Shadow_SplitDistances(int splits, float nearZ, float farZ, float blend);
// Stores D(1) .. D(N) as the light's split distances for a camera's near and far; D(0) .. D(N).
std::vector<float> xk_Light_ComputeSplitDistances(Light* light, float cameraNear, float cameraFar);

// The eight corners of the box as (x, y, z, 1) carried by the matrix and divided by w, bounded.
void xk_Box_ProjectCorners(xkBox* out, const xkBox& box, const xkM44& matrix);
// The bounds of the frustum's eight corners carried by the matrix; false for degenerate planes.
bool xk_Frustum_ProjectCorners(xkBox* out, const Frustum& frustum, const xkM44& matrix);

// The crop matrix over the receivers' and casters' model boxes in the light's clip space, limited
// to the split in x and y; the identity (no crop) when either list has no box or a range is empty.
void xk_Light_ComputeCropBounds(xkM44* out, const std::vector<Lump*>& casters, const std::vector<Lump*>& receivers,
                                const xkM44& lightViewProjection, const Frustum& splitFrustum);
// Drops the casters whose shadow cannot fall on anything the split sees: a caster's model box in
// the light's clip space, drawn out along the light to the deepest receiver box, wholly behind one
// plane of the split. Only for an orthographic light (an affine lightViewProjection, light going
// to greater clip z); lumps without a model are kept. Call after the crop is made from every
// caster, so the map's projection, and every shadow seen, is what it would be with all of them.
void xk_Shadow_KeepSeenCasters(std::vector<Lump*>* casters, const std::vector<Lump*>& receivers,
                               const xkM44& lightViewProjection, const Frustum& splitFrustum);
// shadow = lightViewProjection followed by crop; texture = the map lookup of it, in the row form the
// vertex programs read.
void xk_Shadow_CropMatrices(const xkM44& lightViewProjection, const xkM44& crop, xkM44* shadow, xkM44* texture);

// Result words of the capture contract: bit 0 excluded, bit 1 children skipped too.
struct ShadowableFilter {
  // Receivers: active, captured, XK_LUMP_FLAG_SHADOW_RECEIVER, and seen by the split.
  static uint32_t Test(Lump* lump, const Frustum* frustum);
};
struct CastableFilter {
  const Frustum* frustum;
  xkV3 lightDirection;  // the volume is swept along it
  // Casters: active, captured, XK_LUMP_FLAG_SHADOW_CASTER, and their swept volume seen by the split.
  static uint32_t Test(Lump* lump, const CastableFilter* filter);
};
// Appends every lump of the source whose result word has bit 0 clear.
void xk_Shadow_FillReceivers(std::vector<Lump*>* bucket, const std::vector<Lump*>& source, const Frustum* frustum);
void xk_Shadow_FillCasters(std::vector<Lump*>* bucket, const std::vector<Lump*>& source, const CastableFilter& filter);

} // namespace XK
