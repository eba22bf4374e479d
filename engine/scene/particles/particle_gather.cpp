// The emitters' gather (the renderer's depth-bucket pass): each visible emitter is counted into
// the second depth-bucket array at its lump's depth, less its sort bias, unless a capture
// callback on its lump takes it. The frame draws emitters from the capture lists; the buckets
// hold the same emitters in depth order for the passes that walk them.

#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_emitter.h"
#include "engine/scene/particles/proc_particles.h"

namespace XK {
namespace {

inline constexpr uint32_t kEmitterBuckets = 1;

// -1 outside the view camera's frustum, 1 when the lump's capture callback takes it, 0 to queue.
int CullForGather(GatherContext* context, Lump* lump, float radius, bool cull) {
  if (cull) {
    auto* camera = context && context->camera ? dynamic_cast<Camera*>(context->camera->object) : nullptr;
    if (camera && !xk_Emitter_FrustumCull(lump, xk_Camera_GetFrustum(camera), radius)) return -1;
  }
  return lump->captureCallback ? 1 : 0;
}

}  // namespace

void xk_Emitter_InsertSorted(const Viewport* viewport, Lump* lump, float sortBias) {
  if (!viewport || !xk_DepthSort_Array(kEmitterBuckets)) return;
  if (DepthBucketItem* item = xk_DepthSort_InsertCounted(viewport, kEmitterBuckets, lump->world.t.z - sortBias)) {
    item->data[0] = reinterpret_cast<uintptr_t>(lump);
    item->data[1] = reinterpret_cast<uintptr_t>(&lump->world);
  }
}

int DoItAllParticleEmitter::Gather(GatherContext* context, Lump* lump) {
  const int r = CullForGather(context, lump, cullRadius, !(flags & kEmitterNeverCulled));
  if (r) return r < 0 ? 0 : r;
  return xk_Emitter_QueueDraw(this, lump, context ? context->viewport : nullptr);
}

int ParticleEmitter::Gather(GatherContext* context, Lump* lump) {
  const int r = CullForGather(context, lump, cullRadius, true);
  if (r) return r < 0 ? 0 : r;
  return xk_ParticleEmitter_QueueDraw(this, lump, context ? context->viewport : nullptr);
}

int xk_ParticleEmitter_QueueDraw(ParticleEmitter* emitter, Lump* lump, const Viewport* viewport) {
  xk_Emitter_InsertSorted(viewport, lump, emitter->sortBias);
  return 0;
}

int ProcParticleEmitter::Gather(GatherContext* context, Lump* lump) {
  const int r = CullForGather(context, lump, cullRadius, true);
  if (r) return r < 0 ? 0 : r;
  QueueSorted(context ? context->viewport : nullptr);
  return 0;
}

void ProcParticleEmitter::QueueSorted(const Viewport* viewport) {
  if (owner) xk_Emitter_InsertSorted(viewport, owner, 0.0f);
}

}  // namespace XK
