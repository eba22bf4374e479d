// The emitters' gather (the renderer's depth-bucket pass): each visible emitter is counted into
// the second depth-bucket array at its lump's depth, less its sort bias, unless a capture
// callback on its lump takes it. The frame draws emitters from the capture lists; the buckets
// hold the same emitters in depth order for the passes that walk them.

#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/doitall_emitter.h"
#include "engine/scene/particles/particle_emitter.h"
#include "engine/scene/particles/proc_particles.h"

namespace XK {
namespace {

inline constexpr uint32_t kEmitterBuckets = 1;

// A capture callback on the lump takes the emitter instead of the buckets.
int QueueUnlessCaptured(GatherContext* context, Lump* lump, LumpObject* object, GatherQueueFn queue) {
  return lump->captureCallback ? 1 : queue(object, context, lump);
}

const Viewport* ViewportOf(const GatherContext* context) { return context ? context->viewport : nullptr; }

int QueueDoItAll(LumpObject* object, GatherContext* context, Lump* lump) {
  return xk_Emitter_QueueDraw(static_cast<DoItAllParticleEmitter*>(object), lump, ViewportOf(context));
}

int QueueClassic(LumpObject* object, GatherContext* context, Lump* lump) {
  return xk_ParticleEmitter_QueueDraw(static_cast<ParticleEmitter*>(object), lump, ViewportOf(context));
}

int QueueProcedural(LumpObject* object, GatherContext* context, Lump*) {
  static_cast<ProcParticleEmitter*>(object)->QueueSorted(ViewportOf(context));
  return 0;
}

}  // namespace

int xk_Gather_SphereAndQueue(GatherContext* context, Lump* lump, LumpObject* object, float radius,
                             GatherQueueFn queue) {
  auto* camera = context && context->camera ? dynamic_cast<Camera*>(context->camera->object) : nullptr;
  if (camera && !xk_Emitter_FrustumCull(lump, xk_Camera_GetFrustum(camera), radius)) return 0;
  return QueueUnlessCaptured(context, lump, object, queue);
}

int xk_Gather_LinkToList3(Lump* lump) {
  if (lump->captureCallback) return 1;
  Lump** list = &xk_Light_GatheredLists()->spot;
  lump->listLink = *list;
  *list = lump;
  return 0;
}

void xk_Emitter_InsertSorted(const Viewport* viewport, Lump* lump, float sortBias) {
  if (!viewport || !xk_DepthSort_Array(kEmitterBuckets)) return;
  if (DepthBucketItem* item = xk_DepthSort_InsertCounted(viewport, kEmitterBuckets, lump->world.t.z - sortBias)) {
    item->data[0] = reinterpret_cast<uintptr_t>(lump);
    item->data[1] = reinterpret_cast<uintptr_t>(&lump->world);
  }
}

int DoItAllParticleEmitter::Gather(GatherContext* context, Lump* lump) {
  if (flags & kEmitterNeverCulled) return QueueUnlessCaptured(context, lump, this, QueueDoItAll);
  return xk_Gather_SphereAndQueue(context, lump, this, cullRadius, QueueDoItAll);
}

int ParticleEmitter::Gather(GatherContext* context, Lump* lump) {
  return xk_Gather_SphereAndQueue(context, lump, this, cullRadius, QueueClassic);
}

int xk_ParticleEmitter_QueueDraw(ParticleEmitter* emitter, Lump* lump, const Viewport* viewport) {
  xk_Emitter_InsertSorted(viewport, lump, emitter->sortBias);
  return 0;
}

int ProcParticleEmitter::Gather(GatherContext* context, Lump* lump) {
  return xk_Gather_SphereAndQueue(context, lump, this, cullRadius, QueueProcedural);
}

void ProcParticleEmitter::QueueSorted(const Viewport* viewport) {
  if (owner) xk_Emitter_InsertSorted(viewport, owner, 0.0f);
}

}  // namespace XK
