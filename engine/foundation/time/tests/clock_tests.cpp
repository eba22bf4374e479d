/*
 * Checks the frame clock, limiter, countdown and counter averages against a hand-driven timer, so
 * the expected numbers can be worked out exactly. A typical test advances the fake timer, runs one
 * update and reads the clocks back. Clock state is global, so the fixture resets it before each
 * test and lifts the clock override afterwards. The calendar test stands apart and reads the real
 * system time.
 */
#include "engine/foundation/time/clock.h"

#include "engine/foundation/time/stats.h"
#include "engine/foundation/time/tests/fake_clock.h"

#include <gtest/gtest.h>

namespace XK {
namespace {

class FrameClockTest : public ::testing::Test {
protected:
  void SetUp() override { xk_Time_Init(kFrameRateFree, 0.0f); }
  void TearDown() override {
    xk_Time_SetClockOverride(false, 0.0f);
    xk_Time_Shutdown();
  }

  // One frame of `ms` engine milliseconds.
  void Frame(int ms) {
    clock.AdvanceMs(ms);
    xk_Time_Update();
  }

  // As a member it is built before SetUp and destroyed after TearDown, so xk_Time_Init already
  // reads the fake time.
  XK::Test::FakeClock clock;
};

TEST_F(FrameClockTest, FirstFrameAfterAResetFollowsTheSmoothingRule) {
  EXPECT_FLOAT_EQ(xk_Time_FramesPerSecond(), 10000.0f / 300.0f);
  Frame(16);
  // raw 16; average 300 * 9 / 10 + 16 = 286; e = 28; drift 16 - 30 = -14 clamped to -3.
  EXPECT_EQ(xk_Time_RawFrameMs(), 16);
  // The clamped drift plus the smoothed frame, -3 + 28 = 25, which moves the game time from 30 to
  // 55.
  EXPECT_EQ(xk_Time_FrameMs(), 25);
  EXPECT_EQ(xk_Time_GameMs(), 55);
  EXPECT_EQ(xk_Time_PrevGameMs(), 30);
  EXPECT_EQ(xk_Time_PrevFrameMs(), 30);
  EXPECT_EQ(xk_Time_RealMs(), 16);
  EXPECT_FLOAT_EQ(xk_Time_FramesPerSecond(), 10000.0f / 286.0f);
}

TEST_F(FrameClockTest, SteadyFramesSettleOnTheFrameTimeAndTrackTheClock) {
  for (int i = 0; i < 200; ++i) {
    Frame(16);
  }
  EXPECT_EQ(xk_Time_RawFrameMs(), 16);
  EXPECT_NEAR(xk_Time_FrameMs(), 16, 1);
  // The average settles at 160, as 160 * 9 / 10 + 16 = 160. That makes the smoothed frame 16 ms,
  // and the game clock runs about that far ahead.
  EXPECT_NEAR(xk_Time_GameMs(), xk_Time_ClockMs(), 16);
  EXPECT_NEAR(xk_Time_FramesPerSecond(), 62.5f, 2.0f);
}

TEST_F(FrameClockTest, ALongHitchJumpsTheGameClockInsteadOfReplayingIt) {
  for (int i = 0; i < 100; ++i) {
    Frame(16);
  }
  // Recovers the smoothed frame from the frame rate: 10000 / 62.5 = 160, then 16 ms. It is read
  // before the hitch because the update puts this value in place of the raw 800 ms.
  int32_t averageFrame = static_cast<int32_t>(10000.0f / xk_Time_FramesPerSecond()) / 10;
  Frame(800);
  EXPECT_EQ(xk_Time_RawFrameMs(), averageFrame);
  // Resynchronised: the game time is the clock plus one smoothed frame, not 800 ms of catch-up.
  EXPECT_NEAR(xk_Time_GameMs(), xk_Time_ClockMs() + xk_Time_FrameMs(), 1);
  EXPECT_LT(xk_Time_FrameMs(), 30);
  Frame(16);
  EXPECT_EQ(xk_Time_RawFrameMs(), 16);
}

TEST_F(FrameClockTest, ClockOverrideFreezesTheGameClock) {
  Frame(16);
  int32_t game = xk_Time_GameMs();
  xk_Time_SetClockOverride(true, 12.5f);
  EXPECT_EQ(xk_Time_ClockMs(), 12500);
  EXPECT_FLOAT_EQ(xk_Time_ClockSeconds(), 12.5f);
  // The engine timer still moves, but the override makes the update skip the smoothing and leave
  // the game time alone.
  Frame(16);
  EXPECT_EQ(xk_Time_FrameMs(), 0);
  EXPECT_EQ(xk_Time_RawFrameMs(), 0);
  EXPECT_EQ(xk_Time_GameMs(), game);
}

TEST_F(FrameClockTest, ReplayPlaybackReadsTheRecordedClock) {
  ReplayClock replay;
  replay.playingBack = true;
  replay.values[0] = 2.5f;
  replay.values[3] = 0.016f;
  xk_Time_SetReplayClock(&replay);
  Frame(16);
  EXPECT_EQ(xk_Time_GameMs(), 2500);
  EXPECT_EQ(xk_Time_FrameMs(), 16);
  EXPECT_FLOAT_EQ(xk_Time_GameSeconds(), 2.5f);
  // The clock keeps a pointer to this local, so it must be cleared before the test returns.
  xk_Time_SetReplayClock(nullptr);
  EXPECT_EQ(xk_Time_GameMs(), 30);  // live clock untouched by playback
}

TEST_F(FrameClockTest, FixedRateLimiterWaitsOutTheRestOfTheFrame) {
  xk_Time_SetFrameRate(kFrameRateFixed, 50.0f);  // 20 ms frames
  Frame(5);
  int32_t before = xk_Time_ClockMs();
  xk_Time_EndFrame();
  // No earlier deadline exists, so the period counts from the last update: real time 5 ms,
  // deadline 25 ms.
  EXPECT_GE(xk_Time_ClockMs() - xk_Time_RealMs(), 20);
  EXPECT_LE(xk_Time_ClockMs() - before, 21);
}

TEST_F(FrameClockTest, OffsetMovesTheClockStartAndTakesBackGameTime) {
  Frame(16);
  int32_t start = xk_Time_GetClockStart();
  int32_t game = xk_Time_GameMs();
  xk_Time_AddOffset(10);
  EXPECT_EQ(xk_Time_GetClockStart(), start + 10);
  EXPECT_EQ(xk_Time_GameMs(), game - 10);
  EXPECT_EQ(xk_Time_GetGameMsBeforeOffset(), game);
  // A negative offset moves only the clock start; game time is not given back.
  xk_Time_AddOffset(-5);
  EXPECT_EQ(xk_Time_GameMs(), game - 10);
}

TEST_F(FrameClockTest, CountdownMeasuresOnlyBetweenCallsOnTheSameValue) {
  float a = 1.0f;
  EXPECT_FALSE(xk_Time_Countdown(&a));  // first sight: nothing subtracted
  EXPECT_FLOAT_EQ(a, 1.0f);
  clock.AdvanceMs(250);
  EXPECT_FALSE(xk_Time_Countdown(&a));
  EXPECT_FLOAT_EQ(a, 0.75f);
  clock.AdvanceMs(1500);  // a gap over a second counts as 0.1 s
  EXPECT_FALSE(xk_Time_Countdown(&a));
  EXPECT_FLOAT_EQ(a, 0.65f);
  // The countdown recognises a float by its value, not its address, so 0.5 has to differ from the
  // 0.65 left in a.
  float b = 0.5f;  // another value restarts the measurement
  clock.AdvanceMs(300);
  EXPECT_FALSE(xk_Time_Countdown(&b));
  EXPECT_FLOAT_EQ(b, 0.5f);
  clock.AdvanceMs(600);
  // 0.5 - 0.6 falls below zero, which ends the countdown.
  EXPECT_TRUE(xk_Time_Countdown(&b));
}

TEST_F(FrameClockTest, ProfilingAveragesRollOverTheirRing) {
  StatsCounter* draw = xk_Stats_Counter(4);
  ASSERT_TRUE(draw->active);
  EXPECT_STREQ(draw->name, "S DRAW:     ");
  for (int i = 0; i < kStatsSamples; ++i) {
    draw->value = i;
    xk_Time_UpdateAverages();
  }
  // The samples 0 to 31 add up to 496, and 496 / 32 = 15.5.
  EXPECT_FLOAT_EQ(draw->average, 15.5f);
  EXPECT_EQ(draw->value, 0);
}

TEST(Calendar, LocalTimeUsesATwelveHourClock) {
  int hour = 0;
  int minutes = 0;
  int seconds = 0;
  bool afternoon = false;
  ASSERT_TRUE(xk_Time_GetLocalTime(&hour, &afternoon, &minutes, &seconds));
  EXPECT_GE(hour, 1);
  EXPECT_LE(hour, 12);
  int day = 0;
  // Starts out of range, so an output left unwritten would fail the check.
  int month = -1;
  int year = 0;
  ASSERT_TRUE(xk_Time_GetUtcDate(&day, &month, &year));
  EXPECT_GE(month, 0);
  EXPECT_LE(month, 11);
  EXPECT_GE(year, 2024);
}

} // namespace
} // namespace XK
