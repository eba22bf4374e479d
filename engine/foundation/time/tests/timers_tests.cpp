/*
 * Drives timer slots with a fake clock and checks the tick times and end reports that come out.
 * The callbacks are plain functions without a context pointer, so they record into two global
 * vectors that the fixture empties before a test starts. A test runs the game clock forward,
 * creates a slot, sets its fields by hand to fake a state such as being late, then processes it
 * and reads the vectors.
 */
#include "engine/foundation/time/timers.h"

#include "engine/foundation/time/clock.h"
#include "engine/foundation/time/tests/fake_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace XK {
namespace {

std::vector<int32_t> g_ticks;
struct EndCall {
  int32_t untilNext;
  bool noTick;
  bool dropped;
};
std::vector<EndCall> g_ends;

bool Tick(int32_t, int32_t tickTime) {
  g_ticks.push_back(tickTime);
  return true;
}

void End(int32_t untilNext, bool noTick, bool dropped) {
  g_ends.push_back({untilNext, noTick, dropped});
}

class TimerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_ticks.clear();
    g_ends.clear();
    xk_Time_Init(kFrameRateFree, 0.0f);
    TimerSlot callbacks;
    callbacks.tick = Tick;
    callbacks.end = End;
    // This must come before a test creates a slot, because creation copies the callbacks
    // registered at that moment.
    xk_Timer_SetPeriodicCallbacks(&callbacks);
  }
  void TearDown() override {
    xk_Timer_SetPeriodicCallbacks(nullptr);
    xk_Time_Shutdown();
  }

  // Moves the game clock to about `ms` with steady frames.
  void RunGameTo(int32_t ms) {
    // The loop stops on the first frame at or past the target, so tests read the real time
    // afterwards instead of assuming `ms`.
    while (xk_Time_GameMs() < ms) {
      clock.AdvanceMs(16);
      xk_Time_UpdateFrameClock();
    }
  }

  XK::Test::FakeClock clock;
};

TEST_F(TimerTest, FarBehindResynchronisesToTheLastBoundary) {
  RunGameTo(2000);
  TimerSlot* slot = xk_Timer_CreatePeriodic(40);
  ASSERT_NE(slot, nullptr);
  int32_t now = xk_Time_GameMs();
  // 1000 ms behind is over the 500 ms resynchronisation limit.
  slot->nextTick = now - 1000;
  xk_Timer_Process(slot);
  // Resynchronised to 40 * ((now - 1) / 40), then one tick up to now, not 25.
  ASSERT_EQ(g_ticks.size(), 1u);
  EXPECT_EQ(g_ticks[0], 40 * ((now - 1) / 40) + 40);
  ASSERT_EQ(g_ends.size(), 1u);
  EXPECT_FALSE(g_ends[0].dropped);
}

TEST_F(TimerTest, CatchUpStopsAtTheTickLimitAndReportsDroppedTicks) {
  RunGameTo(2000);
  TimerSlot* slot = xk_Timer_CreatePeriodic(40);
  int32_t now = xk_Time_GameMs();
  // 300 ms is under the limit, so the slot catches up by ticking. That would take 8 ticks of 40
  // ms, and the cap of 5 cuts it short.
  slot->nextTick = now - 300;
  xk_Timer_Process(slot);
  EXPECT_EQ(g_ticks.size(), 5u);
  EXPECT_EQ(slot->nextTick, 40 * ((now + 39) / 40));
  ASSERT_EQ(g_ends.size(), 1u);
  EXPECT_TRUE(g_ends[0].dropped);
  EXPECT_FALSE(g_ends[0].noTick);
  EXPECT_EQ(g_ends[0].untilNext, slot->nextTick - now);
}

TEST_F(TimerTest, OnlyTheirPassProcessesSlotsAndTwentySlotsAreAll) {
  RunGameTo(500);
  std::vector<TimerSlot*> slots;
  for (int i = 0; i < kTimerSlots; ++i) {
    slots.push_back(xk_Timer_CreatePeriodic(40));
    ASSERT_NE(slots.back(), nullptr);
  }
  EXPECT_EQ(xk_Timer_CreatePeriodic(40), nullptr);

  slots[0]->kind = kTimerEarly;
  slots[1]->kind = kTimerLate;
  xk_Timer_ProcessLate();
  // End is called once per processed slot, ticked or not, so its count shows how many slots a pass
  // ran.
  EXPECT_EQ(g_ends.size(), 1u);
  xk_Timer_ProcessEarly();
  EXPECT_EQ(g_ends.size(), 2u);

  // The slots share one tick function, so this frees just the first match, which makes room for
  // one more.
  xk_Timer_DisableMechanics();
  EXPECT_NE(xk_Timer_CreatePeriodic(40), nullptr);
  xk_Time_Reset();  // frees every slot
  EXPECT_EQ(slots[5]->kind, kTimerFree);
}

} // namespace
} // namespace XK
