/*
 * Gives each lump its own pose of a shared model and hands the actual drawing to that model.
 * Before meshes are gathered or captured, the pose is updated and the palette refilled from the
 * skinning transforms, in that order, since the palette is only a copy. Culling and light tests
 * share one bounding sphere, centred on the posed root bone with the model's radius.
 */
#include "engine/scene/model/skinned_model.h"

#include "engine/foundation/core/hash.h"
#include "engine/maths/matrix.h"
#include "engine/maths/queries.h"
#include "engine/maths/vector.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/mesh_queue.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_draw.h"

namespace XK {

SkinnedModel::~SkinnedModel() { ReferenceCount::Release(model); }

int SkinnedModel::GatherPass(GatherContext* context, Lump* lump, int pass) {
  Camera* camera = context && context->camera ? dynamic_cast<Camera*>(context->camera->object) : nullptr;
  // The visibility test comes before the pose update, so it uses the root position of the last
  // update, and an instance out of view skips the cost of posing.
  if (!model || !camera || !TestSphere(xk_Camera_GetFrustum(camera), lump)) return 0;
  xk_SkinnedLump_UpdatePose(lump, model);
  xk_SkinnedModel_FillPalette(this);
  switch (pass) {
  case 0: xk_Model_GatherMeshes(context, lump, model); break;
  case 1: xk_Model_DrawShadow(model, lump, context); break;
  default: xk_Model_DrawDepth(model, lump, context); break;
  }
  return 0;
}

int SkinnedModel::Gather(GatherContext* context, Lump* lump) { return GatherPass(context, lump, 0); }
int SkinnedModel::GatherSecond(GatherContext* context, Lump* lump) { return GatherPass(context, lump, 1); }
int SkinnedModel::GatherThird(GatherContext* context, Lump* lump) { return GatherPass(context, lump, 2); }

xkV3 SkinnedModel::SphereCentre(const Lump* lump) const {
  const ModelSkeleton* s = model && model->geometry ? model->geometry->skeleton : nullptr;
  // Bit 0x02 with a negative frame is the state Init leaves; the sphere then sits at the lump's
  // own origin instead of the root bone.
  const bool validRoot = !(state & 0x02) || frame >= 0;
  // The pose was sized in Init, while the root index comes from the model's current skeleton,
  // which may have been rebuilt since; hence the size check.
  if (s && validRoot && s->rootBone >= 0 && size_t(s->rootBone) < pose.size()) {
    xkV3 local = pose[size_t(s->rootBone)].t;
    xk_V3_Add(&local, s->bindTranslations[size_t(s->rootBone)]);
    xkV3 world;
    xk_M34_TransformPoint(&world, local, lump->world);
    return world;
  }
  return lump->world.t;
}

uint32_t SkinnedModel::TestSphere(const Frustum* frustum, Lump* lump) {
  return xk_Frustum_TestSphere(frustum, SphereCentre(lump), model ? model->radius : 0.0f);
}

uint32_t SkinnedModel::TestVisibility(const Frustum* frustum, Lump* lump, uint32_t* result) {
  const uint32_t clip = TestSphere(frustum, lump);
  if (!clip) *result |= 1;  // culled; the children are still visited
  return clip;
}

uint32_t SkinnedModel::TestSweptVisibility(const xkV3& movement, const Frustum* frustum, Lump* lump, uint32_t*) {
  return xk_Frustum_TestSweptSphere(frustum, SphereCentre(lump), model ? model->radius : 0.0f, movement);
}

int SkinnedModel::Capture(Lump* lump, uint32_t clip, SceneCaptureState* capture) {
  if (!model) return 0;
  xk_SkinnedLump_UpdatePose(lump, model);
  xk_SkinnedModel_FillPalette(this);
  return model->Capture(lump, clip, capture);
}

void SkinnedModel::Render(RenderView* view, CaptureItem* item) {
  if (model) model->Render(view, item);
}

uint64_t SkinnedModel::ShapeStamp(const Lump*) const {
  // Hashes the palette as last filled, so a pose change shows in the stamp only after
  // xk_SkinnedModel_FillPalette has run.
  return xk_Hash_Bytes64(xk_Hash_Bytes64Start, palette.data(), palette.size() * sizeof(float));
}

bool SkinnedModel::IsLitBy(Lump* lightLump, Lump* lump) {
  auto* light = dynamic_cast<Light*>(lightLump ? lightLump->object : nullptr);
  if (!light || !model) return false;
  const xkV3 c = SphereCentre(lump);
  const float r = model->radius;
  const xkV3 p = lightLump->world.t;
  switch (light->kind) {
  case XK_LIGHT_DIRECTIONAL: return true;
  case XK_LIGHT_POINT: return xk_V3_DistanceSquared(c, p) <= light->range * light->range + r * r;
  case XK_LIGHT_SPOT: {
    // The cone's axis is the third row of the light's world matrix, and half of outerCone is
    // passed as its angle.
    xkV3 axis = {lightLump->world.m[2][0], lightLump->world.m[2][1], lightLump->world.m[2][2]};
    return xk_Sphere_IntersectsCone(p, c, axis, r, light->range, light->outerCone * 0.5f);
  }
  default: return false;
  }
}

const LightSet* SkinnedModel::GetLightSet(Lump* lump) { return lump ? lump->lightSet : nullptr; }

void xk_SkinnedModel_Init(SkinnedModel* skinned, Model* model) {
  const ModelSkeleton* s = model && model->geometry ? model->geometry->skeleton : nullptr;
  // The new reference is taken before the old one is released; otherwise setting the same model
  // again could destroy it in between.
  if (model) model->AddRef();
  ReferenceCount::Release(skinned->model);
  skinned->model = model;
  const size_t bones = s ? size_t(s->boneCount) : 0;
  skinned->pose.assign(bones, xkQuatPos{{0, 0, 0, 1}, {}});
  for (size_t b = 0; b < bones; ++b) skinned->pose[b] = s->bindPoses[b];
  // Identity transforms leave vertices at their bind positions if a palette is filled before the
  // first pose update.
  skinned->skinning.assign(bones, xkQuatPos{{0, 0, 0, 1}, {}});
  skinned->state = 2;
  skinned->frame = -1;
  skinned->poseFlags |= XK_POSE_OUT_OF_DATE;
}

LumpObject* xk_SkinnedModel_Load(SceneReadState& state, Lump* lump) {
  Model* model = xk_Model_LoadReferenced(state.cursor, lump, state.version, state.folder.c_str());
  if (!model) {
    return nullptr;
  }
  auto* skinned = new SkinnedModel();
  xk_SkinnedModel_Init(skinned, model);
  // Init took its own reference, so the loader's is dropped here and the instance alone keeps the
  // one it releases in its destructor.
  model->Release();
  return skinned;
}

void xk_SkinnedModel_FillPalette(SkinnedModel* skinned) {
  skinned->palette.clear();
  // Eight floats a bone, so bone b fills registers 2b and 2b + 1, matching the doubled index bytes
  // in the vertex streams: bone 3 has index byte 6 and floats 24 to 31. Refilling may move the
  // storage, so fetch the data pointer afterwards.
  for (const xkQuatPos& bone : skinned->skinning)
    skinned->palette.insert(skinned->palette.end(), {bone.q.x, bone.q.y, bone.q.z, bone.q.w, bone.t.x, bone.t.y, bone.t.z, 0.0f});
}

SkinnedModel* xk_SkinnedModel_FromLump(Lump* lump) {
  return lump ? dynamic_cast<SkinnedModel*>(lump->object) : nullptr;
}

} // namespace XK
