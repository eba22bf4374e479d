// Quad block arrays: the object, its place in the renderer's passes, the quad sort, the state
// set-up of the quad list and the grid templates.
#include "engine/render/draw2d/quad_block_array.h"

#include <algorithm>
#include <array>

#include "engine/images/image.h"
#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/render/draw2d/blend_presets.h"
#include "engine/render/scene_capture.h"
#include "engine/render/state_cache.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

constexpr int32_t kFirstGrid = 2, kLastGrid = 6;
// Slot n - 2 holds the template of size n. Static storage starts zeroed, and a size of 0 marks a
// slot as not built.
std::array<InstanceGrid, kLastGrid - kFirstGrid + 1> g_grids;

}  // namespace

// A negative count is taken as zero. The zeroed quads have the visible bit clear, so nothing is
// drawn until they are filled in. The reference taken on the image is given back by the
// destructor.
QuadBlockArray::QuadBlockArray(xkImage* image, int32_t quadCount, float textureWidth, float textureHeight,
                               int32_t blendMode)
    : quads(size_t(std::max(quadCount, 0)), QuadBlockQuad{}),
      quadCount(std::max(quadCount, 0)),
      image(image),
      blendMode(blendMode),
      textureWidth(textureWidth),
      textureHeight(textureHeight) {
  if (image) xk_Image_AddRef(image);
}

QuadBlockArray::~QuadBlockArray() {
  if (image) xk_Image_Release(image);
}

QuadBlockArray* xk_QuadBlockArray_CreateFrom(const QuadBlockArrayDescription& d) {
  auto* array = new QuadBlockArray(d.image, d.quadCount, d.textureWidth, d.textureHeight, d.blendMode);
  // The copy uses the array's clamped count, so a negative count in the description copies
  // nothing. Without source quads the array keeps its zeroed, invisible ones.
  if (d.quads) std::copy(d.quads, d.quads + array->quadCount, array->quads.begin());
  return array;
}

// Makes an independent copy with its own quads and its own image reference. The frame stamps are
// not carried over, so the copy starts its own sorting history.
LumpObject* xk_QuadBlockArray_Clone(const Lump* source, Lump*, bool* shared) {
  *shared = false;
  const auto* from = dynamic_cast<const QuadBlockArray*>(source->object);
  if (!from) return nullptr;
  QuadBlockArray* copy = xk_QuadBlockArray_CreateFrom(
      {from->image, from->quadCount, from->textureWidth, from->textureHeight, from->blendMode, from->quads.data()});
  copy->verticalFactor = from->verticalFactor;
  copy->boundingRadius = from->boundingRadius;
  copy->flags = from->flags;
  copy->sortFlags = from->sortFlags;
  return copy;
}

uint32_t QuadBlockArray::ClassifyBounds(const Frustum* frustum, const CaptureItem* item) const {
  // The sphere sits at the lump's position and its radius is not scaled by the lump's matrix.
  // Whoever fills the array must set a radius that covers the quads, since creation leaves it at
  // 1.
  return xk_Frustum_TestSphere(frustum, item->lump->world.t, boundingRadius);
}

int QuadBlockArray::CullAndQueue(GatherContext* context, Lump* lump) {
  auto* camera = context && context->camera ? dynamic_cast<Camera*>(context->camera->object) : nullptr;
  if (!camera) return 0;
  const CaptureItem item{lump, this, nullptr, this, 0};
  // No clip bits means the sphere is outside the view: the lump is neither flagged nor queued.
  const uint32_t clip = ClassifyBounds(xk_Camera_GetFrustum(camera), &item);
  if (!clip) return 0;
  lump->flags |= (clip & XK_CLIP_INSIDE) ? XK_LUMP_FLAG_INSIDE : XK_LUMP_FLAG_CROSSING;
  if (DepthBucketItem* entry = xk_DepthSort_InsertCounted(context->viewport, 0, lump->world.t.z))
    entry->data[0] = reinterpret_cast<uintptr_t>(lump);
  return 0;
}

// Sorting has to happen here, because drawing later walks the quads in whatever order they were
// left.
int QuadBlockArray::Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  SortQuads(lump, capture);
  Submit(lump, clip, capture);
  return 0;
}

void QuadBlockArray::Submit(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  xk_SceneCapture_Add(capture, kCaptureTranslucentSorted, {lump, this, nullptr, this, clip});
}

