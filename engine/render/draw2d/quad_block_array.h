#pragma once
// Quad block arrays: the lump object of a type-20 lump, a block of textured quads (foliage,
// decals, particles baked into a scene) drawn depth-sorted through the quad-list renderer, and
// the grid texture-coordinate templates used with such quads.
//
// An array is captured into the sorted translucent list and drawn by its own RenderSorted; it
// sorts its quads at most once a frame when captured. Main thread; drawing under the render lock.

#include <cstdint>
#include <vector>

#include "engine/render/draw2d/quad_batch.h"
#include "engine/scene/lump_object.h"

struct xkImage;

namespace XK {

// Sort flags of an array.
inline constexpr uint32_t kQuadSortEveryFrame = 0x1;
inline constexpr uint32_t kQuadSortOnReappear = 0x8;
// Array flags choosing the pixel-shader variant.
inline constexpr uint32_t kQuadArrayVariantA = 0x2;
inline constexpr uint32_t kQuadArrayVariantB = 0x4;

// What an array is made from (a copy of quadCount quads is taken).
struct QuadBlockArrayDescription {
  xkImage* image;
  int32_t quadCount;
  float textureWidth, textureHeight;
  int32_t blendMode;
  const QuadBlockQuad* quads;
};

class QuadBlockArray final : public LumpObject {
 public:
  // Zeroed quads; one reference on the image (null allowed).
  QuadBlockArray(xkImage* image, int32_t quadCount, float textureWidth, float textureHeight, int32_t blendMode);
  ~QuadBlockArray() override;
  QuadBlockArray(const QuadBlockArray&) = delete;
  QuadBlockArray& operator=(const QuadBlockArray&) = delete;

  // The gather: lump flag 0x4000 or 0x8000 by the view camera's frustum and an entry in the
  // first depth-bucket array at the lump's world z; 0.
  int Gather(GatherContext* context, Lump* lump) override { return CullAndQueue(context, lump); }
  int CullAndQueue(GatherContext* context, Lump* lump);
  // The capture: sorts the quads for this frame and submits the array to the sorted list; 0.
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override;
  void Submit(Lump* lump, uint32_t clip, SceneCaptureState* capture);
  void SortQuads(Lump* lump, SceneCaptureState* capture);
  // user is the capture's camera lump.
  void RenderSorted(void* user, CaptureItem* item, int pass) override;
  // Draws the quads with the state set-up; the number of draws made.
  int32_t Draw(CaptureItem* item, Lump* camera);
  void Save(SaveStream*) override {}
  // Clip bits of the sphere of the bounding radius at the item's lump position.
  uint32_t ClassifyBounds(const Frustum* frustum, const CaptureItem* item) const;

  std::vector<QuadBlockQuad> quads;
  int32_t quadCount;
  xkImage* image;
  int32_t blendMode;
  float textureWidth, textureHeight;
  float verticalFactor = 0.0f;  // each quad is lifted by this times its height
  float boundingRadius = 1.0f;
  uint32_t flags = 0;
  // Sorting state.
  uint32_t sortFlags = 0;
  bool noSort = false;
  uint32_t lastSortFrame = 0;
  uint32_t lastSeenFrame = 0;
  xkV3 sortPoint{};
};

QuadBlockArray* xk_QuadBlockArray_CreateFrom(const QuadBlockArrayDescription& description);
// The clone of a type-20 lump's array (registered with the lump-type registry).
LumpObject* xk_QuadBlockArray_Clone(const Lump* source, Lump* target, bool* shared);

// Device state of one array before its quads are drawn.
void xk_QuadList_SetupState(const QuadBlockArray& array);

// Grid templates: for n = 2 to 6, n x n cells of 8 floats (u0 v0, u1 v0, u1 v1, u0 v1), rows
// outer, columns inner.
struct InstanceGrid {
  int32_t size;
  std::vector<float> cells;
};
void xk_InstanceGrids_Build();
void xk_InstanceGrids_Free();
// The template of grid size n, or null (outside 2-6, or before the build).
const InstanceGrid* xk_InstanceGrids_Find(int32_t size);

}  // namespace XK
