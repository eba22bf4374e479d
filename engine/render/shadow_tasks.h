#pragma once
// The shadow work of a frame as engine tasks: the render task that draws one map's casters on the
// in-order list under the render lock (after its split's crop task, when the light splits the
// view), the clear of a map with nothing to show, the job records of a light's tasks, and the
// per-frame matrices and task queueing of a shadow-casting light. The split path (distances,
// crop tasks) belongs to the models, which install it.
//
// Tasks are queued by the world update on the main thread; a light waits for its records before
// its maps, matrices or buckets change.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/types.h"

struct xkImage;

namespace XK {

class Light;
class Lump;
class World;
class SceneCaptureBase;
struct CaptureItem;

// One record per split map for each of the three tasks a map gets in a frame.
struct ShadowJobs {
  explicit ShadowJobs(size_t splits);
  size_t count;
  std::unique_ptr<TaskCompletion[]> crop, render, clear;
};
// The light's records for that many maps: made, or remade after its tasks are done when the count
// differs.
ShadowJobs& xk_Light_ShadowJobs(const Light* light, size_t splits);
// Waits for every record (the crop tasks, the render tasks, then the clears they queued).
void xk_ShadowJobs_WaitAll(ShadowJobs& jobs);

// Draws one map: waits for the split's crop task, then captures the casters one by one and draws
// their opaque items with the caster programs, with the light's current matrix of the split,
// unless the map already shows just that (a board at rest keeps its shadows without a draw).
// While fewer than half the casters move, those at rest are drawn once into the map's still
// copy and each frame copies it and draws the moving ones over it. With
// neither casters nor receivers the map is cleared once (a ClearShadowMapTask on the clear record).
// The scene a shadow task draws, given as lists of lumps (a split's buckets): the casters are
// captured one by one, the receivers only decide whether the map has anything to show. The lists
// belong to the light or the world and must outlive the task.
struct RenderJobSceneVector {
  const std::vector<Lump*>* casters;
  const std::vector<Lump*>* receivers;
};

template <class Job>
class RenderShadowTask;

template <>
class RenderShadowTask<RenderJobSceneVector> final : public Task {
public:
  RenderShadowTask(World* world, ::xkImage* map, const RenderJobSceneVector& scene, Lump* lightLump,
                   const xkM44& shadowViewProjection, int split, int matrixOffset, Lump* camera, TaskCompletion* job,
                   TaskCompletion* cropJob, TaskCompletion* clearJob, uint32_t frameStamp);
  bool Run() override;

private:
  World* m_world;
  ::xkImage* m_map;
  RenderJobSceneVector m_scene;
  Lump* m_light;
  xkM44 m_shadowViewProjection;  // as the light held it when queued
  int m_split, m_matrixOffset;
  Lump* m_camera;
  TaskCompletion* m_cropJob;     // null without splits
  TaskCompletion* m_clearJob;
  uint32_t m_frameStamp;
};

// What a shadow capture's draw into the map would show: the map and its size with the capture's
// matrix (the view stamp), and each opaque item's lump, world matrix, mesh, materials and shape
// (LumpObject::ShapeStamp, the caster stamp). The render task draws only when this differs from
// what the map shows.
uint64_t xk_Shadow_ViewStamp(const SceneCaptureBase& capture, const ::xkImage* map);
uint64_t xk_Shadow_CasterStamp(const CaptureItem& item);
uint64_t xk_Shadow_ContentStamp(const SceneCaptureBase& capture, const ::xkImage* map);

// The capture's casters parted by the map's record of them: those that kept their stamp for the
// last frames are still, the others move (a spinning feature model, a rolling die). `stamp` is
// the content stamp, `stillStamp` the same over the still ones alone, `viewStamp` the view's.
// Updates the record.
struct ShadowCasterSplit {
  uint64_t stamp = 0, stillStamp = 0, viewStamp = 0;
  std::vector<const CaptureItem*> still, moving;
};
struct ShadowMapKeep;
ShadowCasterSplit xk_Shadow_SplitCasters(const SceneCaptureBase& capture, const ::xkImage* map, ShadowMapKeep* keep);

// Clears a map to the depth and marks it cleared and empty.
class ClearShadowMapTask final : public Task {
public:
  ClearShadowMapTask(::xkImage* map, float depth, TaskCompletion* job);
  bool Run() override;

private:
  ::xkImage* m_map;
  float m_depth;
};

// Draws the opaque list of a shadow capture into the bound shadow map, item by item; the other
// lists never reach shadow maps.
void xk_Shadow_DrawCasterList(const SceneCaptureBase& capture);
void xk_DrawShadowCasterItem(const CaptureItem& item, const SceneCaptureBase& capture);

// The split path: per split a crop task and a render task on the light's records.
using SplitShadowPath = void (*)(Light* light);
void xk_ShadowMaps_SetSplitPath(SplitShadowPath path);

// Per frame for a light with maps or a projected texture: the view-projection and lookup of slot
// 0 and the render task of an unsplit map (the world's lists of casters and receivers), or the
// split path.
void xk_Light_UpdateShadowMaps(Light* light);
// Waits for every pending shadow task of the light and forgets its records.
void xk_Light_WaitShadowJobs(Light* light);
// Runs each record's task here when nobody started it, else waits until it is done.
void xk_RenderJobs_WaitAll(std::span<TaskCompletion> records);

} // namespace XK
