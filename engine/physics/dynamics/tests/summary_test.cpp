/*
 * Checks how contact rows are condensed into summaries, mostly with hand-made rows instead of a
 * simulation. xk_Mechanics_GatherContacts merges rows into a table kept outside the fixture, where
 * a test can read the count and the entries. xk_Mechanics_FinishSummaries then completes the
 * means, reports to the summary hook and the substances' impact callbacks, and empties the table.
 * A test that gathers twice therefore has to finish in between. The last test lets the sandbox
 * step do all of this itself.
 */
#include "engine/physics/dynamics/step/contact_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/materials/material.h"
#include "engine/maths/matrix.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/solver/phys_solver.h"
#include "engine/physics/dynamics/objects/sandbox.h"
#include "engine/physics/face_list.h"
#include "engine/physics/substance.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// Two equal boxes at the same place, of which only a is flagged for summaries, so the tests also
// show that one flagged body of a pair is enough. If the sandbox fails, the ASSERT in SetUp keeps
// the test body from running with null bodies.
class SummaryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sandbox.ok());
    a = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, *xk_M34_GetIdentity());
    b = sandbox.AddBox({0.5f, 0.5f, 0.5f}, 1.0f, *xk_M34_GetIdentity());
    a->mechanicsFlags |= XK_MECH_SUMMARISE;
  }
  // Runs while the sandbox member is still alive, so summaries left in the table are finished
  // before the lumps they point to are destroyed, and the next test starts with an empty table.
  void TearDown() override { xk_Mechanics_FinishSummaries(); }

  // Builds a row with the same normal and arm for both bodies; tests that need them to differ
  // change the fields afterwards. The impulse goes into depth, which is what gathering adds up as
  // the summary's weight.
  xkConstraintRow Row(const xkV3& normal, const xkV3& point, float impulse) const {
    xkConstraintRow row = {};
    row.lumpA = a->lump;
    row.lumpB = b->lump;
    row.kind = 5;
    row.depth = impulse;
    row.directionA = normal;
    row.armA = point;
    row.directionB = normal;
    row.armB = point;
    return row;
  }

  PhysSandbox sandbox;
  xkDynObject* a = nullptr;
  xkDynObject* b = nullptr;
};

TEST_F(SummaryTest, NearPointsMergeAndTurnedNormalsOpenANewSummary) {
  std::vector<xkConstraintRow> rows = {
      Row({0, 1, 0}, {0, 0, 0}, 1.0f),
      Row({0, 1, 0}, {0.04f, 0, 0}, 1.0f),   // too near: weight only
      Row({0, 1, 0}, {0.06f, 0, 0}, 2.0f),   // a second point
      Row({0.2f, 0.98f, 0}, {0, 0, 0}, 1.0f),  // dot 0.98 with the first: a new summary
      Row({0, 1, 0}, {0, 0, 0.06f}, 1.0f),   // far on A though near on B: a third point
      Row({0, 1, 0}, {0, 0, 0.04f}, 1.0f),   // near on A though far on B: weight only
  };
  // With the arms differing between the bodies, the count shows that A's arm decides. If a
  // distance on either body opened a point the count would be 4, and if both had to be far it
  // would be 2.
  rows[4].armB = {0, 0, 0.04f};
  rows[5].armB = {0, 0, 0.2f};
  xk_Mechanics_GatherContacts(rows.data(), static_cast<int>(rows.size()));
  ASSERT_EQ(xk_Mechanics_SummaryCount(), 2);
  const xkContactSummary* first = xk_Mechanics_Summary(0);
  EXPECT_EQ(first->count, 3);
  // The merged points still count by weight: 1 + 1 + 2 + 1 + 1 = 6, with only the turned row left
  // out.
  EXPECT_FLOAT_EQ(first->weight, 6.0f);
  EXPECT_EQ(first->objectA, a->lump);
  EXPECT_EQ(first->objectB, b->lump);
  EXPECT_EQ(xk_Mechanics_Summary(1)->count, 1);
}

TEST_F(SummaryTest, SwappedPairJoinsAndUnflaggedOrJointRowsAreSkipped) {
  xkConstraintRow swapped = Row({0, -1, 0}, {0, 0, 0}, 1.0f);
  std::swap(swapped.lumpA, swapped.lumpB);
  // Its normal on B (direction B, already turned in lump terms) lies along the summary's normal.
  swapped.directionA = {0, 1, 0};
  swapped.directionB = {0, 1, 0};
  xkConstraintRow joint = Row({0, 1, 0}, {0, 0, 0}, 1.0f);
  joint.kind = XK_ROW_LINEAR_JOINT;
  const std::vector<xkConstraintRow> rows = {Row({0, 1, 0}, {0, 0, 0}, 1.0f), swapped, joint};
  xk_Mechanics_GatherContacts(rows.data(), static_cast<int>(rows.size()));
  ASSERT_EQ(xk_Mechanics_SummaryCount(), 1);
  // The plain row and the swapped one give 1 + 1; the joint row would have made it 3.
  EXPECT_FLOAT_EQ(xk_Mechanics_Summary(0)->weight, 2.0f);

  a->mechanicsFlags &= ~XK_MECH_SUMMARISE;
  // Empties the table first, since the summary gathered above would otherwise still be counted.
  xk_Mechanics_FinishSummaries();
  xk_Mechanics_GatherContacts(rows.data(), 1);
  EXPECT_EQ(xk_Mechanics_SummaryCount(), 0);
}

