// Time per mechanics tick of three scenes, stepped by our simulation and, side by side, by the
// Bullet library at one 40 ms step and at two 20 ms substeps a tick: 100 boxes falling into a
// pile, a 10-box stack and 24 dice thrown together (starting apart); and of hanging chains of 2
// and 10 ball-jointed bars released 60 degrees from hanging (ten also with links that collide). Every benchmark steps its scene 500 ticks from the start; the counter
// "rest_tick" is the first tick after which every body was asleep (0: never within the run).
// The dice are also thrown onto a floor of world triangles (ours only), which the bodies meet
// through their face caches instead of a ground body.
//
// The ChainFigures benchmarks compare how chains behave rather than what they cost: chains of
// links that collide with each other (neighbours aside) and may fall asleep, released from a
// given angle, ours built as a hierarchy under parents or as joined bodies; counters "ke_5s" and
// "ke_20s" (kinetic energy in joules after 125 and 500 ticks), "lowest_20s" (the height of the
// lowest link's centre after 500 ticks; hanging, the last link's centre is at 6.25 - 0.5 x links)
// and "start_j" (the height energy above hanging at release).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/collision/collision_params.h"
#include "engine/physics/dynamics/joints/joints.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/dynamics/tests/test_sandbox.h"
#include "engine/physics/tests/coll_test_mesh.h"
#include "engine/scene/lump.h"

#if XK_WITH_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

using XK::xkM34;
using XK::xkV3;

constexpr xkV3 kGravity = {0.0f, -9.81f, 0.0f};
constexpr int kTicks = 500;
constexpr float kTick = 0.04f;

struct BenchBody {
  bool die;
  xkV3 half;
  xkM34 pose;
  xkV3 linear;
  xkV3 angular;  // in the body's own axes
};

xkM34 At(float x, float y, float z, float degrees) {
  xkM34 m;
  XK::xk_M34_SetAxisRotation(&m, {0.6f, 0.8f, 0.0f}, degrees);
  m.t = {x, y, z};
  return m;
}

// Layers of 4 x 4 boxes 1.4 m apart, the layers 1 m apart with every other one shifted half a
// spacing: no two boxes start within a box's diagonal of each other whatever their turn, and each
// layer lands on the edges and corners of the one below and tumbles into the pile.
std::vector<BenchBody> Pile() {
  constexpr float kSpacing = 1.4f;
  constexpr int kSide = 4;
  std::vector<BenchBody> bodies;
  for (int i = 0; i < 100; ++i) {
    const int layer = i / (kSide * kSide);
    const float shift = 0.5f * kSpacing * (layer % 2);
    const float x = kSpacing * (i % kSide) + shift, z = kSpacing * (i / kSide % kSide) + shift;
    bodies.push_back({false, {0.4f, 0.4f, 0.4f}, At(x, 0.8f + 1.0f * layer, z, 13.0f * i), {}, {}});
  }
  return bodies;
}

std::vector<BenchBody> Stack() {
  std::vector<BenchBody> bodies;
  for (int i = 0; i < 10; ++i) bodies.push_back({false, {0.5f, 0.5f, 0.5f}, At(0, 0.5f + i, 0, 0), {}, {}});
  return bodies;
}

std::vector<BenchBody> Dice() {
  std::vector<BenchBody> bodies;
  for (int i = 0; i < 24; ++i) {
    // 1.8 m apart: more than a die's diagonal (1.73 m), so no two start overlapping.
    bodies.push_back({true, {0.5f, 0.5f, 0.5f}, At(1.8f * (i % 6), 2.0f + 1.8f * (i / 6), 0.0f, 37.0f * i),
                      {0.5f * (i % 3) - 0.5f, 0.0f, 1.0f}, {3.0f + i % 5, -2.0f, 5.0f - i % 7}});
  }
  return bodies;
}

