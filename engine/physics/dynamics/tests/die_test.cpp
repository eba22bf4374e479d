#include "engine/physics/dynamics/objects/die_throw.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {
namespace {

TEST(Dice, UpFaceOfEachAxis) {
  struct Case {
    float degrees;
    xkV3 axis;
    int face;
  };
  for (const Case& c : {Case{0, {1, 0, 0}, 2}, Case{180, {1, 0, 0}, 5}, Case{90, {0, 0, 1}, 1}, Case{-90, {0, 0, 1}, 6},
                        Case{90, {1, 0, 0}, 4}, Case{-90, {1, 0, 0}, 3}, Case{30, {1, 0, 0}, 0}}) {
    xkM34 pose;
    xk_M34_SetAxisRotation(&pose, c.axis, c.degrees);
    EXPECT_EQ(xk_Die_UpFace(pose), c.face) << c.degrees;
  }
}

// Seeded throws each end on one face, and the faces come up about equally often: 6,000 throws
// give each face 1,000 +- 100. The sanitizer build throws fewer (its tolerance three standard
// deviations of a fair die's count) to keep its run short.
TEST(Dice, ThrowsEndOnAFaceAndShareTheFaces) {
  PhysSandbox sandbox;
  ASSERT_TRUE(sandbox.ok());
  xkDynObject* die = xk_Die_Create(&sandbox);
  ASSERT_NE(die, nullptr);
  const int throws = XK_DIE_TEST_THROWS;
  const int tolerance = throws == 6000 ? 100 : throws / 30;
  int counts[7] = {};
  for (int seed = 0; seed < throws; ++seed) {
    const DieThrowResult result = xk_Die_Throw(&sandbox, die, static_cast<uint32_t>(seed));
    ASSERT_NE(result.face, 0) << "seed " << seed << " after " << result.ticks << " ticks " << die->dynamicsMatrix.m[0][1] << " " << die->dynamicsMatrix.m[1][1] << " " << die->dynamicsMatrix.m[2][1] << " y " << die->dynamicsMatrix.t.y;
    ++counts[result.face];
  }
  for (int face = 1; face <= 6; ++face) {
    RecordProperty("face" + std::to_string(face), counts[face]);
    EXPECT_GT(counts[face], throws / 6 - tolerance) << face;
    EXPECT_LT(counts[face], throws / 6 + tolerance) << face;
  }
}

}  // namespace
}  // namespace XK
