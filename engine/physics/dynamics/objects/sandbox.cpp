/*
 * Runs the rigid-body dynamics on its own, with a handful of bodies and a clock it advances
 * itself. Construction starts the layer and lends it a buffer; the ground, box and rounded cube
 * builders then each fill in one form of a new shape and pass it to AddBody, which hangs it on a
 * lump and joins that to a world. Step ticks the simulation, and Hash condenses the resulting
 * matrices so that two runs can be compared. The sandbox owns the lumps and shapes, so the body
 * pointers it hands out last no longer than it does.
 */
#include "engine/physics/dynamics/objects/sandbox.h"

#include "engine/foundation/core/hash.h"
#include "engine/foundation/core/memory.h"
#include "engine/maths/collision/form.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/objects/dyn_action.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/dynamics.h"
#include "engine/physics/dynamics/attributes/lump_attrs.h"
#include "engine/physics/dynamics/objects/mechanics.h"
#include "engine/physics/dynamics/collision/phys_contacts.h"
#include "engine/physics/phys_error.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace XK {

xkM34 xk_Sandbox_Pose(float x, float y, float z, float degreesAboutZ) {
  xkM34 m;
  xk_M34_SetRotationZ(&m, degreesAboutZ);
  m.t = {x, y, z};
  return m;
}

namespace {

constexpr size_t kTemporaryBytes = 1u << 20;
// The friction of the sandbox's own substance, which every body it makes is of.
constexpr float kSandboxFriction = 0.6f;

// Principal moments of a uniform cuboid about its centre, from half extents: half {1, 2, 3} and
// mass 3 give k = 1 and moments {13, 10, 5}.
xkV3 BoxMoments(const xkV3& half, float mass) {
  const float k = mass / 3.0f;
  return {k * (half.y * half.y + half.z * half.z), k * (half.x * half.x + half.z * half.z),
          k * (half.x * half.x + half.y * half.y)};
}

}  // namespace

PhysSandbox::PhysSandbox() : temporary_(kTemporaryBytes) {
  xk_Mem_EnsureInit();
  startCode_ = xk_Dynamics_Initialise();
  // The layer is given the vector's own storage, so temporary_ must not be resized until the
  // destructor withdraws it.
  xk_PhysMem_Provide(temporary_.data(), temporary_.size());
  if (startCode_ == 0) {
    xkSubstanceSource source{};
    source.density = 1000.0f;
    source.slipFriction = kSandboxFriction;
    source.friction = kSandboxFriction;
    source.name = "SANDBOX";
    substance_ = xk_Substance_Register(&source);
  }
}

// Teardown runs from users to what they use: bodies leave their lumps before the shapes and
// substance they refer to are freed, and the layer itself stops last.
PhysSandbox::~PhysSandbox() {
  for (auto& lump : lumps_) xk_Dynamics_RemoveLump(lump.get());
  lumps_.clear();
  for (xkShape* shape : shapes_) xk_Shape_Free(shape);
  if (substance_) xk_Substance_Free(substance_);
  xk_PhysMem_Provide(nullptr, 0);
  xk_Dynamics_Shutdown();
}

xkDynObject* PhysSandbox::AddBody(xkShape* shape, float mass, const xkV3& moments, const xkM34& pose, uint32_t flags) {
  if (!shape) return nullptr;
  // Recorded before any check can fail, so the destructor frees the shape even when no body comes
  // of it.
  shapes_.push_back(shape);
  if (!xk_DynObject_MassPropertiesPossible(mass, moments)) return nullptr;
  // The builders write the form's dimensions directly after creating the shape, so its bounds have
  // to be worked out again here.
  xk_Shape_UpdateBounds(shape);
  auto lump = std::make_unique<Lump>();
  lump->local = pose;
  lump->flags |= XK_LUMP_FLAG_WORLD_SPACE;
  if (!xk_DynObject_AttachToLump(lump.get(), nullptr, shape)) return nullptr;
  xkDynObject* body = xk_DynObject_Of(lump.get());
  body->mass = mass;
  body->moments = moments;
  body->substance = substance_;
  if (xk_DynObject_AddToWorld(world_ ? world_ : xk_Mechanics_DefaultWorld(), lump.get(), nullptr, nullptr,
                              XK_MECH_SIMULATED | XK_MECH_DRIVEN) != 0) {
    // Nonzero means the world refused the body; it is taken off the lump before the unique_ptr
    // deletes that lump.
    xk_DynObject_Remove(lump.get(), true);
    return nullptr;
  }
  // Set on the body itself, so that its world's defaults do not replace them.
  if (flags & XK_PHYS_ROTATION_LOCKED) xk_CollisionParam_SetOverride(lump.get(), XK_COLL_ROTATION_LOCKED, 1);
  if (flags & XK_PHYS_TRANSLATION_LOCKED) xk_CollisionParam_SetOverride(lump.get(), XK_COLL_TRANSLATION_LOCKED, 1);
  if (sceneRoot_ && !xk_PhysContact_IsWorld(*body)) xk_CollisionParam_SetRootLump(lump.get(), sceneRoot_);
  lumps_.push_back(std::move(lump));
  bodies_.push_back(body);
  return body;
}