// The scene on a ground body, or on the world triangles under `floor` when given.
void Ours(benchmark::State& state, std::vector<BenchBody> (*scene)(), XK::Lump* floor = nullptr) {
  XK::TestSandbox sandbox;
  if (floor) {
    sandbox.UseSceneGeometry(floor);
  } else {
    sandbox.AddGround(0.0f);
  }
  for (const BenchBody& b : scene()) {
    XK::xkDynObject* body = b.die ? sandbox.AddRoundedCube(b.half.x, 0.08f, 1.0f, b.pose) : sandbox.AddBox(b.half, 1.0f, b.pose);
    body->linearVelocity = b.linear;
    body->angularVelocity = b.angular;
    sandbox.SetGravity(body, kGravity);
  }
  int tick = 0, restTick = 0;
  for (auto _ : state) {
    sandbox.Step(1);
    ++tick;
    if (restTick == 0) {
      bool asleep = true;
      for (const XK::xkDynObject* body : sandbox.bodies()) asleep = asleep && body->atRest;
      if (asleep) restTick = tick;
    }
  }
  state.counters["rest_tick"] = restTick;
}

void BM_Ours_HundredBoxPile(benchmark::State& state) { Ours(state, Pile); }
void BM_Ours_TenBoxStack(benchmark::State& state) { Ours(state, Stack); }
void BM_Ours_TwentyFourDice(benchmark::State& state) { Ours(state, Dice); }
void BM_Ours_TwentyFourDiceOnAMeshFloor(benchmark::State& state) {
  XK::TestMesh mesh;
  mesh.triangles.push_back({{{20, 0, -20}, {-20, 0, 20}, {-20, 0, -20}}});
  mesh.triangles.push_back({{{20, 0, -20}, {20, 0, 20}, {-20, 0, 20}}});
  XK::xk_TestMesh_InstallAccess();
  std::unique_ptr<XK::Lump> floor(XK::xk_TestMesh_MakeLump(&mesh, "floor"));
  Ours(state, Dice, floor.get());
}
BENCHMARK(BM_Ours_HundredBoxPile)->Iterations(kTicks);
BENCHMARK(BM_Ours_TenBoxStack)->Iterations(kTicks);
BENCHMARK(BM_Ours_TwentyFourDice)->Iterations(kTicks);
BENCHMARK(BM_Ours_TwentyFourDiceOnAMeshFloor)->Iterations(kTicks);

// A chain of bars 0.5 m long hanging from a world pivot, each joined to the foot of the one
// above by a ball joint, straight and 60 degrees from hanging at the start unless told otherwise.
constexpr xkV3 kLinkHalf = {0.05f, 0.25f, 0.05f};
constexpr xkV3 kPivot = {0, 6, 0};
constexpr int kFiveSeconds = 125;

// The pose of link i.
xkM34 LinkPose(int i, float degrees = 60.0f) {
  xkM34 pose;
  XK::xk_M34_SetRotationZ(&pose, degrees);
  xkV3 down;
  XK::xk_M34_RotateVector(&down, {0, -2.0f * kLinkHalf.y, 0}, pose);
  const float along = 0.5f + static_cast<float>(i);
  pose.t = {kPivot.x + along * down.x, kPivot.y + along * down.y, kPivot.z + along * down.z};
  return pose;
}

// Links that collide: none with another (all in one collision group), or each with every link
// but its neighbours, which meet at their joints.
void Chain(benchmark::State& state, bool linksCollide) {
  XK::PhysSandbox sandbox;
  const xkV3 top = {0, kLinkHalf.y, 0}, foot = {0, -kLinkHalf.y, 0};
  XK::Lump* above = nullptr;
  for (int i = 0; i < state.range(0); ++i) {
    XK::xkDynObject* link = sandbox.AddBox(kLinkHalf, 1.0f, LinkPose(i));
    link->physicsFlags |= XK::XK_PHYS_NEVER_REST;
    if (!linksCollide) {
      XK::SetCollisionParameter(XK::XK_COLL_GROUP, link->lump, 1);
      XK::SetCollisionParameter(XK::XK_COLL_MASK, link->lump, ~1u);
    }
    sandbox.SetGravity(link, kGravity);
    XK::xk_Joint_SetTranslationalKind(link->lump, above, 3);
    XK::xk_Joint_SetAnchors(&top, link->lump, above, above ? &foot : &kPivot);
    above = link->lump;
  }
  for (auto _ : state) sandbox.Step(1);
}

