/*
 * Checks the recorder from both ends: the angle conversion by itself, and a whole throw written to
 * .RB2, parsed again and played on a lump. The second test ties the simulation, the conversion,
 * the writer and the player together, so a mismatch in any of them can make it fail.
 */
#include "tools/physics_sandbox/throw_recorder.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/maths/matrix.h"
#include "engine/physics/rb2.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

TEST(ThrowRecorder, EulerDegreesRoundTripThroughThePlayersOrder) {
  // The axes have unit length, for example 0.48² + 0.6² + 0.64² = 1, and cover one, two and three
  // components.
  for (const xkV3& axis : {xkV3{1, 0, 0}, xkV3{0.6f, 0.8f, 0}, xkV3{0.48f, 0.6f, 0.64f}}) {
    for (float degrees : {0.0f, 37.0f, 120.0f, -170.0f}) {
      xkM34 pose;
      xk_M34_SetAxisRotation(&pose, axis, degrees);
      const xkV3 euler = xk_ThrowRecorder_EulerDegrees(pose);
      xkM34 x, y, z, xy, back;
      xk_M34_SetRotationX(&x, euler.x);
      xk_M34_SetRotationY(&y, euler.y);
      xk_M34_SetRotationZ(&z, euler.z);
      xk_M34_Mul(&xy, x, y);
      xk_M34_Mul(&back, xy, z);
      // Matrices are compared instead of angles, since different Euler triples can describe the
      // same rotation.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.m[r][c], pose.m[r][c], 1e-4f) << degrees;
    }
  }
}

TEST(ThrowRecorder, PlayedBackThrowEndsInTheSimulatedRestPose) {
  RecordedThrow recorded;
  std::string error;
  ASSERT_TRUE(xk_ThrowRecorder_Record(11, &recorded, &error)) << error;
  EXPECT_GT(recorded.ticks, 0);
  xkRB2Anim* animation = xk_RB2_Parse(recorded.file.data(), recorded.file.size());
  ASSERT_NE(animation, nullptr);
  auto root = std::make_unique<Lump>();
  // The lump carries the same name as the recording's object and is attached before the instance
  // is created on its root.
  Lump* die = new Lump(XK_LUMP_TYPE_NULL, "die");
  Lump_AttachToParent(die, root.get());
  xkRB2Instance* instance = xk_RB2_CreateInstance(animation, root.get());
  ASSERT_NE(instance, nullptr);
  xk_RB2_SetInstanceFlags(instance, RB2_PLAY_ONCE);
  // Jumps straight to the last key, which should hold the pose the die came to rest in.
  xk_RB2_SetInstanceTime(instance, animation->duration);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(die->local.m[r][c], recorded.restPose.m[r][c], 1e-4f);
  EXPECT_NEAR(die->local.t.x, recorded.restPose.t.x, 1e-5f);
  EXPECT_NEAR(die->local.t.y, recorded.restPose.t.y, 1e-5f);
  EXPECT_NEAR(die->local.t.z, recorded.restPose.t.z, 1e-5f);
  xk_RB2_Free(animation);
}

}  // namespace
}  // namespace XK
