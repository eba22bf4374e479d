// Troop counters: the roll from the old to the new number over the stepped clock, the delayed
// rolls of a flood or an eruption (a delay at or past the duration included) and the turn
// states in which the numbers jump.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/board/tests/board_input_fixture.h"
#include "game/rules/turn_state.h"

namespace BoardTest {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The time at which each shown number first appears while stepping at 60 frames a second.
std::vector<float> StepTimes(CTroopCounter counter, float seconds)
{
  std::vector<float> times;
  int shown = counter.shown;
  for (int frame = 0; frame * kFrame <= seconds; ++frame) {
    xk_Board_StepCounter(&counter, kFrame, false);
    if (counter.shown != shown) {
      times.push_back(float(frame) * kFrame);
      shown = counter.shown;
    }
  }
  return times;
}

TEST(TroopCounter, DelayedRollsStartAfterTheirDelayAndEndByTheirDurationOrTheDelay)
{
  struct Case {
    const char* name;
    float delay, duration;
    float firstStepNotBefore, doneBy;
  } const cases[] = {
      {"an ordinary change", 0.0f, 3.0f, 0.0f, 3.0f},
      {"4 units from a burst dam", 7.0f, 8.0f, 7.0f, 8.0f},
      // No time is left to count in: the number jumps once the delay has passed, not before.
      {"delay equal to the duration", 8.0f, 8.0f, 8.0f, 8.0f},
      {"delay beyond the duration", 10.0f, 8.0f, 10.0f, 10.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTroopCounter counter{2, 2, 2};
    xk_Board_RetargetCounter(&counter, 6, c.delay, c.duration);
    const std::vector<float> times = StepTimes(counter, 12.0f);
    ASSERT_FALSE(times.empty());
    EXPECT_GE(times.front(), c.firstStepNotBefore - 1e-4f);
    EXPECT_LE(times.back(), c.doneBy + kFrame);
    // The shown number ends at the target and passes no number twice.
    EXPECT_LE(times.size(), 4u);
  }
}

class TroopCounterBoardTest : public CBoardInputFixture {
protected:
  void SetUp() override
  {
    CBoardInputFixture::SetUp();
    Own(0, 1, 0, 3);
    Load(WriteStandardMap("maps/counter_map"));
    clock.previousSeconds = kFrame;
  }
  int Shown() { return board.GetCountryRecord(0, 1)->counter.shown; }
};

TEST_F(TroopCounterBoardTest, ThreeToNineRollsOneByOneWithinThreeSecondsFasterTowardsTheEnd)
{
  Play(TURNSTATE_ATTACK);
  board.UpdateTroopCounters(true);
  EXPECT_EQ(Shown(), 3);
  Own(0, 1, 0, 9);
  std::vector<float> stepAt;
  int shown = 3;
  for (int frame = 0; frame < 200; ++frame) {
    board.UpdateTroopCounters(false);
    if (Shown() != shown) {
      EXPECT_EQ(Shown(), shown + 1);
      shown = Shown();
      stepAt.push_back(float(frame) * kFrame);
    }
  }
  ASSERT_EQ(shown, 9);
  ASSERT_EQ(stepAt.size(), 6u);
  EXPECT_LE(stepAt.back(), 3.0f + kFrame);
  EXPECT_LT(stepAt[5] - stepAt[4], stepAt[2] - stepAt[1]);
}

TEST_F(TroopCounterBoardTest, MovesAndReinforcementsShowTheirNumberAtOnce)
{
  for (int state : {TURNSTATE_REINFORCE, TURNSTATE_REWARD_STARTING_MOVE, TURNSTATE_MOVE,
                    TURNSTATE_REWARD_ADDITIONAL_MOVE, TURNSTATE_MOVE_AFTER_ATTACK}) {
    SCOPED_TRACE(state);
    Play(state);
    Own(0, 1, 0, 3 + state);
    board.UpdateTroopCounters(false);
    EXPECT_EQ(Shown(), 3 + state);
  }
}

} // namespace
} // namespace BoardTest
