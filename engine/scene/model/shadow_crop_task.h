#pragma once
// Split shadow maps in the frame: the crop task that fills a split's receiver and caster buckets
// and fits the light's projection around them (on a task worker), and the light's split path that
// queues, per split, that task and the render task that draws the split's map after it.
//
// The split path runs in the world update on the main thread; a crop task writes only its own
// split's buckets and matrix slots, and the light waits for it before changing them.
#include <vector>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/types.h"
#include "engine/scene/light.h"
#include "engine/scene/model/shadow_split.h"

namespace XK {

class CalculateCropMatrixTask final : public Task {
public:
  CalculateCropMatrixTask(const xkV3& lightDirection, const std::vector<Lump*>* casterSource,
                          const std::vector<Lump*>* receiverSource, const Frustum& splitFrustum,
                          LumpBucket<ShadowableFilter>* receiverBucket, LumpBucket<CastableFilter>* casterBucket,
                          const xkM44& lightViewProjection, xkM44* shadowMatrixOut, xkM44* textureMatrixOut,
                          TaskCompletion* job);
  bool Run() override;

private:
  xkV3 m_lightDirection;  // the casters' volumes are swept along it
  const std::vector<Lump*>* m_casterSource;
  const std::vector<Lump*>* m_receiverSource;
  Frustum m_splitFrustum;
  LumpBucket<ShadowableFilter>* m_receiverBucket;
  LumpBucket<CastableFilter>* m_casterBucket;
  xkM44 m_lightViewProjection;
  xkM44* m_shadowMatrixOut;
  xkM44* m_textureMatrixOut;
};

// The light's view before cropping: its inverse placement followed by a fixed box 800 units
// across, depth -50 to 300 in front of it mapped to 0..1.
void xk_Light_SplitViewProjection(const Light* light, xkM44* out);
// The frustum of the shadow camera between two distances.
bool xk_Light_SplitFrustum(const Light* light, float nearZ, float farZ, Frustum* out);
// Per frame for a directional light with split maps and a shadow camera: the split distances, and
// per split a crop task (when the world has both shadow lists) and a render task. Installed as the
// renderer's split path by the models' scene hooks.
void xk_Light_QueueSplitShadows(Light* light);

} // namespace XK