void BM_Ours_Chain(benchmark::State& state) { Chain(state, false); }
void BM_Ours_CollidingChain(benchmark::State& state) { Chain(state, true); }
BENCHMARK(BM_Ours_Chain)->Arg(2)->Arg(10)->Iterations(kTicks);
BENCHMARK(BM_Ours_CollidingChain)->Arg(10)->Iterations(kTicks);

// The height energy of a released chain above hanging (links of 1 kg).
float ChainStartEnergy(int links, float degrees) {
  float energy = 0.0f;
  for (int i = 0; i < links; ++i) {
    const float hanging = kPivot.y - (0.5f + static_cast<float>(i)) * 2.0f * kLinkHalf.y;
    energy += -kGravity.y * (LinkPose(i, degrees).t.y - hanging);
  }
  return energy;
}

// Steps a chain over the run and keeps its figures: `kinetic` and `lowest` read the chain now.
template <class Step, class Kinetic, class Lowest>
void ChainFigures(benchmark::State& state, int links, float degrees, Step step, Kinetic kinetic, Lowest lowest) {
  int tick = 0;
  double fiveSeconds = 0.0;
  for (auto _ : state) {
    step();
    if (++tick == kFiveSeconds) fiveSeconds = kinetic();
  }
  state.counters["ke_5s"] = fiveSeconds;
  state.counters["ke_20s"] = tick == kTicks ? kinetic() : 0.0;
  state.counters["lowest_20s"] = lowest();
  state.counters["start_j"] = ChainStartEnergy(links, degrees);
}

// Arguments: links, release angle in degrees, 1 for a hierarchy under parents (0: joined bodies).
void BM_Ours_ChainFigures(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const auto degrees = static_cast<float>(state.range(1));
  const bool hierarchy = state.range(2) != 0;
  XK::PhysSandbox sandbox;
  const xkV3 top = {0, kLinkHalf.y, 0}, foot = {0, -kLinkHalf.y, 0};
  std::vector<XK::xkDynObject*> chain;
  for (int i = 0; i < links; ++i) {
    XK::xkDynObject* link = sandbox.AddBox(kLinkHalf, 1.0f, LinkPose(i, degrees));
    XK::Lump* above = chain.empty() ? nullptr : chain.back()->lump;
    if (above && hierarchy) {
      XK::xk_DynObject_RemoveFromWorld(link->lump);
      XK::xk_DynObject_AttachChild(above, link->lump);
      XK::xk_DynObject_SetMechanicsFlags(link->lump, XK::XK_MECH_SIMULATED);
    }
    XK::xk_Joint_SetTranslationalKind(link->lump, above, 3);
    XK::xk_Joint_SetAnchors(&top, link->lump, above, above ? &foot : &kPivot);
    chain.push_back(link);
  }
  for (XK::xkDynObject* link : chain) sandbox.SetGravity(link, kGravity);
  ChainFigures(
      state, links, degrees, [&] { sandbox.Step(1); },
      [&] {
        double energy = 0.0;
        for (const XK::xkDynObject* link : chain) {
          const xkV3& v = link->linearVelocity;
          const xkV3& w = link->angularVelocity;
          const xkV3& m = link->moments;
          energy += 0.5 * (link->mass * (v.x * v.x + v.y * v.y + v.z * v.z) + m.x * w.x * w.x + m.y * w.y * w.y +
                           m.z * w.z * w.z);
        }
        return energy;
      },
      [&] {
        float lowest = kPivot.y;
        for (const XK::xkDynObject* link : chain) lowest = std::min(lowest, link->dynamicsMatrix.t.y);
        return lowest;
      });
}
BENCHMARK(BM_Ours_ChainFigures)
    ->ArgsProduct({{2, 6, 10, 12}, {60, 90, 120, 170}, {0, 1}})
    ->Iterations(kTicks);

