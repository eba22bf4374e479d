// The split shadow crop task and the light's split path.
#include "engine/scene/model/shadow_crop_task.h"

#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/shadow_tasks.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

namespace XK {
namespace {

// Clip space runs from -1 to 1, so 2 / 800 = 0.0025 puts a point 400 units to the side on the
// edge.
constexpr float kSplitBoxScale = 0.0025f;                 // 800 units across
// Depth is z / 350 + 50 / 350, which takes z = -50 to 0 and z = 300 to 1.
constexpr float kSplitDepthScale = 0.0028571428f;         // 350 units deep
constexpr float kSplitDepthOffset = 0.14285715f;          // starting 50 units behind the light
constexpr float kSweepLength = 100000.0f;

// Null when the light has no shadow camera lump or that lump's object is not a camera.
Camera* ShadowCamera(const Light* light) {
  return light->shadowCamera ? dynamic_cast<Camera*>(light->shadowCamera->object) : nullptr;
}

} // namespace

// The direction, frustum and light matrix are copied, but the lists, buckets and output slots are
// held by pointer, so they must stay in place until the task has run.
CalculateCropMatrixTask::CalculateCropMatrixTask(const xkV3& lightDirection, const std::vector<Lump*>* casterSource,
                                                 const std::vector<Lump*>* receiverSource, const Frustum& splitFrustum,
                                                 LumpBucket<ShadowableFilter>* receiverBucket,
                                                 LumpBucket<CastableFilter>* casterBucket,
                                                 const xkM44& lightViewProjection, xkM44* shadowMatrixOut,
                                                 xkM44* textureMatrixOut, TaskCompletion* job)
    : Task(job, 0), m_lightDirection(lightDirection), m_casterSource(casterSource), m_receiverSource(receiverSource),
      m_splitFrustum(splitFrustum), m_receiverBucket(receiverBucket), m_casterBucket(casterBucket),
      m_lightViewProjection(lightViewProjection), m_shadowMatrixOut(shadowMatrixOut),
      m_textureMatrixOut(textureMatrixOut) {}

// The order matters: both buckets are filled before the crop, which is fitted to their contents,
// and the casters are thinned out only once the matrices are written, so the thinning does not
// alter the fit.
bool CalculateCropMatrixTask::Run() {
  m_receiverBucket->frustum = m_splitFrustum;
  // The fill functions append, so lumps left from an earlier frame have to go first.
  m_receiverBucket->lumps.clear();
  xk_Shadow_FillReceivers(&m_receiverBucket->lumps, *m_receiverSource, &m_receiverBucket->frustum);
  m_casterBucket->frustum = m_splitFrustum;
  m_casterBucket->sweep = m_lightDirection;
  m_casterBucket->lumps.clear();
  xk_Shadow_FillCasters(&m_casterBucket->lumps, *m_casterSource,
                        CastableFilter{&m_casterBucket->frustum, m_casterBucket->sweep});
  xkM44 crop;
  xk_Light_ComputeCropBounds(&crop, m_casterBucket->lumps, m_receiverBucket->lumps, m_lightViewProjection,
                             m_splitFrustum);
  xk_Shadow_CropMatrices(m_lightViewProjection, crop, m_shadowMatrixOut, m_textureMatrixOut);
  // The sweep above keeps every caster between the light and the split; those whose shadow
  // falls beside it (a wrap copy off the screen) are left out of the draw, after the crop.
  xk_Shadow_KeepSeenCasters(&m_casterBucket->lumps, m_receiverBucket->lumps, m_lightViewProjection, m_splitFrustum);
  return true;
}

void xk_Light_SplitViewProjection(const Light* light, xkM44* out) {
  xkM34 inverse;
  // This inverse holds only for a placement without scale, so the light's lump must not be scaled.
  xk_M34_InvertOrthonormal(&inverse, light->lump->world);
  const xkM44 box{{{kSplitBoxScale, 0, 0, 0},
                   {0, kSplitBoxScale, 0, 0},
                   {0, 0, kSplitDepthScale, 0},
                   {0, 0, kSplitDepthOffset, 1}}};
  xk_M34_MulM44ToM44(out, inverse, box);
}

bool xk_Light_SplitFrustum(const Light* light, float nearZ, float farZ, Frustum* out) {
  Camera* camera = ShadowCamera(light);
  // On failure the output frustum is left as it was.
  if (!camera) return false;
  xkM34 view;
  xk_M34_InvertOrthonormal(&view, light->shadowCamera->world);
  xkM44 projection, viewProjection;
  // Takes the camera's field of view and aspect but the split's own distances, so neighbouring
  // splits share the plane between them.
  xk_M44_SetPerspective(&projection, camera->fieldOfView, nearZ, farZ, camera->aspect);
  xk_M34_MulM44ToM44(&viewProjection, view, projection);
  xk_Frustum_FromMatrix(viewProjection, out);
  return true;
}

void xk_Light_QueueSplitShadows(Light* light) {
  Camera* camera = ShadowCamera(light);
  World* world = light->world;
  if (!camera || !world || !light->lump) return;
  const size_t splits = light->shadowMaps.size();
  // With the projected texture flag, matrix slot 0 is left alone and the splits start at 1: three
  // splits then use slots 1 to 3 and need four light matrices.
  const size_t first = (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) ? 1 : 0;
  if (light->lightMatrices.size() < first + splits || light->casterBuckets.size() < splits ||
      light->receiverBuckets.size() < splits)
    return;
  ShadowJobs& jobs = xk_Light_ShadowJobs(light, splits);
  // Tasks queued earlier may still be writing the buckets and matrices that are changed below, so
  // they must finish first.
  xk_ShadowJobs_WaitAll(jobs);
  // Holds one more entry than there are splits; split i runs from d[i] to d[i + 1].
  const std::vector<float> d = xk_Light_ComputeSplitDistances(light, camera->nearZ, camera->farZ);
  xkM44 lightViewProjection;
  xk_Light_SplitViewProjection(light, &lightViewProjection);
  const float* z = light->lump->world.m[2];
  // Row 2 of the world matrix is the light's z axis. Its length here sets how far the caster
  // volumes are swept.
  const xkV3 direction{z[0] * kSweepLength, z[1] * kSweepLength, z[2] * kSweepLength};
  // Without casters or receivers nothing is cropped and the emptied buckets have each map cleared
  // once, so no shadow of an earlier frame stays on show.
  const bool crop = !world->shadowCasters.empty() && !world->shadowReceivers.empty();
  for (size_t i = 0; i < splits; ++i) {
    if (!crop) {
      light->casterBuckets[i].lumps.clear();
      light->receiverBuckets[i].lumps.clear();
      continue;
    }
    Frustum frustum;
    // The result can be ignored, because the same camera test already passed at the top.
    xk_Light_SplitFrustum(light, d[i], d[i + 1], &frustum);
    xk_Task_Queue(new CalculateCropMatrixTask(direction, &world->shadowCasters, &world->shadowReceivers, frustum,
                                              &light->receiverBuckets[i], &light->casterBuckets[i],
                                              lightViewProjection, &light->lightMatrices[first + i],
                                              &light->textureMatrices[first + i], &jobs.crop[i]));
  }
  // Runs for every split, cropped or not, as an emptied one still needs its map cleared. Each
  // render task is given its split's crop job to follow.
  for (size_t i = 0; i < splits; ++i)
    xk_Task_Queue(new RenderShadowTask<RenderJobSceneVector>(
        world, reinterpret_cast<::xkImage*>(light->shadowMaps[i]),
        {&light->casterBuckets[i].lumps, &light->receiverBuckets[i].lumps}, light->lump, light->lightMatrices[first + i], int(i), int(first + i), light->shadowCamera,
                                       &jobs.render[i], &jobs.crop[i], &jobs.clear[i], xk_World_FrameStamp()));
}

} // namespace XK
