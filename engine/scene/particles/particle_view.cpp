/*
 * Takes a particle view's axes and eye from a camera lump's world matrix, and its projection from
 * the camera's frustum; without a camera it returns false and leaves the view untouched.
 */
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/particles/particle_draw_local.h"

namespace XK {

bool xk_ParticleView_FromCamera(Lump* lump, ParticleView* view) {
  auto* camera = lump ? dynamic_cast<Camera*>(lump->object) : nullptr;
  if (!camera) return false;
  const xkM34& m = lump->world;
  view->right = {m.m[0][0], m.m[0][1], m.m[0][2]};
  view->up = {m.m[1][0], m.m[1][1], m.m[1][2]};
  view->forward = {m.m[2][0], m.m[2][1], m.m[2][2]};
  view->eye = m.t;
  view->viewProjection = xk_Camera_GetFrustum(camera)->matrix;
  return true;
}

}  // namespace XK
