// physics_sandbox: runs a scene of the rigid-body simulation and prints the FNV hash of every
// body's matrix at the end, so that runs on different processes and machines can be compared.
// Usage:
//   physics_sandbox --scene pile [--ticks N]      six boxes tumbling onto a plane
//   physics_sandbox --scene stack [--ticks N]     five boxes stacked
//   physics_sandbox --scene die --seed S          one seeded die throw: its face and ticks
//   physics_sandbox --scene die --seed S --record FILE.RB2
//       also records the throw as a .RB2 animation of one object named "die"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/die_throw.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "tools/common/replace_file.h"
#include "tools/physics_sandbox/throw_recorder.h"

namespace {

constexpr XK::xkV3 kGravity = {0.0f, -9.81f, 0.0f};

XK::xkM34 At(float x, float y, float z, float degreesAboutZ) {
  XK::xkM34 m;
  XK::xk_M34_SetRotationZ(&m, degreesAboutZ);
  m.t = {x, y, z};
  return m;
}

void Pile(XK::PhysSandbox* sandbox) {
  for (int i = 0; i < 6; ++i) {
    XK::xkDynObject* box =
        sandbox->AddBox({0.4f, 0.3f, 0.5f}, 1.0f + i, At(0.3f * i, 1.0f + 1.2f * i, 0.1f * i, 17.0f * i));
    box->angularVelocity = {0.5f * i, 1.0f, -0.3f * i};
    sandbox->SetGravity(box, kGravity);
  }
}

void Stack(XK::PhysSandbox* sandbox) {
  for (int i = 0; i < 5; ++i) sandbox->SetGravity(sandbox->AddBox({0.5f, 0.5f, 0.5f}, 1.0f, At(0, 0.5f + i, 0, 0)), kGravity);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs a rigid-body scene and prints the hash of its final poses.", "physics_sandbox"};
  std::string scene = "pile";
  int ticks = 1000;
  unsigned seed = 0;
  app.add_option("--scene", scene, "pile, stack or die")->check(CLI::IsMember({"pile", "stack", "die"}));
  app.add_option("--ticks", ticks, "ticks of 40 ms to run (pile and stack)")->check(CLI::Range(0, 1000000));
  std::string record;
  app.add_option("--seed", seed, "the die throw's seed");
  app.add_option("--record", record, "write the die throw as a .RB2 file");
  CLI11_PARSE(app, argc, argv);

  if (!record.empty()) {
    if (scene != "die") {
      std::fprintf(stderr, "physics_sandbox: --record needs --scene die\n");
      return 2;
    }
    XK::RecordedThrow recorded;
    std::string error;
    if (!XK::xk_ThrowRecorder_Record(seed, &recorded, &error)) {
      std::fprintf(stderr, "physics_sandbox: %s\n", error.c_str());
      return 1;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(recorded.file.data()), recorded.file.size());
    if (!xk_Tool_ReplaceFile(record.c_str(), bytes)) {
      std::fprintf(stderr, "physics_sandbox: cannot write %s\n", record.c_str());
      return 1;
    }
    std::printf("face %d ticks %d written %s\n", recorded.face, recorded.ticks, record.c_str());
    return 0;
  }

  XK::PhysSandbox sandbox;
  if (!sandbox.ok()) {
    std::fprintf(stderr, "physics_sandbox: the dynamics layer did not start (%d)\n", sandbox.startCode());
    return 1;
  }
  if (scene == "die") {
    XK::xkDynObject* die = XK::xk_Die_Create(&sandbox);
    const XK::DieThrowResult result = XK::xk_Die_Throw(&sandbox, die, seed);
    std::printf("face %d ticks %d hash %08x\n", result.face, result.ticks, sandbox.Hash());
    return result.face == 0 ? 1 : 0;
  }
  sandbox.AddGround(0.0f);
  if (scene == "pile") Pile(&sandbox);
  else Stack(&sandbox);
  sandbox.Step(ticks);
  std::printf("hash %08x\n", sandbox.Hash());
  return 0;
}
