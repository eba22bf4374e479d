/*
 * Turns the viewports of each world into queued tasks and draws the scenes they name. Viewport
 * callbacks are called at once while the drawing is only queued, so a post-render callback runs
 * before its viewport's tasks do. A scene task captures a lump tree into lists, then draws the
 * lists in a fixed order, one item at a time, while a worker sorts the translucent one. Fog state
 * and the shader feature bits are shared by all scene tasks, so each task resets them before
 * drawing.
 */
#include "engine/render/render_tasks.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/maths/matrix.h"
#include "engine/render/device_helpers.h"
#include "engine/render/draw_layer.h"
#include "engine/render/frame_lights.h"
#include "engine/render/render_targets.h"
#include "engine/render/scene_capture.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/world.h"
#include "engine/render/shader_state.h"
#include "engine/render/sky_draw.h"
#include "engine/render/state_cache.h"
#include "engine/render/viewport.h"

namespace XK {
namespace {

constexpr float kByteToUnit = 0.003921569f;

// Filled when the begin task runs, not when it is queued, and null again once the end task has
// run.
RenderingState* g_ordinaryPass = nullptr;
// The begin and end tasks of a world run within the same task-list run, one pair at a time.
TaskCompletion g_beginJob, g_endJob;
FogState g_fog{};
PolylineDrawFn g_polylineDraw = nullptr;

// Rounds each channel to a byte, so a colour from xk_FloatColour_FromARGB comes back unchanged:
// 128 becomes 0.50196, and 0.50196 * 255 + 0.5 truncates to 128. Channels must lie in 0 to 1,
// since the mask wraps and does not saturate: 1.01 gives 258, which becomes 2.
uint32_t ToARGB(const FloatColour4& c) {
  auto byte = [](float v) { return uint32_t(v * 255.0f + 0.5f) & 0xFF; };
  return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Colour and values keep their last contents, so a reader of the state has to look at enabled
// first.
void SwitchFogOff() {
  xk_ShaderFeatureByte() &= uint8_t(~(kShaderFeatureFogA | kShaderFeatureFogB));
  g_fog.fogA = g_fog.fogB = g_fog.enabled = false;
}

void DrawList(const std::vector<CaptureItem>& list, int32_t pass, const SceneCaptureBase& capture) {
  for (const CaptureItem& item : list) xk_DrawCapturedItem(item, pass, capture);
}

// Callbacks of the viewports of a world with a flag, in list order.
void RunEarlyPass(World* world, uint32_t flag) {
  for (Viewport* v = xk_Viewport_First(); v; v = v->next) {
    if (!v->enabled || v->world != world || !(v->flags & flag)) continue;
    // A pre-render callback that returns false also suppresses the post-render one; without a
    // pre-render callback the post-render one runs directly.
    if ((!v->preRender || v->preRender(v, 0)) && v->postRender) v->postRender(v, 1);
  }
}

}  // namespace

FloatColour4 xk_FloatColour_FromARGB(uint32_t argb) {
  return {float((argb >> 16) & 0xFF) * kByteToUnit, float((argb >> 8) & 0xFF) * kByteToUnit,
          float(argb & 0xFF) * kByteToUnit, float(argb >> 24) * kByteToUnit};
}

RenderViewDesc xk_RenderViewDesc_Make(const xkM44& projection, const xkM34& view, World* world,
                                      Lump* camera) {
  // Zeroing leaves clearFlags at 0, so a scene task built from this description clears nothing
  // unless the caller sets the flags.
  RenderViewDesc d{};
  d.projection = projection;
  d.view = view;
  d.world = world;
  d.camera = camera;
  d.ambientColour = 0xFF000000;
  return d;
}

RenderingState*& xk_OrdinaryPassState() { return g_ordinaryPass; }
const FogState& xk_Fog_Get() { return g_fog; }
void xk_RenderTask_SetPolylineDraw(PolylineDrawFn draw) { g_polylineDraw = draw; }

BeginOrdinaryViewportRendering::BeginOrdinaryViewportRendering(RenderingState** slot)
    : Task(&g_beginJob, kTaskInOrder), m_slot(slot) {}

bool BeginOrdinaryViewportRendering::Run() {
  *m_slot = xk_BeginBackBufferRendering();
  return true;
}

EndOrdinaryViewportRendering::EndOrdinaryViewportRendering(RenderingState** slot)
    : Task(&g_endJob, kTaskInOrder), m_slot(slot) {}

bool EndOrdinaryViewportRendering::Run() {
  // The slot is read here and not in the constructor, because it is still empty when this task is
  // queued; running in order guarantees that the begin task has filled it.
  xk_EndTargetRendering(*m_slot);
  *m_slot = nullptr;
  return true;
}

ClearRenderBuffersTask::ClearRenderBuffersTask(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb,
                                               float depth, bool clearColour, bool clearDepth,
                                               TaskCompletion* completion)
    : Task(completion, kTaskInOrder),
      m_x(x), m_y(y), m_width(width), m_height(height),
      m_colour(xk_FloatColour_FromARGB(argb)), m_depth(depth),
      m_clearColour(clearColour), m_clearDepth(clearDepth) {}

bool ClearRenderBuffersTask::Run() {
  RenderLockScope lock;
  xk_SetViewportRect(m_x, m_y, m_width, m_height);
  xk_ClearTarget(m_clearColour, m_clearDepth, ToARGB(m_colour), 0, m_depth);
  return true;
}

// The rectangle, description and job are copied when the task is made, but the viewport stays a
// pointer. Run reads its start callback, flags and fog settings, so the viewport must outlive the
// task.
RenderTask<RenderJobSceneLump>::RenderTask(Viewport* viewport, const RenderViewDesc& desc,
                                           const RenderJobSceneLump& job, uint32_t frameStamp,
                                           TaskCompletion* completion)
    : Task(completion, kTaskInOrder),
      m_x(viewport->x), m_y(viewport->y), m_width(viewport->width), m_height(viewport->height),
      m_viewport(viewport), m_desc(desc), m_job(job), m_frameStamp(frameStamp) {}

bool RenderTask<RenderJobSceneLump>::Run() {
  RenderLockScope lock;
  xk_SetViewportRect(m_x, m_y, m_width, m_height);
  // Tasks from xk_Viewport_RenderScene arrive with clearFlags at 0, as their clearing is a
  // separate task queued ahead of them.
  if (m_desc.clearFlags)
    xk_ClearTarget(m_desc.clearFlags & 1, m_desc.clearFlags & 2, ToARGB(m_desc.clearColour), 0, m_desc.clearDepth);
  if (m_viewport->taskStart) m_viewport->taskStart(m_viewport);
  Frustum frustum;
  xk_Frustum_FromMatrix(m_desc.projection, &frustum);
  const xkV3 eye = m_desc.camera ? m_desc.camera->world.t : xkV3{0, 0, 0};
  SceneCapture capture(m_desc.projection, m_desc.view, m_desc.camera, m_desc.world, m_frameStamp, frustum, eye, eye);
  // The walk has to finish before the sort is queued, because it appends to the list being sorted.
  xk_SceneCapture_Walk(&capture, m_job.scene);

  // The completion and the list both live in this stack frame, so Run must not return before the
  // wait below, and nothing may touch the sorted list until then.
  TaskCompletion sorted;
  xk_Task_Queue(new StableSortingTask(&capture.lists[kCaptureTranslucentSorted], eye, &sorted));

  xk_SetAmbientColour(m_desc.ambientColour);
  if (m_desc.camera) {
    const xkM34& m = m_desc.camera->world;
    xk_Lights_SetViewAxis({m.m[2][0], m.m[2][1], m.m[2][2]});
  }
  // The sky root is placed by its local matrix alone, whatever its parent.
  if (m_job.sky) m_job.sky->world = m_job.sky->local;
  // Keeps the sky free of fog and drops bits left by the previous viewport. For a viewport with
  // fog, xk_RenderTask_SetupFog only adds bits, so without this a stale second fog would stay on.
  SwitchFogOff();
  xk_DrawSkyLumps(m_job.sky, m_desc.camera, m_desc);
  xk_RenderTask_SetupFog(m_viewport);

  xk_SortOpaqueFrontToBack(&capture.lists[kCaptureOpaque], eye);
  DrawList(capture.lists[kCaptureOpaque], 0, capture);
  DrawList(capture.lists[kCaptureTranslucentFirst], 0, capture);
  // The lists drawn so far need nothing from the worker; this is the last point at which the sort
  // can still be running.
  xk_Task_Wait(&sorted);
  DrawList(capture.lists[kCaptureTranslucentSorted], 1, capture);
  DrawList(capture.lists[kCaptureTranslucentLate], 1, capture);
  DrawList(capture.lists[kCaptureTranslucentLast], 1, capture);
  DrawList(capture.lists[kCapturePolylines], 1, capture);
  return true;
}

void xk_Viewport_RenderScene(Viewport* v) {
  // Queued before the camera and scene are checked, so a viewport lacking either still gets its
  // background cleared.
  if (v->flags & (kViewportClearColour | kViewportClearDepth))
    xk_Task_Queue(new ClearRenderBuffersTask(v->x, v->y, v->width, v->height, v->clearColour, 1.0f,
                                             v->flags & kViewportClearColour, v->flags & kViewportClearDepth,
                                             &v->clearJob));
  // An object that is not a Camera gives null here and is treated like a missing camera.
  Camera* camera = v->camera ? dynamic_cast<Camera*>(v->camera->object) : nullptr;
  if (!v->scene || !camera) return;
  // Only parentless lumps are attached to the world's root; one placed elsewhere in a tree stays
  // there.
  for (Lump* lump : {v->camera, v->scene})
    if (!lump->parent && v->world->root) Lump_AttachToParent(lump, v->world->root);
  xk_Camera_SetAspectRatio(camera, v->aspect);
  xk_Camera_SetViewOffset(camera, v->nearClip, v->farClip);
  xk_Viewport_ComputeProjection(&v->projection, v);
  xk_M34_InvertOrthonormal(&v->viewMatrix, v->camera->world);
  xkM44 viewProjection;
  // The task gets this combined matrix for culling and drawing; the projection computed above is
  // just stored on the viewport.
  xk_Camera_GetViewProjectionMatrixForAspect(camera, &viewProjection, v->aspect);
  RenderViewDesc desc = xk_RenderViewDesc_Make(viewProjection, v->viewMatrix, v->world, v->camera);
  desc.ambientColour = v->ambientColour;
  xk_Task_Queue(new RenderTask<RenderJobSceneLump>(v, desc, {v->scene, v->skyLump}, xk_World_FrameStamp(), &v->renderJob));
}

// Takes the first way that fits: the item's own renderer, an object with a model, a polyline, then
// a mesh part; an item that fits none is dropped. The pass number reaches only items with a
// renderer.
void xk_DrawCapturedItem(const CaptureItem& item, int32_t pass, const SceneCaptureBase& capture) {
  if (item.renderer) {
    // A copy is handed over so that a write by the renderer cannot change the captured list.
    CaptureItem copy = item;
    item.renderer->RenderSorted(capture.camera, &copy, pass);
    return;
  }
  if (item.lump->object && item.lump->object->GetModel()) {
    RenderView view{capture.projection, capture.view, capture.camera, 0};
    CaptureItem copy = item;
    item.lump->object->Render(&view, &copy);
    return;
  }
  if (item.lump->type == XK_LUMP_TYPE_POLYLINE) {
    if (g_polylineDraw) g_polylineDraw(item.lump, capture.projection);
    return;
  }
  if (!Lump_IsModelOrLOD(item.lump) || !item.meshPart) return;
  const auto* part = static_cast<const MeshPart*>(item.meshPart);
  // Cleared before each mesh draw, so that a bit set for an earlier draw does not carry over.
  xk_ShaderStateWord() &= uint16_t(~kShaderStateNoMaterialTint);
  xkM34 transform = item.lump->world;
  // A light cone takes precedence over the billboard flag. Without a camera neither applies and
  // the lump's world matrix is used as it is.
  if ((part->material->Flags() & kMaterialLightCone) && capture.camera) {
    // Facing the camera, scaled by the fade, at the lump's position.
    xkM34 fade;
    if (!xk_LightCone_Transform(item.lump->world, *part, capture.camera->world, &fade)) return;
    xk_M34_Mul(&transform, capture.camera->world, fade);
    transform.t = item.lump->world.t;
  } else if ((item.lump->flags & XK_LUMP_FLAG_BILLBOARD) && capture.camera) {
    xk_M34_Mul(&transform, item.lump->world, capture.camera->world);
    // The product also transforms the translation, so the lump's own position is put back.
    transform.t = item.lump->world.t;
  }
  xk_SetViewTransformConstants(&transform, capture.projection, capture.view);
  // The lump's flags go into a copy, leaving the mesh part unchanged for other draws.
  DrawObject object = part->object;
  object.lumpFlags = item.lump->flags;
  xk_DrawMeshWithMaterial(object, part->mesh, part->material, &transform, part->doubleSided);
}

void xk_RenderTask_SetupFog(const Viewport* v) {
  if (!(v->flags & (kViewportFogA | kViewportFogB))) {
    SwitchFogOff();
    return;
  }
  if (v->flags & kViewportFogA) {
    g_fog.fogA = true;
    xk_ShaderFeatureByte() |= kShaderFeatureFogA;
  }
  if (v->flags & kViewportFogB) {
    g_fog.fogB = true;
    xk_ShaderFeatureByte() |= kShaderFeatureFogB;
  }
  const FloatColour4 c = xk_FloatColour_FromARGB(v->fogColour);
  g_fog.colour[0] = c.r, g_fog.colour[1] = c.g, g_fog.colour[2] = c.b, g_fog.colour[3] = 0.0f;
  // Each fog range is stored as a reciprocal length and an end: start 100 and end 300 give 0.005
  // and 300. Both ranges are computed even when one fog flag is set, and a start equal to its end
  // makes the reciprocal infinite.
  g_fog.values[0] = 1.0f / (v->fogEnd - v->fogStart);
  g_fog.values[1] = v->fogEnd;
  g_fog.values[2] = 1.0f / (v->fog2End - v->fog2Start);
  g_fog.values[3] = v->fog2End;
  xk_SetGlobalVSConstant(kVsFog, g_fog.values);
  g_fog.enabled = true;
}

void xk_Frame_RenderWorlds() {
  for (World* world : xk_WorldList()) {
    xk_World_Update(world);
    RunEarlyPass(world, kViewportEarlyPassA);
    RunEarlyPass(world, kViewportEarlyPassB);
    RunEarlyPass(world, kViewportRenderToTexture);
    xk_Task_Queue(new BeginOrdinaryViewportRendering(&g_ordinaryPass));
    for (Viewport* v = xk_Viewport_First(); v; v = v->next) {
      if (!v->enabled || v->world != world || !xk_Viewport_IsOrdinary(v)) continue;
      // A false result drops the viewport's tasks as well as its post-render callback for this
      // frame.
      if (v->preRender && !v->preRender(v, 0)) continue;
      xk_Viewport_RenderScene(v);
      if (v->postRender) v->postRender(v, 1);
    }
    // Queued even when no viewport qualified, so each begin task is paired with an end task.
    xk_Task_Queue(new EndOrdinaryViewportRendering(&g_ordinaryPass));
    // The light pass, then the task list, under the render lock.
    xk_World_RenderLights(world);
  }
}

}  // namespace XK
