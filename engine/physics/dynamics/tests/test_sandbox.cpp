/*
 * Builds test spheres through the sandbox's own body creation, and gives the movable bodies one
 * lump tree to gather their face caches from.
 */
#include "engine/physics/dynamics/tests/test_sandbox.h"

#include "engine/maths/collision/form.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/dynamics/objects/dyn_object.h"

namespace XK {

xkDynObject* TestSandbox::AddSphere(float radius, float mass, const xkM34& pose) {
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::Sphere);
  if (!shape) return nullptr;
  xkSphereForm* form = xk_Form_As<xkSphereForm>(shape->forms);
  form->radius = radius;
  form->centre = {};
  // A solid sphere has 2/5 m r² about every axis: mass 0.5 and radius 0.03 give 0.00018.
  const float moment = 0.4f * mass * radius * radius;
  return AddBody(shape, mass, {moment, moment, moment}, pose, 0);
}

void TestSandbox::UseSceneGeometry(Lump* root) {
  sceneRoot_ = root;
  for (xkDynObject* body : bodies()) {
    if (!xk_PhysContact_IsWorld(*body)) xk_CollisionParam_SetRootLump(body->lump, root);
  }
}

}  // namespace XK