xkDynObject* PhysSandbox::AddGround(float height) {
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::HalfSpace);
  if (!shape) return nullptr;
  xk_Form_As<xkHalfSpaceForm>(shape->forms)->plane = {{0.0f, 1.0f, 0.0f}, height};
  // The unit mass and moments are there to pass AddBody's mass check; the two locks are what hold
  // the ground still.
  return AddBody(shape, 1.0f, {1.0f, 1.0f, 1.0f}, *xk_M34_GetIdentity(),
                 XK_PHYS_ROTATION_LOCKED | XK_PHYS_TRANSLATION_LOCKED);
}

xkDynObject* PhysSandbox::AddBox(const xkV3& half, float mass, const xkM34& pose) {
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::AlignedCuboid);
  if (!shape) return nullptr;
  xk_Form_As<xkPolyForm>(shape->forms)->poly.bounds = {{-half.x, -half.y, -half.z}, half};
  return AddBody(shape, mass, BoxMoments(half, mass), pose, 0);
}

xkDynObject* PhysSandbox::AddRoundedCube(float half, float radius, float mass, const xkM34& pose) {
  xkShape* shape = xk_Shape_Create(nullptr, xkFormKind::RoundedPolyhedron, 8);
  if (!shape) return nullptr;
  xkPolyForm* form = xk_Form_As<xkPolyForm>(shape->forms);
  // The rounding radius is added around the core, so the corners move in by it: half 0.5 and
  // radius 0.1 put them at 0.4, and the faces still reach 0.5. The moments below are those of the
  // sharp-edged cube.
  const float core = half - radius;
  for (int i = 0; i < 8; ++i) form->poly.vertices[i] = xk_Box_Corner({{-core, -core, -core}, {core, core, core}}, i);
  form->poly.vertexCount = 8;
  form->poly.radius = radius;
  return AddBody(shape, mass, BoxMoments({half, half, half}, mass), pose, 0);
}

void PhysSandbox::Place(xkDynObject* body, const xkM34& pose, const xkV3& linear, const xkV3& angular) {
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_DYNAMICS_MATRIX, &pose);
  if (body->lumpMatrix) xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_LOCAL_MATRIX, &pose);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_LINEAR_VELOCITY, &linear);
  xk_DynObject_WriteAttr(body, XK_LUMP_ATTR_ANGULAR_VELOCITY, &angular);
  body->atRest = 0;
  // Clears the per-step state, such as the swept box and touched stamp, which belonged to the old
  // pose.
  body->step = {};
}

void PhysSandbox::SetGravity(xkDynObject* body, const xkV3& gravity) {
  body->gravityAction = xk_DynAction_AddAcceleration(body->lump, gravity, 0.0f, false);
}

void PhysSandbox::Step(int ticks) {
  for (int i = 0; i < ticks; ++i) {
    // The clock moves before the tick, which is therefore given the time at its end.
    clockMs_ += XK_MECHANICS_PERIOD_MS;
    xk_Mechanics_Tick(clockMs_, XK_MECHANICS_PERIOD_MS);
  }
}

// Compares bit patterns, not values: the smallest difference in one matrix, or another order of
// adding bodies, gives different input to the hash.
uint32_t PhysSandbox::Hash() const {
  std::vector<xkM34> matrices;
  matrices.reserve(bodies_.size());
  for (const xkDynObject* body : bodies_) matrices.push_back(body->dynamicsMatrix);
  return xk_Hash_Buffer(matrices.size() * sizeof(xkM34), matrices.data());
}

}  // namespace XK
