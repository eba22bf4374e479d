// Bone layouts: one layout per distinct named list, remaps by name with the ancestor fallback,
// and the limits of both tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/scene/model/bone_layout.h"

namespace XK::Test {
namespace {

// Name and parent share one record, so a single stride, sizeof(Bone), steps through both when
// registering. Parent 255 marks a bone without a parent.
struct Bone {
  char name[32];
  uint8_t parent;
};

int Register(const std::vector<std::pair<std::string, uint8_t>>& list, bool withParents = true) {
  std::vector<Bone> bones(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    std::strncpy(bones[i].name, list[i].first.c_str(), sizeof bones[i].name);
    bones[i].parent = list[i].second;
  }
  return xk_BoneLayout_Register(bones.empty() ? "" : bones[0].name, int(bones.size()), sizeof(Bone),
                                withParents && !bones.empty() ? &bones[0].parent : nullptr);
}

// The layout and name tables outlive a single test, and two of the tests expect numbering to start
// at 0, so the tables are emptied after each one.
class BoneLayouts : public ::testing::Test {
protected:
  void TearDown() override { xk_BoneLayouts_Reset(); }
};

TEST_F(BoneLayouts, RegisteringAndRemapping) {
  const int arm = Register({{"Root", 255}, {"Arm", 0}, {"Hand", 1}, {"Finger", 2}});
  EXPECT_EQ(Register({{"ROOT", 255}, {"arm", 0}, {"hand", 1}, {"FINGER", 2}}), arm) << "letter case does not count";
  const int stub = Register({{"Pelvis", 255}, {"Root", 0}, {"Arm", 1}});
  ASSERT_GE(stub, 0);
  EXPECT_NE(stub, arm);
  const uint8_t* remap = xk_BoneLayout_GetRemap(arm, stub);
  ASSERT_NE(remap, nullptr);
  EXPECT_EQ(remap[0], 1);  // Root
  EXPECT_EQ(remap[1], 2);  // Arm
  EXPECT_EQ(remap[2], 2);  // Hand: its parent Arm
  EXPECT_EQ(remap[3], 2);  // Finger: two levels up
  EXPECT_EQ(xk_BoneLayout_GetRemap(arm, stub), remap) << "built once per pair";

  const int other = Register({{"Tail", 255}, {"Tip", 0}});
  const uint8_t* none = xk_BoneLayout_GetRemap(other, stub);
  EXPECT_EQ(none[0], 0);
  EXPECT_EQ(none[1], 0) << "no ancestor in the target: bone 0";
  // The same two names in the opposite order and without parents: Tip is bone 0 here but bone 1 in
  // the target, so matching must go by name, not position.
  const int flat = Register({{"Tip", 255}, {"Tail", 255}}, false);
  EXPECT_EQ(xk_BoneLayout_GetRemap(flat, other)[0], 1);
  EXPECT_EQ(xk_BoneLayout_GetRemap(arm, 99), nullptr);
  EXPECT_EQ(Register({{"Root", 255}, {"", 0}}), -1) << "an empty name ends registration";
  EXPECT_EQ(xk_BoneLayout_GetBoneName(arm, 2), std::string("Hand"));
  EXPECT_EQ(xk_BoneLayout_MaxBones(256), 90);
}

TEST_F(BoneLayouts, TheHundredAndFirstLayoutIsRefused) {
  for (int i = 0; i < XK_BONE_LAYOUT_COUNT; ++i) ASSERT_EQ(Register({{"Bone" + std::to_string(i), 255}}), i);
  EXPECT_EQ(Register({{"OneTooMany", 255}}), -1);
  // The lookup has to come before the check for a free slot, or a full table would refuse lists it
  // already holds.
  EXPECT_EQ(Register({{"Bone7", 255}}), 7) << "an existing layout is still found";
}

TEST_F(BoneLayouts, AFullNameTableNeverHandsOutTheNoneIndex) {
  // Indices 0 to 254 are handed out; 255 would be next, but it is kept as the mark for no name, so
  // the following new name gets -1.
  for (int i = 0; i < 255; ++i) ASSERT_EQ(xk_BoneName_Intern(("Name" + std::to_string(i)).c_str()), i);
  EXPECT_EQ(xk_BoneName_Intern("Extra"), -1);
  // Bones without room for their names do not match each other in a remap.
  const int a = Register({{"Name3", 255}, {"Lost", 0}});
  // Lost, Other and Gone all lack a name index. If those counted as equal, Lost would map to bone
  // 0 or 2; instead its parent Name3 is found at bone 1.
  const int b = Register({{"Other", 255}, {"Name3", 0}, {"Gone", 1}});
  EXPECT_EQ(xk_BoneLayout_GetRemap(a, b)[1], 1) << "the unnamed bone falls back to its parent";
}

} // namespace
} // namespace XK::Test