#if XK_WITH_BULLET

btTransform ToBullet(const xkM34& m) {
  const btMatrix3x3 basis(m.m[0][0], m.m[1][0], m.m[2][0], m.m[0][1], m.m[1][1], m.m[2][1], m.m[0][2], m.m[1][2],
                          m.m[2][2]);
  return btTransform(basis, btVector3(m.t.x, m.t.y, m.t.z));
}

struct BulletWorld {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  btRigidBody* Add(btCollisionShape* shape, float mass, const btTransform& pose) {
    shapes.emplace_back(shape);
    btVector3 inertia(0, 0, 0);
    if (mass > 0.0f) shape->calculateLocalInertia(mass, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>(pose));
    bodies.push_back(std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(mass, motions.back().get(), shape, inertia)));
    btRigidBody* body = bodies.back().get();
    body->setFriction(0.6f);
    world.addRigidBody(body);
    return body;
  }

  ~BulletWorld() {
    for (auto& body : bodies) world.removeRigidBody(body.get());
  }
};

void Bullet(benchmark::State& state, std::vector<BenchBody> (*scene)(), int substeps) {
  BulletWorld w;
  w.world.setGravity(btVector3(kGravity.x, kGravity.y, kGravity.z));
  w.Add(new btStaticPlaneShape(btVector3(0, 1, 0), 0), 0.0f, btTransform::getIdentity());
  std::vector<btRigidBody*> moving;
  for (const BenchBody& b : scene()) {
    auto* shape = new btBoxShape(btVector3(b.half.x, b.half.y, b.half.z));
    if (b.die) shape->setMargin(0.08f);
    const btTransform pose = ToBullet(b.pose);
    btRigidBody* body = w.Add(shape, 1.0f, pose);
    body->setLinearVelocity(btVector3(b.linear.x, b.linear.y, b.linear.z));
    body->setAngularVelocity(pose.getBasis() * btVector3(b.angular.x, b.angular.y, b.angular.z));
    moving.push_back(body);
  }
  int tick = 0, restTick = 0;
  for (auto _ : state) {
    w.world.stepSimulation(kTick, substeps, kTick / static_cast<float>(substeps));
    ++tick;
    if (restTick == 0) {
      bool asleep = true;
      for (const btRigidBody* body : moving) asleep = asleep && !body->isActive();
      if (asleep) restTick = tick;
    }
  }
  state.counters["rest_tick"] = restTick;
}

// Argument: substeps a tick (1: one 40 ms step, 2: two 20 ms steps).
void BM_Bullet_HundredBoxPile(benchmark::State& state) { Bullet(state, Pile, static_cast<int>(state.range(0))); }
void BM_Bullet_TenBoxStack(benchmark::State& state) { Bullet(state, Stack, static_cast<int>(state.range(0))); }
void BM_Bullet_TwentyFourDice(benchmark::State& state) { Bullet(state, Dice, static_cast<int>(state.range(0))); }
BENCHMARK(BM_Bullet_HundredBoxPile)->Arg(1)->Arg(2)->Iterations(kTicks);
BENCHMARK(BM_Bullet_TenBoxStack)->Arg(1)->Arg(2)->Iterations(kTicks);
BENCHMARK(BM_Bullet_TwentyFourDice)->Arg(1)->Arg(2)->Iterations(kTicks);

