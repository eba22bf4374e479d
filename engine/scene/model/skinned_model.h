#pragma once
// XK::SkinnedModel: the object of a skinned-model lump, an instance of a bone-animated model with
// its own pose, so several lumps can show one model in different poses. The frame's capture brings
// the pose up to date and captures the model's meshes on the skinned lump; they draw with the
// pose's bone palette. Main thread (the capture and drawing inside the render lock).
#include <cstdint>
#include <vector>

#include "engine/scene/lump_object.h"
#include "engine/scene/model/skeleton.h"

namespace XK {

class Model;

class SkinnedModel : public LumpObject {
public:
  SkinnedModel() = default;
  ~SkinnedModel() override;
  // Seen by the gather's camera (the sphere about the root bone): the pose brought up to date, then
  // the model's meshes queued, or drawn for the shadow or the depth pass; 0.
  int Gather(GatherContext* context, Lump* lump) override;
  int GatherSecond(GatherContext* context, Lump* lump) override;
  int GatherThird(GatherContext* context, Lump* lump) override;
  void Save(SaveStream*) override {}
  Model* GetModel() override { return model; }
  bool IsLitBy(Lump* lightLump, Lump* lump) override;
  // The palette's bits: the pose the meshes draw with.
  uint64_t ShapeStamp(const Lump* lump) const override;
  const LightSet* GetLightSet(Lump* lump) override;
  // The pose brought up to date and its palette refreshed, then the model's meshes captured.
  int Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) override;
  void Render(RenderView* view, CaptureItem* item) override;
  // The bounding sphere about the root bone; culled ones get result bit 0.
  uint32_t TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) override;
  uint32_t TestSweptVisibility(const xkV3& movement, const Frustum* frustum, Lump* lump, uint32_t* result) override;
  // Slot 17: the bounding sphere about the root bone against the frustum.
  uint32_t TestSphere(const Frustum* frustum, Lump* lump);
  // The bounding-sphere centre in world space.
  xkV3 SphereCentre(const Lump* lump) const;

  Model* model = nullptr;           // one reference
  std::vector<xkQuatPos> pose;      // per bone: rotation and accumulated position
  std::vector<xkQuatPos> skinning;  // per bone: the skinning transform after an update
  std::vector<float> palette;       // the skinning as the vertex programs read it: q, then t and 0
  uint16_t state = 0;
  int16_t frame = -1;
  uint8_t poseFlags = 0;
  uint32_t overrideMask = 0;
  xkQuat overrideRotation{0.0f, 0.0f, 0.0f, 1.0f};
  const AnimationClip* clip = nullptr;
  const AnimationClip* blendClip = nullptr;
  int16_t blendFrame = 0;
  float fraction = 0.0f;
  float blendFactor = 0.0f;
  Lump* attachments[8] = {};

private:
  int GatherPass(GatherContext* context, Lump* lump, int pass);
};

// Bone count from the skin or skeleton; one reference on the model; the pose starts at the bind
// pose; state 2, frame -1.
void xk_SkinnedModel_Init(SkinnedModel* skinned, Model* model);
// The "SKIN" record reader: the model named in the record, the loader's reference dropped.
LumpObject* xk_SkinnedModel_Load(SceneReadState& state, Lump* lump);
// The palette from the skinning transforms: two registers a bone.
void xk_SkinnedModel_FillPalette(SkinnedModel* skinned);
// The skinned model on a lump, or null.
SkinnedModel* xk_SkinnedModel_FromLump(Lump* lump);

} // namespace XK
