// The shadow tasks of a frame, the lights' job records and the per-frame shadow update.
#include "engine/render/shadow_tasks.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "engine/foundation/core/hash.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/device_helpers.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/shader_state.h"
#include "engine/render/shadow_maps.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/world.h"

namespace XK {
namespace {

// Has to match the lower bound in xk_ShadowMap_Create, since the half-texel offset of the lookup
// matrix is computed from the clamped size.
constexpr uint32_t kMinMapSize = 128;
constexpr float kMapDepthBias = 0.001f, kMapSlopeBias = 2.0f;

// Queued tasks hold pointers into these records; the unique_ptr keeps their addresses fixed when
// the table grows.
std::unordered_map<const Light*, std::unique_ptr<ShadowJobs>> g_jobs;
// A caster that kept its place and shape this many frames is drawn into the still map.
constexpr uint32_t kRestFrames = 8;
SplitShadowPath g_splitPath = nullptr;

// The matrix the split's crop task wrote for this frame, or the queued copy without one.
const xkM44& CurrentMatrix(const Lump* lightLump, int offset, const xkM44& queued) {
  // The queued matrix is the answer when the lump is null, its object is not a light, or the
  // offset lies outside the light's matrices.
  const auto* light = lightLump ? dynamic_cast<const Light*>(lightLump->object) : nullptr;
  if (!light || offset < 0 || size_t(offset) >= light->lightMatrices.size()) return queued;
  return light->lightMatrices[size_t(offset)];
}

// Binds the map for casters, cleared first or over what it holds.
RenderingState* BeginCasters(::xkImage* map, bool clear) {
  // The clear inside this call has to come before the viewport shrinks, so that it reaches the
  // border too. A 512 x 512 depth map is then drawn through a viewport of 510 x 510 starting at 1,
  // 1.
  RenderingState* state = xk_ShadowMap_BeginRender(map, kMapDepthBias, kMapSlopeBias, clear);
  // A depth map keeps its cleared border, so lookups beyond the map's edge stay lit.
  if (xk_ShadowMap_IsDepth(map)) xk_SetViewportRect(1, 1, map->width - 2, map->height - 2);
  return state;
}

void DrawCasters(::xkImage* map, bool clear, const SceneCaptureBase& capture, const std::vector<const CaptureItem*>& items) {
  RenderingState* state = BeginCasters(map, clear);
  for (const CaptureItem* item : items) xk_DrawShadowCasterItem(*item, capture);
  xk_ShadowMap_EndRender(state);
}

} // namespace

ShadowJobs::ShadowJobs(size_t splits)
    : count(splits), crop(new TaskCompletion[splits]), render(new TaskCompletion[splits]),
      clear(new TaskCompletion[splits]) {
  // Records start as done, so waiting for a light whose tasks were not queued yet returns at once.
  for (size_t i = 0; i < splits; ++i) crop[i].done = render[i].done = clear[i].done = true;
}

ShadowJobs& xk_Light_ShadowJobs(const Light* light, size_t splits) {
  std::unique_ptr<ShadowJobs>& jobs = g_jobs[light];
  if (!jobs || jobs->count != splits) {
    // The old records are still the targets of pending tasks, so they may be freed only after
    // those have finished.
    if (jobs) xk_ShadowJobs_WaitAll(*jobs);
    jobs = std::make_unique<ShadowJobs>(splits);
  }
  return *jobs;
}

RenderShadowTask<RenderJobSceneVector>::RenderShadowTask(World* world, ::xkImage* map,
                                                         const RenderJobSceneVector& scene, Lump* lightLump,
                                                         const xkM44& shadowViewProjection, int split,
                                                         int matrixOffset, Lump* camera, TaskCompletion* job,
                                                         TaskCompletion* cropJob, TaskCompletion* clearJob,
                                                         uint32_t frameStamp)
    : Task(job, kTaskInOrder), m_world(world), m_map(map), m_scene(scene),
      m_light(lightLump), m_shadowViewProjection(shadowViewProjection), m_split(split), m_matrixOffset(matrixOffset),
      m_camera(camera), m_cropJob(cropJob), m_clearJob(clearJob), m_frameStamp(frameStamp) {}

bool RenderShadowTask<RenderJobSceneVector>::Run() {
  // The crop task comes first because it writes the matrix read below. The render lock is taken
  // after this wait, not held through it.
  if (m_cropJob) xk_Task_Wait(m_cropJob);
  // Receivers without casters still count as something to draw; such a map ends up cleared through
  // the normal draw path.
  switch (xk_Shadow_SplitWork(m_scene.casters->empty() && m_scene.receivers->empty(), &xk_ShadowMap_Flags(m_map))) {
  case ShadowSplitWork::Nothing: return true;
  case ShadowSplitWork::Clear: xk_Task_Queue(new ClearShadowMapTask(m_map, 1.0f, m_clearJob)); return true;
  case ShadowSplitWork::Draw: break;
  }
  RenderLockScope lock;
  // Culled and drawn with this frame's crop: the queued copy may be last frame's.
  const xkM44 projection = CurrentMatrix(m_light, m_matrixOffset, m_shadowViewProjection);
  xkM34 view;
  xk_M34_InvertOrthonormal(&view, m_light->world);
  // Without a camera the light's own lump stands in as the capture's camera.
  ShadowSceneCapture capture(projection, view, m_camera ? m_camera : m_light, m_world, m_frameStamp);
  xk_Frustum_FromMatrix(projection, &capture.frustum);
  capture.eyeFront = capture.eyeBack = m_light->world.t;
  for (Lump* lump : *m_scene.casters) capture.CaptureLump(lump);
  ShadowMapKeep& keep = xk_ShadowMap_Keep(m_map);
  // The split's lists point into the capture's opaque list, so it has to follow the last
  // CaptureLump, and nothing may be added to that list while they are in use.
  const ShadowCasterSplit split = xk_Shadow_SplitCasters(capture, m_map, &keep);
  // The caster records were already updated by the split, so rest frames keep counting on frames
  // that draw nothing.
  if (split.stamp == keep.shown) return true;
  keep.shown = split.stamp;
  // Mostly at rest: the casters at rest come from the still map (drawn again only when they
  // change), the moving ones are drawn over its copy.
  // A view that moves (the camera, the light) changes every caster's place in the map: the
  // still copy would be drawn anew each frame as well, so the map is drawn whole.
  const bool viewMoved = split.viewStamp != keep.view;
  keep.view = split.viewStamp;
  // With 10 opaque items, 4 moving ones take this path (8 < 10) and 5 do not. With none moving, a
  // changed stamp means that, for example, a caster has gone, and the map is drawn whole.
  if (!viewMoved && !split.moving.empty() && split.moving.size() * 2 < capture.lists[kCaptureOpaque].size()) {
    // Asks for the same size and format as the map, because xk_ShadowMap_Copy refuses maps that
    // differ.
    if (!keep.still) keep.still = xk_ShadowMap_Create(uint32_t(m_map->width), uint32_t(m_map->height),
                                                      m_map->deviceFormat == uint32_t(GpuFormat::R16F));
    // The still stamp covers the view and the resting casters, so it changes when a caster comes
    // to rest or starts to move.
    if (keep.stillShown != split.stillStamp && keep.still) {
      DrawCasters(keep.still, true, capture, split.still);
      keep.stillShown = split.stillStamp;
    }
    // Fails when the still map could not be made or the device cannot copy; the whole draw below
    // then takes over.
    if (xk_ShadowMap_Copy(keep.still, m_map)) {
      DrawCasters(m_map, false, capture, split.moving);
      return true;
    }
  }
  RenderingState* state = BeginCasters(m_map, true);
  xk_Shadow_DrawCasterList(capture);
  xk_ShadowMap_EndRender(state);
  return true;
}

ClearShadowMapTask::ClearShadowMapTask(::xkImage* map, float depth, TaskCompletion* job)
    : Task(job, kTaskInOrder), m_map(map), m_depth(depth) {}

bool ClearShadowMapTask::Run() {
  RenderLockScope lock;
  // Begins with the default clear, which also whitens a colour map; the second clear sets just the
  // depth to the requested value.
  RenderingState* state = xk_ShadowMap_BeginRender(m_map, kMapDepthBias, kMapSlopeBias);
  xk_ClearTarget(false, true, 0xFF000000, 0, m_depth);
  xk_ShadowMap_EndRender(state);
  xk_ShadowMap_Flags(m_map) |= XK_SHADOW_MAP_CLEARED_EMPTY;
  // Without this, the same casters coming back would match the old stamp and the map would stay
  // empty.
  xk_ShadowMap_Keep(m_map).shown = 0;
  return true;
}

uint64_t xk_Shadow_ViewStamp(const SceneCaptureBase& capture, const ::xkImage* map) {
  uint64_t hash = xk_Hash_Bytes64Start;
  // Hashes the raw bytes, so 0.0 and -0.0 count as different; the cost is one extra draw.
  const auto add = [&hash](const auto& value) { hash = xk_Hash_Bytes64(hash, &value, sizeof value); };
  add(map);
  add(map->width);
  add(map->height);
  add(capture.projection);
  return hash;
}

uint64_t xk_Shadow_CasterStamp(const CaptureItem& item) {
  uint64_t hash = xk_Hash_Bytes64Start;
  const auto add = [&hash](const auto& value) { hash = xk_Hash_Bytes64(hash, &value, sizeof value); };
  add(item.lump);
  add(item.meshPart);
  add(item.material);
  add(item.renderer);
  add(item.objectMaterial);
  // An item without a lump is told apart by its pointers alone.
  if (!item.lump) return hash;
  add(item.lump->world);
  // Of the lump's flags just these two count, so changes of the others do not cause a redraw.
  add(item.lump->flags & (XK_LUMP_FLAG_BILLBOARD | XK_LUMP_FLAG_MIRRORED));
  if (item.lump->object) add(item.lump->object->ShapeStamp(item.lump));
  return hash;
}

uint64_t xk_Shadow_ContentStamp(const SceneCaptureBase& capture, const ::xkImage* map) {
  // Starts from the view stamp and adds the caster stamps in list order, as xk_Shadow_SplitCasters
  // does for its own stamp; the two have to stay in step. The same casters in another order give
  // another stamp.
  uint64_t hash = xk_Shadow_ViewStamp(capture, map);
  for (const CaptureItem& item : capture.lists[kCaptureOpaque]) {
    const uint64_t caster = xk_Shadow_CasterStamp(item);
    hash = xk_Hash_Bytes64(hash, &caster, sizeof caster);
  }
  return hash;
}

ShadowCasterSplit xk_Shadow_SplitCasters(const SceneCaptureBase& capture, const ::xkImage* map, ShadowMapKeep* keep) {
  ShadowCasterSplit split;
  split.viewStamp = split.stamp = split.stillStamp = xk_Shadow_ViewStamp(capture, map);
  const uint32_t frame = ++keep->frame;
  for (const CaptureItem& item : capture.lists[kCaptureOpaque]) {
    const uint64_t caster = xk_Shadow_CasterStamp(item);
    // Names the caster by lump and mesh part without its material, so a new material keeps the
    // record but restarts its rest count through the stamp.
    const uint64_t key = xk_Hash_Bytes64(xk_Hash_Bytes64(xk_Hash_Bytes64Start, &item.lump, sizeof item.lump), &item.meshPart,
                                         sizeof item.meshPart);
    ShadowCasterTrack& track = keep->casters[key];
    // Two items with the same lump and mesh part share a record: the second finds it already seen
    // this frame and resets it, so such a pair stays among the moving ones.
    if (track.stamp != caster || track.seenFrame + 1 != frame) {
      track.stamp = caster;
      track.restFrames = 0;
    } else if (track.restFrames < kRestFrames) {
      // A new caster starts at 0 and gains one for each further frame with the same stamp, so it
      // reaches 8 and becomes still on its ninth frame in a row.
      ++track.restFrames;
    }
    track.seenFrame = frame;
    split.stamp = xk_Hash_Bytes64(split.stamp, &caster, sizeof caster);
    if (track.restFrames < kRestFrames) {
      split.moving.push_back(&item);
    } else {
      split.still.push_back(&item);
      split.stillStamp = xk_Hash_Bytes64(split.stillStamp, &caster, sizeof caster);
    }
  }
  // Records not seen this frame are dropped, so the table does not grow with casters that left,
  // and one that returns starts its count again.
  std::erase_if(keep->casters, [frame](const auto& entry) { return entry.second.seenFrame != frame; });
  return split;
}

void xk_Shadow_DrawCasterList(const SceneCaptureBase& capture) {
  for (const CaptureItem& item : capture.lists[kCaptureOpaque]) xk_DrawShadowCasterItem(item, capture);
}

void xk_DrawShadowCasterItem(const CaptureItem& item, const SceneCaptureBase& capture) {
  // The draw calls take a pointer they may write through, so they get a copy and the captured item
  // stays as it was.
  CaptureItem copy = item;
  if (item.renderer) {
    item.renderer->RenderSorted(capture.camera, &copy, 0);
    return;
  }
  // Objects that have neither their own renderer nor a model cast no shadow here.
  if (!item.lump || !item.lump->object || !item.lump->object->GetModel()) return;
  xk_ShaderStateWord() &= uint16_t(~kShaderStateNoMaterialTint);
  // The capture's projection already holds the light's whole view-projection, so it goes in as it
  // is.
  RenderView view{capture.projection, capture.view, capture.camera, XK_RENDER_VIEW_SHADOW_PASS};
  item.lump->object->Render(&view, &copy);
}

void xk_ShadowMaps_SetSplitPath(SplitShadowPath path) { g_splitPath = path; }

void xk_Light_UpdateShadowMaps(Light* light) {
  if (!light->lump) return;
  const bool maps = Light::HasShadowMaps(light);
  const bool projected = (light->shadowFlags & XK_SHADOW_PROJECTED_TEXTURE) != 0;
  const bool split = maps && Light::HasSplitShadowMaps(light);
  if (split && g_splitPath) g_splitPath(light);
  const bool unsplit = maps && !split;
  // A light that just projects a texture passes and gets its matrices without a draw task. A split
  // light stops here unless it also projects a texture.
  if ((!unsplit && !projected) || light->lightMatrices.empty() || light->textureMatrices.empty()) return;
  xkM34 inverse;
  xk_M34_InvertOrthonormal(&inverse, light->lump->world);
  xkM44 ortho, viewProjection;
  xk_M44_SetOrthographic(&ortho, light->boxWidth, light->boxHeight, light->nearZ, light->range);
  xk_M34_MulM44ToM44(&viewProjection, inverse, ortho);
  const float width = float(std::max(light->mapWidth, kMinMapSize)), height = float(std::max(light->mapHeight, kMinMapSize));
  // Maps clip space to texture space with y flipped, plus half a texel. At a width of 512, x = -1
  // becomes 0.5/512, about 0.00098, the centre of the first texel. The clamped size also keeps a
  // width of 0 from dividing by zero.
  const xkM44 bias{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f + 0.5f / width, 0.5f + 0.5f / height, 0, 1}}};
  xkM44 lookup;
  xk_M44_Mul(&lookup, viewProjection, bias);
  // Kept as it is: the vertex programs read its rows as the world-view-projection's.
  light->lightMatrices[0] = viewProjection;
  light->textureMatrices[0] = lookup;
  if (!unsplit || !light->world) return;
  ShadowJobs& jobs = xk_Light_ShadowJobs(light, 1);
  // The records are used again each frame, so last frame's tasks must be done with them before a
  // new one is queued.
  xk_ShadowJobs_WaitAll(jobs);
  // The task keeps pointers to the world's lists, not copies, so it sees them as they are when it
  // runs. It has no crop task to wait for.
  xk_Task_Queue(new RenderShadowTask<RenderJobSceneVector>(
      light->world, reinterpret_cast<::xkImage*>(light->shadowMaps[0]),
      {&light->world->shadowCasters, &light->world->shadowReceivers}, light->lump, viewProjection, 0, 0, nullptr,
      &jobs.render[0], nullptr, &jobs.clear[0], xk_World_FrameStamp()));
}

void xk_ShadowJobs_WaitAll(ShadowJobs& jobs) {
  // The clear records come last because a render task may queue a clear while it runs; checked
  // earlier, they could look done too soon.
  for (TaskCompletion* records : {jobs.crop.get(), jobs.render.get(), jobs.clear.get()})
    xk_RenderJobs_WaitAll({records, jobs.count});
}

void xk_Light_WaitShadowJobs(Light* light) {
  auto it = g_jobs.find(light);
  // A light without records has nothing pending, and none are made for it here.
  if (it == g_jobs.end()) return;
  xk_ShadowJobs_WaitAll(*it->second);
  g_jobs.erase(it);
}

void xk_RenderJobs_WaitAll(std::span<TaskCompletion> records) {
  for (TaskCompletion& record : records)
    if (!record.done) xk_Task_Wait(&record);
}

} // namespace XK