// The same chain, ball joints as point-to-point constraints; arguments: links, substeps.
void BM_Bullet_Chain(benchmark::State& state) {
  BulletWorld w;
  w.world.setGravity(btVector3(kGravity.x, kGravity.y, kGravity.z));
  const int substeps = static_cast<int>(state.range(1));
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  btRigidBody* above = nullptr;
  for (int i = 0; i < state.range(0); ++i) {
    btRigidBody* link = w.Add(new btBoxShape(btVector3(kLinkHalf.x, kLinkHalf.y, kLinkHalf.z)), 1.0f, ToBullet(LinkPose(i)));
    link->setActivationState(DISABLE_DEACTIVATION);
    const btVector3 top(0, kLinkHalf.y, 0), foot(0, -kLinkHalf.y, 0);
    if (above) {
      joints.push_back(std::make_unique<btPoint2PointConstraint>(*link, *above, top, foot));
    } else {
      joints.push_back(std::make_unique<btPoint2PointConstraint>(*link, top));
    }
    w.world.addConstraint(joints.back().get(), true);
    above = link;
  }
  for (auto _ : state) w.world.stepSimulation(kTick, substeps, kTick / static_cast<float>(substeps));
  for (auto& joint : joints) w.world.removeConstraint(joint.get());
}
BENCHMARK(BM_Bullet_Chain)->Args({2, 1})->Args({2, 2})->Args({10, 1})->Args({10, 2})->Iterations(kTicks);

// The chains of BM_Ours_ChainFigures in Bullet: links that collide with each other but not with
// their neighbours, free to fall asleep; arguments: links, release angle in degrees, substeps.
void BM_Bullet_ChainFigures(benchmark::State& state) {
  const int links = static_cast<int>(state.range(0));
  const auto degrees = static_cast<float>(state.range(1));
  const int substeps = static_cast<int>(state.range(2));
  BulletWorld w;
  w.world.setGravity(btVector3(kGravity.x, kGravity.y, kGravity.z));
  std::vector<std::unique_ptr<btTypedConstraint>> joints;
  std::vector<btRigidBody*> chain;
  const btVector3 top(0, kLinkHalf.y, 0), foot(0, -kLinkHalf.y, 0);
  for (int i = 0; i < links; ++i) {
    btRigidBody* link =
        w.Add(new btBoxShape(btVector3(kLinkHalf.x, kLinkHalf.y, kLinkHalf.z)), 1.0f, ToBullet(LinkPose(i, degrees)));
    if (chain.empty()) {
      joints.push_back(std::make_unique<btPoint2PointConstraint>(*link, top));
    } else {
      joints.push_back(std::make_unique<btPoint2PointConstraint>(*link, *chain.back(), top, foot));
    }
    w.world.addConstraint(joints.back().get(), true);
    chain.push_back(link);
  }
  ChainFigures(
      state, links, degrees,
      [&] { w.world.stepSimulation(kTick, substeps, kTick / static_cast<float>(substeps)); },
      [&] {
        double energy = 0.0;
        for (const btRigidBody* link : chain) {
          const btVector3 spin = link->getWorldTransform().getBasis().transpose() * link->getAngularVelocity();
          const btVector3 moments = link->getLocalInertia();
          energy += 0.5 * (link->getLinearVelocity().length2() / link->getInvMass() + moments.x() * spin.x() * spin.x() +
                           moments.y() * spin.y() * spin.y() + moments.z() * spin.z() * spin.z());
        }
        return energy;
      },
      [&] {
        float lowest = kPivot.y;
        for (const btRigidBody* link : chain) lowest = std::min(lowest, static_cast<float>(link->getWorldTransform().getOrigin().y()));
        return lowest;
      });
  for (auto& joint : joints) w.world.removeConstraint(joint.get());
}
BENCHMARK(BM_Bullet_ChainFigures)->ArgsProduct({{2, 6, 10, 12}, {60, 90, 120, 170}, {1, 2}})->Iterations(kTicks);

#endif

}  // namespace
