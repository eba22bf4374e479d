// Battle dice: the sequence's timing on a stepped clock, the compared pairs and their losers, the
// extra die, the positions names, the trail marks' cap and the sounds that never repeat.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/scene/lump.h"
#include "game/board/dice_results.h"
#include "game/board/dice_sequence.h"
#include "game/board/dice_trail.h"
#include "game/rules/dice_record.h"

namespace {

// Records at what time each step's action ran.
class RecordingDiceActions : public IDiceSequenceActions {
public:
  // Set by the test and read by the sequence: pairs through GetComparedPairs, holds through
  // HoldsAfterThrow.
  int pairs = 2;
  bool holds = false;
  const CDiceSequence* sequence = nullptr;
  // The test moves this forward before each Update, so a call is stamped with the end of the frame
  // it ran in.
  float clock = 0.0f;
  std::vector<std::pair<std::string, float>> calls;

  void ThrowDefender() override { calls.push_back({"defender", clock}); }
  void ShowResults() override { calls.push_back({"results", clock}); }
  void SlideOffUncompared() override { calls.push_back({"slide uncompared", clock}); }
  void KillLoser(int pair) override { calls.push_back({"kill " + std::to_string(pair), clock}); }
  void SlideOffCompared() override { calls.push_back({"slide compared", clock}); }
  int GetComparedPairs() const override { return pairs; }
  bool HoldsAfterThrow() const override { return holds; }
  // Left unrecorded, so that calls holds just the steps that the timing table lists.
  void UpdateDice() override {}
};

TEST(DiceSequence, StepsFollowTheTimingTable) {
  const struct {
    const char* name;
    int pairs;
    bool holds;
    float end;
    std::vector<std::pair<std::string, float>> calls;
  } kCases[] = {
      {"two pairs", 2, false, 7.0f,
       {{"defender", 0.5f}, {"results", 3.0f}, {"slide uncompared", 4.0f}, {"kill 0", 5.0f}, {"kill 1", 5.5f},
        {"slide compared", 7.0f}}},
      {"one pair", 1, false, 6.5f,
       {{"defender", 0.5f}, {"results", 3.0f}, {"slide uncompared", 4.0f}, {"kill 0", 5.0f}, {"slide compared", 6.5f}}},
      {"conquest", 2, true, 8.0f,
       {{"defender", 0.5f}, {"results", 3.0f}, {"slide uncompared", 4.0f}, {"kill 0", 5.0f}, {"kill 1", 5.5f},
        {"slide compared", 7.0f}}},
  };
  constexpr float kFrame = 1.0f / 64.0f;  // exact in binary, so the table's times land on frames
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RecordingDiceActions actions;
    actions.pairs = c.pairs;
    actions.holds = c.holds;
    CDiceSequence sequence;
    // A sequence not yet started reports false and runs no action; the clock stays at 0, so the
    // expected times are unaffected.
    EXPECT_FALSE(sequence.Update(kFrame, actions));
    sequence.Start();
    int frames = 0;
    // The bound of 1000 frames is about 15.6 seconds, well past the longest case, so a sequence
    // that never returns to step 0 fails the checks below instead of hanging the test.
    while (sequence.step != 0 && frames < 1000) {
      actions.clock += kFrame;
      // True is expected even from the update that brings step back to 0, since the loop looks at
      // step only before each call.
      EXPECT_TRUE(sequence.Update(kFrame, actions));
      ++frames;
    }
    EXPECT_NEAR(actions.clock, c.end, 2 * kFrame);
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(actions.calls.size(), c.calls.size());
    for (size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(actions.calls[i].first, c.calls[i].first);
      EXPECT_NEAR(actions.calls[i].second, c.calls[i].second, 2 * kFrame) << c.calls[i].first;
    }
  }
}

// Dice are copied in the order given, so callers list them highest first. An extra die is already
// among the listed dice and counted as rolled; the extra arguments only name its value, with 0 for
// none.
CDiceRecord Record(std::vector<int> attacker, std::vector<int> defender, int attackerExtra = 0, int defenderExtra = 0) {
  CDiceRecord r;
  r.Reset();
  for (size_t i = 0; i < attacker.size(); ++i) r.attackerDice[i] = attacker[i];
  for (size_t i = 0; i < defender.size(); ++i) r.defenderDice[i] = defender[i];
  r.attackerDiceRolled = int(attacker.size());
  r.defenderDiceRolled = int(defender.size());
  r.attackerExtraDie = attackerExtra;
  r.defenderExtraDie = defenderExtra;
  return r;
}

