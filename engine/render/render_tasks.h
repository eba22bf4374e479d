#pragma once
// The frame's 3D drawing as engine tasks: each viewport of each world becomes a clear task and
// a scene render task between a begin and an end task, all queued on the in-order list and run
// on the main thread in queue order; the translucent sort of each scene render runs on a worker
// meanwhile.
//
// Frame order, per world: the world update; the early passes' callbacks (0x200, then 0x2000,
// then 0x100); begin; each enabled ordinary viewport (pre-render callback, its tasks, post-render
// callback); end; then, under the render lock, the world's light pass and the task list.

#include <cstdint>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/types.h"

namespace XK {

class Lump;
class World;
struct CaptureItem;
struct RenderingState;
class SceneCaptureBase;
struct Viewport;

struct FloatColour4 {
  float r, g, b, a;
};
// Each channel of 0xAARRGGBB times 1/255.
FloatColour4 xk_FloatColour_FromARGB(uint32_t argb);

struct RenderViewDesc {
  xkM44 projection;        // the camera's view-projection for the viewport's aspect
  xkM34 view;
  FloatColour4 clearColour;
  World* world;
  Lump* camera;
  float clearDepth;
  uint32_t ambientColour;  // 0xFF000000 at first
  uint32_t clearFlags;     // bit 0 colour (and stencil), bit 1 depth
};
RenderViewDesc xk_RenderViewDesc_Make(const xkM44& projection, const xkM34& view, World* world,
                                      Lump* camera);

// The state record of the ordinary pass of one world, between begin and end.
RenderingState*& xk_OrdinaryPassState();

class BeginOrdinaryViewportRendering final : public Task {
 public:
  explicit BeginOrdinaryViewportRendering(RenderingState** slot);
  bool Run() override;

 private:
  RenderingState** m_slot;
};

class EndOrdinaryViewportRendering final : public Task {
 public:
  explicit EndOrdinaryViewportRendering(RenderingState** slot);
  bool Run() override;

 private:
  RenderingState** m_slot;
};

class ClearRenderBuffersTask final : public Task {
 public:
  ClearRenderBuffersTask(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb, float depth,
                         bool clearColour, bool clearDepth, TaskCompletion* completion);
  bool Run() override;

 private:
  int32_t m_x, m_y, m_width, m_height;
  FloatColour4 m_colour;
  float m_depth;
  uint8_t m_clearColour, m_clearDepth;
};

// The scene a render task draws, given as a lump tree: walked from its root, with the sky
// subtree drawn about the eye first (either may be null).
struct RenderJobSceneLump {
  Lump* scene;
  Lump* sky;
};

// A render task draws the scene its job names; the job kind says how the scene is given.
template <class Job>
class RenderTask;

template <>
class RenderTask<RenderJobSceneLump> final : public Task {
 public:
  RenderTask(Viewport* viewport, const RenderViewDesc& desc, const RenderJobSceneLump& job, uint32_t frameStamp,
             TaskCompletion* completion);
  bool Run() override;

 private:
  int32_t m_x, m_y, m_width, m_height;
  Viewport* m_viewport;
  RenderViewDesc m_desc;
  RenderJobSceneLump m_job;
  uint32_t m_frameStamp;
};

// Queues the viewport's clear task (when it clears) and its scene render task (with a camera
// and a scene).
void xk_Viewport_RenderScene(Viewport* viewport);
void xk_DrawCapturedItem(const CaptureItem& item, int32_t pass, const SceneCaptureBase& capture);
void xk_RenderTask_SetupFog(const Viewport* viewport);
// The draw of polyline items (list 5, and polyline lumps met among the other items), which the
// models area installs; without one polylines are not drawn.
using PolylineDrawFn = void (*)(Lump* lump, const xkM44& viewProjection);
void xk_RenderTask_SetPolylineDraw(PolylineDrawFn draw);

struct FogState {
  bool fogA, fogB, enabled;
  float colour[4];
  float values[4];
};
const FogState& xk_Fog_Get();

// The 3D part of one frame for every world of the scene's list (the engine's render-worlds hook).
void xk_Frame_RenderWorlds();

}  // namespace XK
