// Models in 2D: queueing and the render of a model command.
#include "engine/render/draw2d/model_in_2d.h"

#include <algorithm>

#include "engine/foundation/tasks/task.h"
#include "engine/maths/matrix.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/render_tasks.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// Queues 3D models among the 2D commands and later renders them by lending the command's viewport
// a different scene and camera. The queueing functions check their input, work out the placement
// and store it in the command; xk_DrawList_RenderModelCommand turns it into a camera when the list
// runs. The model pointer is stored as it is, so the model must live until then. Bounds come from
// a reader that must be installed first, otherwise only xk_Draw2D_ModelInView can queue anything.
// One camera, made on first use, serves the other two kinds.
ModelBoundsReader g_bounds = nullptr;
Lump* g_camera = nullptr;

bool Bounds(const Lump* model, xkV3* minimum, xkV3* maximum) {
  // No reader, a failed read or a box inverted in x or y counts as no bounds. A zero-sized box
  // passes.
  return g_bounds && g_bounds(model, minimum, maximum) && maximum->x >= minimum->x && maximum->y >= minimum->y;
}

DrawCommand* TakeModel(Lump* model) {
  // The command is in the frame list as soon as this returns, so callers finish their rejecting
  // tests first.
  DrawCommand* c = xk_DrawList_AllocCommand();
  if (!c) return nullptr;
  c->kind = XK_DRAW_MODEL;
  c->data.model.model = model;
  return c;
}

// Renders the model as the viewport's scene seen by the camera, its depth cleared and its colour
// kept, then gives the viewport its own scene back.
void RenderThroughViewport(Viewport* viewport, Lump* model, Lump* cameraLump) {
  Lump* scene = viewport->scene;
  Lump* ownCamera = viewport->camera;
  Lump* sky = viewport->skyLump;
  const uint32_t flags = viewport->flags;
  viewport->scene = model;
  viewport->camera = cameraLump;
  viewport->skyLump = nullptr;
  // Keeping the colour preserves the 2D drawing underneath; clearing depth stops earlier depth
  // values from hiding the model.
  viewport->flags = (flags & ~kViewportClearColour) | kViewportClearDepth;
  xk_Viewport_RenderScene(viewport);
  // The scene's draws are render tasks: run them now, so the model lands between the 2D
  // commands queued before and after it.
  xk_Task_RunAll();
  // Restored only after the tasks have run, so they run with the borrowed scene in place.
  viewport->scene = scene;
  viewport->camera = ownCamera;
  viewport->skyLump = sky;
  viewport->flags = flags;
}

}  // namespace

void xk_Draw2D_SetModelBoundsReader(ModelBoundsReader reader) { g_bounds = reader; }

float xk_Draw2D_Model(Lump* model, float cameraX, float cameraY, float cameraZ) {
  xkV3 minimum, maximum;
  // The bounds serve only as a test here; their values do not affect the placement.
  if (!model || !xk_Draw2D_GetViewport() || !Bounds(model, &minimum, &maximum)) return 0.0f;
  model->flags |= XK_LUMP_FLAG_DRAWING_2D;
  DrawCommand* c = TakeModel(model);
  if (!c) return 0.0f;
  c->data.model = {model, 0.0f, 0.0f, 1.0f, 0, 0, cameraX, cameraY, cameraZ};
  return 1.0f;
}

float xk_Draw2D_ModelInView(Lump* model, Viewport* viewport) {
  if (!model || !viewport || !viewport->camera) return 0.0f;
  DrawCommand* c = TakeModel(model);
  if (!c) return 0.0f;
  // Replaces the global 2D viewport that the allocation copied in.
  c->viewport = viewport;
  model->flags |= XK_LUMP_FLAG_DRAWING_2D;
  c->data.model = {model, 0.0f, 0.0f, 1.0f, 0, 1, 0.0f, 0.0f, 0.0f};
  return 1.0f;
}

float xk_Draw2D_ModelInRect(float x, float y, float w, float h, Lump* model) {
  const Viewport* viewport = xk_Draw2D_GetViewport();
  xkV3 minimum, maximum;
  if (!model || !viewport) return 0.0f;
  // The corner is transformed about the view's centre, but the size has no position, so it is only
  // scaled and turned.
  xk_Draw2D_ToCentred(x, y);
  xk_Draw2D_ScaleRotate(w, h);
  const float vw = float(viewport->width), vh = float(viewport->height);
  if (w == 0.0f || h == 0.0f || x + w < 0.0f || x > vw || y + h < 0.0f || y > vh) return 0.0f;
  if (!Bounds(model, &minimum, &maximum)) return 0.0f;
  const float bw = maximum.x - minimum.x, bh = maximum.y - minimum.y;
  // Bounds lets a flat box through, and it would divide by zero below.
  if (bw <= 0.0f || bh <= 0.0f) return 0.0f;
  // The smaller ratio keeps the whole model inside: a 50 by 50 box in a 200 by 100 rectangle gives
  // fit 2 pixels per unit and scale 0.5 units per pixel.
  const float fit = std::min(w / bw, h / bh), scale = 1.0f / fit;
  const float cx = x + w / 2.0f, cy = y + h / 2.0f;
  DrawCommand* c = TakeModel(model);
  if (!c) return 0.0f;
  // Offsets are in model units from the view's centre. With vw 640, cx 480 and scale 0.5, x is
  // (0.75 - 0.5) * 0.5 * 640 = 80, less the box's own centre. y is negated because screen y grows
  // downwards.
  c->data.model = {model,
                   (cx / vw - 0.5f) * scale * vw - (bw / 2.0f + minimum.x),
                   -(cy / vh - 0.5f) * scale * vh - (bh / 2.0f + minimum.y),
                   scale,
                   1,
                   0,
                   0.0f,
                   0.0f,
                   0.0f};
  return fit;
}

void xk_DrawList_RenderModelCommand(DrawCommand* command) {
  const DrawModelData& m = command->data.model;
  Viewport* viewport = command->viewport;
  if (!m.model || !viewport) return;
  // Drawn now: the capture below must take it.
  m.model->flags &= ~XK_LUMP_FLAG_DRAWING_2D;
  if (m.inView) {
    RenderThroughViewport(viewport, m.model, viewport->camera);
    return;
  }
  if (!g_camera) g_camera = Lump_CreateCamera(nullptr, 45.0f);
  Camera* camera = static_cast<Camera*>(g_camera->object);
  xkM34 placement = *xk_M34_GetIdentity();
  // The camera is shared between commands, so both branches set the projection anew.
  if (m.inRect) {
    xk_Camera_SetPerspective(camera, false);
    // At scale 0.5 a 640-pixel viewport shows 320 model units, which gives the fit worked out at
    // queueing.
    xk_Camera_SetOrthoSize(camera, float(viewport->width) * m.scale, float(viewport->height) * m.scale);
    // Moving the camera by the negative offset shifts the model by the positive one in the view.
    placement.t = {-m.offsetX, -m.offsetY, 0.0f};
  } else {
    xk_Camera_SetPerspective(camera, true);
    placement.t = {m.cameraX, m.cameraY, m.cameraZ};
  }
  g_camera->local = placement;
  g_camera->world = placement;
  const bool hadParent = m.model->parent != nullptr;
  RenderThroughViewport(viewport, m.model, g_camera);
  // A model that had no parent is unlinked if rendering gave it one; an existing parent is left
  // alone.
  if (!hadParent && m.model->parent) Lump_Unlink(m.model);
}

}  // namespace XK