void QuadBlockArray::SortQuads(Lump* lump, SceneCaptureState* state) {
  const auto* capture = dynamic_cast<const SceneCaptureBase*>(state);
  if (noSort || !capture || !capture->camera) return;
  const uint32_t frame = capture->frameStamp;
  // A gap in the frame stamps means the array was out of sight. Last seen in frame 10, it has not
  // reappeared in frame 11 but has in frame 15. The second test stops another capture in the frame
  // of a sort from sorting again.
  const bool reappeared = frame != lastSeenFrame + 1 && frame != lastSortFrame;
  // The reappear flag takes precedence: when both flags are set, the every-frame flag is ignored.
  const bool sort = (sortFlags & kQuadSortOnReappear) ? reappeared : (sortFlags & kQuadSortEveryFrame) != 0;
  if (sort) {
    const xkV3& eye = capture->camera->world.t;
    // This is the eye mirrored through the array's origin, so ascending distance puts the far side
    // first. With the array at the origin and the eye at y -10, the point is at y 10; a quad at y
    // 5 then sorts before one at y -5.
    sortPoint = {lump->world.t.x - eye.x, lump->world.t.y - eye.y, lump->world.t.z - eye.z};
    const auto distance = [this](const QuadBlockQuad& q) {
      const float dx = q.x - sortPoint.x, dy = q.y - sortPoint.y, dz = q.z - sortPoint.z;
      return dx * dx + dy * dy + dz * dz;
    };
    // Reorders the quads in place, so an index into them does not survive a capture. The stable
    // sort keeps quads at equal distance in their previous order, which avoids flicker between
    // them.
    std::stable_sort(quads.begin(), quads.end(),
                     [&](const QuadBlockQuad& a, const QuadBlockQuad& b) { return distance(a) < distance(b); });
    lastSortFrame = frame;
  }
  lastSeenFrame = frame;
}

void QuadBlockArray::RenderSorted(void* user, CaptureItem* item, int) { Draw(item, static_cast<Lump*>(user)); }

int32_t QuadBlockArray::Draw(CaptureItem* item, Lump* camera) {
  return item ? xk_QuadList_Draw(item->lump, camera) : 0;
}

// Sets everything but the vertex shader and the transforms, which xk_QuadList_Draw supplies
// itself.
void xk_QuadList_SetupState(const QuadBlockArray& array) {
  xk_SetTextureCached(0, array.image);
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  // Depth is tested but not written, so solid geometry hides the quads while overlapping quads can
  // still blend with each other.
  xk_SetDepthStates(1, 0, uint32_t(GpuCompare::LessEqual));
  xk_RenderState_Set(GpuRenderState::AlphaBlendEnable, xk_RenderOverrides().depthOnly ? 0 : 1);
  xk_RenderState_Set(GpuRenderState::AlphaTestEnable, 0);
  xk_RenderState_Set(GpuRenderState::ColorWriteEnable, 7);
  const BlendPreset& blend = xk_RenderState_Preset(array.blendMode);
  xk_SetBlendFunction(blend.source, blend.op, blend.destination);
  xk_SetSamplerState(0, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
  xk_SetSamplerState(0, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));
  xk_SetSamplerState(0, GpuSamplerState::MipFilter, uint32_t(GpuFilter::Point));
  xk_SetSamplerState(0, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  xk_SetSamplerState(0, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
  // A size that is not positive gives 0 instead of a division by zero. A 256 by 128 texture gives
  // 1/256 and 1/128.
  const float texel[4] = {array.textureWidth > 0 ? 1.0f / array.textureWidth : 0.0f,
                          array.textureHeight > 0 ? 1.0f / array.textureHeight : 0.0f, 0, 0};
  xk_SetGlobalVSConstant(kVsTexelSize, texel);
  xk_SetBuiltInPixelShader(array.image ? XK_PS_TEXTURE_COLOUR : XK_PS_COLOUR);
}

// May be called again, since each slot is cleared before it is filled. Size 4 yields 16 cells; its
// cell at row 1, column 2 starts at float 48 and spans u 0.5 to 0.75 and v 0.25 to 0.5.
void xk_InstanceGrids_Build() {
  for (int32_t n = kFirstGrid; n <= kLastGrid; ++n) {
    InstanceGrid& grid = g_grids[size_t(n - kFirstGrid)];
    grid.size = n;
    grid.cells.clear();
    for (int32_t row = 0; row < n; ++row) {
      for (int32_t column = 0; column < n; ++column) {
        const float u0 = float(column) / float(n), u1 = float(column + 1) / float(n);
        const float v0 = float(row) / float(n), v1 = float(row + 1) / float(n);
        grid.cells.insert(grid.cells.end(), {u0, v0, u1, v0, u1, v1, u0, v1});
      }
    }
  }
}

void xk_InstanceGrids_Free() {
  // Resetting the size to 0 makes Find return null again. Pointers it returned earlier still point
  // at the slots, but their cells are now empty.
  for (InstanceGrid& grid : g_grids) grid = InstanceGrid{};
}

const InstanceGrid* xk_InstanceGrids_Find(int32_t size) {
  if (size < kFirstGrid || size > kLastGrid) return nullptr;
  const InstanceGrid& grid = g_grids[size_t(size - kFirstGrid)];
  return grid.size ? &grid : nullptr;
}

}  // namespace XK
