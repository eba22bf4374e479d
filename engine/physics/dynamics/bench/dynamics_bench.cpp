// Time per mechanics tick of three scenes: 100 boxes falling into a pile, a 10-box stack and
// 24 dice thrown together. Each scene is built once and stepped tick by tick; the counter
// "awake" is the number of bodies not frozen at the end.

#include <benchmark/benchmark.h>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/dyn_object.h"
#include "engine/physics/dynamics/sandbox.h"

namespace {

constexpr XK::xkV3 kGravity = {0.0f, -9.81f, 0.0f};

XK::xkM34 At(float x, float y, float z, float degrees) {
  XK::xkM34 m;
  XK::xk_M34_SetAxisRotation(&m, {0.6f, 0.8f, 0.0f}, degrees);
  m.t = {x, y, z};
  return m;
}

void Run(benchmark::State& state, void (*build)(XK::PhysSandbox*)) {
  XK::PhysSandbox sandbox;
  sandbox.AddGround(0.0f);
  build(&sandbox);
  for (auto _ : state) sandbox.Step(1);
  int awake = 0;
  for (const XK::xkDynObject* body : sandbox.bodies()) awake += body->atRest ? 0 : 1;
  state.counters["awake"] = awake;
}

void Pile(XK::PhysSandbox* sandbox) {
  for (int i = 0; i < 100; ++i) {
    XK::xkDynObject* box = sandbox->AddBox({0.4f, 0.4f, 0.4f}, 1.0f, At(0.37f * (i % 5), 1.0f + 1.0f * (i / 5), 0.41f * (i % 3), 13.0f * i));
    sandbox->SetGravity(box, kGravity);
  }
}

void Stack(XK::PhysSandbox* sandbox) {
  for (int i = 0; i < 10; ++i) sandbox->SetGravity(sandbox->AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(0, 0.5f + i, 0, 0)), kGravity);
}

void Dice(XK::PhysSandbox* sandbox) {
  for (int i = 0; i < 24; ++i) {
    XK::xkDynObject* die = sandbox->AddRoundedCube(0.5f, 0.08f, 1.0f, At(1.3f * (i % 6), 2.0f + 1.2f * (i / 6), 0.0f, 37.0f * i));
    die->angularVelocity = {3.0f + i % 5, -2.0f, 5.0f - i % 7};
    die->linearVelocity = {0.5f * (i % 3) - 0.5f, 0.0f, 1.0f};
    sandbox->SetGravity(die, kGravity);
  }
}

void BM_Tick_HundredBoxPile(benchmark::State& state) { Run(state, Pile); }
void BM_Tick_TenBoxStack(benchmark::State& state) { Run(state, Stack); }
void BM_Tick_TwentyFourDice(benchmark::State& state) { Run(state, Dice); }

BENCHMARK(BM_Tick_HundredBoxPile)->Iterations(250);
BENCHMARK(BM_Tick_TenBoxStack)->Iterations(250);
BENCHMARK(BM_Tick_TwentyFourDice)->Iterations(250);

}  // namespace