// Losers are slot numbers, with the attacker's dice from 0 and the defender's from 12. In the
// split case 6 beats 4, so slot 12 loses, then 2 fails against 4, so slot 1 loses.
TEST(DiceResults, LosersOfEachComparedPairTiesToTheDefender) {
  const struct {
    const char* name;
    CDiceRecord record;
    std::vector<int> losers;
  } kCases[] = {
      {"attacker wins both", Record({6, 5, 1}, {4, 3}), {12, 13}},
      {"ties go to the defender", Record({5, 3, 2}, {5, 3}), {0, 1}},
      {"split", Record({6, 2}, {4, 4}), {12, 1}},
      {"one defender die: one pair", Record({6, 6, 6}, {6}), {0}},
      {"one attacker die: one pair", Record({2}, {1, 1}), {12}},
      // The extra die is one of the side's dice: three attacker dice with a reward die still
      // compare two pairs, a single chosen die with one compares one.
      {"extra die counts in", Record({6, 4, 3}, {5, 4}, 6), {12, 1}},
      {"single die and its extra", Record({5, 2}, {3, 3}, 5), {12}},
      {"no dice", Record({}, {}), {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The 99 must be gone afterwards: the comparison replaces the list rather than adding to it,
    // even when there are no dice.
    std::vector<int> losers = {99};
    int winners[2];
    EXPECT_EQ(xk_Dice_CompareRecord(c.record, &losers, winners), int(c.losers.size()));
    EXPECT_EQ(losers, c.losers);
    // The winner is the die at the same place on the other side: loser 12 gives winner 0, loser 1
    // gives winner 13. Entries past the compared pairs are not read, as winners starts
    // uninitialised.
    for (size_t k = 0; k < c.losers.size(); ++k) EXPECT_EQ(winners[k], c.losers[k] < 12 ? c.losers[k] + 12 : c.losers[k] - 12);
  }
}

// The value 4 stands at indexes 1 and 2, and the lower index is expected. Values of 0 and below
// mean no extra die and give -1.
TEST(DiceResults, ExtraDieMarksTheFirstDieShowingItsValue) {
  const int32_t values[4] = {6, 4, 4, 2};
  EXPECT_EQ(xk_Dice_ExtraDieIndex(values, 4, 4), 1);
  EXPECT_EQ(xk_Dice_ExtraDieIndex(values, 4, 6), 0);
  EXPECT_EQ(xk_Dice_ExtraDieIndex(values, 4, 3), -1);
  EXPECT_EQ(xk_Dice_ExtraDieIndex(values, 4, 0), -1);
  EXPECT_EQ(xk_Dice_ExtraDieIndex(values, 4, -1), -1);
  EXPECT_EQ(xk_Dice_ExtraDieIndex(values, 2, 2), -1);  // beyond the dice thrown
}

// A name is read as a side letter (A is 0, D is 1), a count digit, one separator and a place
// digit. D4x3 shows that the separator need not be an underscore, and A3_2extra that text after
// the place is ignored.
TEST(DiceResults, PositionNamesAreReadOnlyWhenLongEnough) {
  const struct {
    const char* name;
    bool ok;
    int side, count, place;
  } kCases[] = {
      {"A1_1", true, 0, 1, 1}, {"D4x3", true, 1, 4, 3}, {"A3_2extra", true, 0, 3, 2},
      {"A1_", false, 0, 0, 0}, {"A1", false, 0, 0, 0},   {"D", false, 0, 0, 0},    {"", false, 0, 0, 0},
      {"B1_1", false, 0, 0, 0}, {"A5_1", false, 0, 0, 0}, {"A1_0", false, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starting at -1, which no accepted name yields, shows that all three outputs were written.
    // For a refused name they are not checked.
    int side = -1, count = -1, place = -1;
    EXPECT_EQ(xk_Dice_ReadPositionName(c.name, &side, &count, &place), c.ok);
    if (c.ok) {
      EXPECT_EQ(side, c.side);
      EXPECT_EQ(count, c.count);
      EXPECT_EQ(place, c.place);
    }
  }
  int side, count, place;
  EXPECT_FALSE(xk_Dice_ReadPositionName(nullptr, &side, &count, &place));
  EXPECT_EQ(xk_Dice_SideOfSlot(4), 0);
  EXPECT_EQ(xk_Dice_SideOfSlot(11), 0);  // an attacker's die beyond the fifth is still the attacker's
  EXPECT_EQ(xk_Dice_SideOfSlot(12), 1);
}

// The draw functions take only a range, so the engine they share has to live outside them.
std::mt19937 g_diceSoundEngine;
int32_t SeededDraw(int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(g_diceSoundEngine); }
// Gives the same answer however often it is asked, so drawing again can never find a different
// sound and the fallback has to.
int32_t StuckDraw(int32_t low, int32_t) { return low; }

TEST(DiceSounds, ConquestAndExplosionSoundsNeverRepeatBackToBack) {
  for (DiceRandomFn draw : {SeededDraw, StuckDraw}) {
    // Reseeding for each draw function makes every run use the same draws.
    g_diceSoundEngine.seed(51);
    // The first two hold the previous choice, which the sound functions update through the
    // pointer. The last two hold the sounds returned; -1 lies outside both ranges, so the first
    // round cannot count as a repeat.
    int conquest = 1, explosion = 0, lastConquest = -1, lastExplosion = -1;
    for (int i = 0; i < 100; ++i) {
      const int c = xk_Board_NextConquestSound(&conquest, draw), e = xk_Board_NextExplosionSound(&explosion, draw);
      EXPECT_GE(c, 38);
      EXPECT_LE(c, 41);
      EXPECT_GE(e, 49);
      EXPECT_LE(e, 54);
      EXPECT_NE(c, lastConquest) << i;
      EXPECT_NE(e, lastExplosion) << i;
      lastConquest = c;
      lastExplosion = e;
    }
  }
}

// After the fourth sound the fallback wraps to the first choice: wrapped to 0, it played the
// same sound as choice 2 and the next draw of 2 repeated it.
int g_scriptedDraws = 0;
// The count runs on across both calls in the test below. The first has to give up after exactly
// eleven 4s: a twelfth draw would hand it the 2, and stopping sooner would leave a 4 for the
// second call.
int32_t FourElevenTimesThenTwo(int32_t, int32_t) { return g_scriptedDraws++ < 11 ? 4 : 2; }

TEST(DiceSounds, TheConquestFallbackAfterTheFourthSoundDoesNotRepeatTheNext) {
  int previous = 4;
  const int first = xk_Board_NextConquestSound(&previous, FourElevenTimesThenTwo);
  // Passing the same previous matters: the fallback must have stored choice 1 (sound 38), so that
  // the draw of 2 is accepted at once as sound 39.
  const int second = xk_Board_NextConquestSound(&previous, FourElevenTimesThenTwo);
  EXPECT_EQ(first, 38);
  EXPECT_EQ(second, 39);
}

TEST(DiceTrail, MarksAreCappedOldestFirstAndDeletedAtTurnEnd) {
  XK::Lump root;
  // Three times the cap, so marks are dropped over and over and not just once at the limit.
  for (int i = 0; i < 3 * CGFX_DiceTrail::kMaxMarks; ++i) {
    auto* mark = new XK::Lump(XK::XK_LUMP_TYPE_NULL, "mark");
    XK::Lump_AttachToParent(mark, &root);
    CGFX_DiceTrail::Add(mark);
    EXPECT_EQ(mark->parent, &root) << "the newest mark is never the one dropped";
  }
  EXPECT_EQ(CGFX_DiceTrail::Count(), CGFX_DiceTrail::kMaxMarks);
  int attached = 0;
  // Counting the children as well shows that a dropped mark leaves the scene and not only the
  // trail's own list.
  for (XK::Lump* child = root.firstChild; child; child = child->nextSibling) ++attached;
  EXPECT_EQ(attached, CGFX_DiceTrail::kMaxMarks);
  // The trail is shared through static calls while root is local, so the marks have to go before
  // root does.
  CGFX_DiceTrail::DeleteAll();
  EXPECT_EQ(CGFX_DiceTrail::Count(), 0);
  EXPECT_EQ(root.firstChild, nullptr);
}

} // namespace