TEST_F(SummaryTest, TableHoldsAtMostItsSizeAndMeansAreWeighted) {
  std::vector<xkConstraintRow> rows;
  for (int i = 0; i < XK_CONTACT_SUMMARIES + 20; ++i) {
    // Neighbouring normals are 0.3 rad apart, a dot product of about 0.955, which is lower than
    // the 0.98 that already opens a new summary in the first test.
    const float angle = static_cast<float>(i) * 0.3f;
    rows.push_back(Row({std::cos(angle), 0, std::sin(angle)}, {0, 0, 0}, 1.0f));
  }
  rows.push_back(Row({0, 1, 0}, {0, 0, 0}, 1.0f));
  xk_Mechanics_GatherContacts(rows.data(), static_cast<int>(rows.size()));
  EXPECT_LE(xk_Mechanics_SummaryCount(), XK_CONTACT_SUMMARIES);

  xk_Mechanics_FinishSummaries();
  const std::vector<xkConstraintRow> weighted = {Row({0, 1, 0}, {0, 0, 0}, 1.0f), Row({0, 1, 0}, {1, 0, 0}, 3.0f)};
  xk_Mechanics_GatherContacts(weighted.data(), 2);
  // Static because the hook is a lambda without captures. It starts at zero, so a hook that is not
  // called fails the check below.
  static float meanX;
  xk_Mechanics_SetSummaryHook([](int count, xkContactSummary* summaries) {
    ASSERT_EQ(count, 1);
    meanX = summaries[0].sumA.x;
  });
  xk_Mechanics_FinishSummaries();
  xk_Mechanics_SetSummaryHook(nullptr);
  // (0 * 1 + 1 * 3) / 4 = 0.75: by the time the hook runs, sumA has been divided by the weight and
  // holds the mean, not the sum of 3.
  EXPECT_FLOAT_EQ(meanX, 0.75f);
  EXPECT_EQ(xk_Mechanics_SummaryCount(), 0);
}

// Impacts are told to the substances of the objects, and of the touched face's material against
// the world; a form number in the row is not a substance.
TEST_F(SummaryTest, ImpactCallbacksGoToTheObjectsAndTheFacesSubstances) {
  static std::vector<int> told;
  told.clear();
  const int32_t slots[] = {2, 30, 35, 36};
  // The substance records outlive the test, so their callbacks are saved here and put back before
  // the results are compared.
  std::vector<xkSubstanceCallback> saved;
  for (int32_t slot : slots) {
    ASSERT_NE(xk_Substance_Record(slot), nullptr);
    saved.push_back(xk_Substance_Record(slot)->impactCallback);
  }
  xk_Substance_Record(2)->impactCallback = [](xkContactSummary*) { told.push_back(2); };
  xk_Substance_Record(30)->impactCallback = [](xkContactSummary*) { told.push_back(30); };
  xk_Substance_Record(35)->impactCallback = [](xkContactSummary*) { told.push_back(35); };
  xk_Substance_Record(36)->impactCallback = [](xkContactSummary*) { told.push_back(36); };
  a->substance = 35;
  b->substance = 36;
  Material grass("grass");
  xk_Material_SetSubstance(30, &grass);
  xkDynFace face = {};
  face.material = &grass;

  xkConstraintRow pair = Row({0, 1, 0}, {0, 0, 0}, 1.0f);
  // Slot 2 has a recording callback as well, so taking these numbers for substances would put a 2
  // into told.
  pair.word0 = 2;  // form numbers
  pair.word1 = 2;
  xkConstraintRow ground = Row({1, 0, 0}, {0, 0, 0}, 1.0f);
  ground.lumpB = nullptr;
  ground.face = &face;
  ground.word0 = 2;
  const std::vector<xkConstraintRow> rows = {pair, ground};
  xk_Mechanics_GatherContacts(rows.data(), static_cast<int>(rows.size()));
  // Must run before face and grass go out of scope and while the recording callbacks are still
  // installed.
  xk_Mechanics_FinishSummaries();
  for (size_t i = 0; i < saved.size(); ++i) xk_Substance_Record(slots[i])->impactCallback = saved[i];
  // Each summary reports A first: 35 and 36 for the pair, then 35 and the face material's 30 for
  // the ground, which has no second lump.
  EXPECT_EQ(told, (std::vector<int>{35, 36, 35, 30}));
}

TEST_F(SummaryTest, BoxOnTheGroundIsSummarisedEveryTick) {
  // The box's half height is 0.5 and its centre is at 0, so it touches the ground from the first
  // tick and three ticks must give at least three summaries.
  sandbox.AddGround(-0.5f);
  static int seen;
  seen = 0;
  xk_Mechanics_SetSummaryHook([](int count, xkContactSummary*) { seen += count; });
  // Body b sits in the same place as a, so without this flag the two overlapping boxes would push
  // each other apart.
  b->physicsFlags |= XK_PHYS_NO_COLLISION;
  sandbox.SetGravity(a, {0, -9.81f, 0});
  sandbox.Step(3);
  xk_Mechanics_SetSummaryHook(nullptr);
  EXPECT_GE(seen, 3);
}

}  // namespace
}  // namespace XK
