/*
 * Checks a manager that moves floats over time. A caller hands it the address of a float with a
 * duration in milliseconds and a curve kind; SetOrTransition takes an end value and
 * StartTransition a relative move. AdvanceAll then writes the running values for the time passed,
 * and the address identifies the run when it is stopped or replaced. The float therefore has to
 * outlive its run.
 */
#include "engine/menu/transition_manager.h"

#include "engine/script/lua_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace XK::Test {

namespace {

struct CurveCase {
    std::int32_t kind;
    float samples[5];  // at 0, 250, 500, 750 and 1000 ms of a 0 -> 100 run of 1000 ms
};

const CurveCase kCurveCases[] = {
    {kTransitionLinear, {0.0f, 25.0f, 50.0f, 75.0f, 100.0f}},
    {kTransitionEaseIn, {0.0f, 66.14378f, 86.60254f, 96.82458f, 100.0f}},
    {kTransitionEaseOut, {0.0f, 3.17542f, 13.39746f, 33.85622f, 100.0f}},
    {kTransitionEaseOutIn, {0.0f, 6.69873f, 50.0f, 93.30127f, 100.0f}},
    {kTransitionEaseInOut, {0.0f, 43.30127f, 50.0f, 56.69873f, 100.0f}},
    {kTransitionBounce, {0.0f, 11.33805f, 43.22764f, 89.69315f, 100.0f}},
    {kTransitionAudioEnvelope, {0.0f, 100.0f, 100.0f, 62.5f, 0.0f}},
    {kTransitionEaseArc, {0.0f, 86.60254f, 100.0f, 86.60254f, 0.0f}},
    {kTransitionEaseLob, {0.0f, 86.60254f, 100.0f, 73.20508f, -100.0f}},
};

TEST(TransitionCurves, SampledQuarterByQuarterMatchTheCurves)
{
    for (const CurveCase& c : kCurveCases) {
        SCOPED_TRACE(c.kind);
        CTransitionManager manager;
        float value = 0.0f;
        // False means a run was started; true is returned when the value was written at once.
        EXPECT_FALSE(manager.SetOrTransition(1000, &value, 100.0f, c.kind));
        manager.AdvanceAll(0);
        EXPECT_NEAR(value, c.samples[0], 1e-4);
        for (int quarter = 1; quarter <= 4; ++quarter) {
            // The result tells whether anything ran during this step, so the fourth quarter, which
            // ends the run, still gives true and only the step after it gives false.
            EXPECT_TRUE(manager.AdvanceAll(250));
            EXPECT_NEAR(value, c.samples[quarter], 1e-4) << "quarter " << quarter;
        }
        EXPECT_FALSE(manager.StopTransition(&value)) << "the run ended";
        EXPECT_FALSE(manager.AdvanceAll(250));
        EXPECT_NEAR(value, c.samples[4], 1e-4);
    }
}

// The bounce overshoots its target by about a fifth before settling on 100, so a value driven by
// it leaves the range between start and end.
TEST(TransitionCurves, BouncePeaksNearNineTenths)
{
    CTransitionManager manager;
    float value = 0.0f;
    manager.SetOrTransition(1000, &value, 100.0f, kTransitionBounce);
    manager.AdvanceAll(900);
    EXPECT_NEAR(value, 121.01383f, 1e-3);
}

// A run shorter than one frame ends on its first step at its end value; a run of one
// millisecond has no whole half, which must not turn the half-run curves into not-a-number.
TEST(TransitionCurves, RunsShorterThanAFrameEndAtTheirEndValue)
{
    // The run goes from 10 towards 30, a distance of 20. The envelope and the arc end back at 10,
    // the lob at 10 - 20 = -10, and the unknown kind 42 ends at the target.
    const struct {
        std::int32_t kind;
        float end;
    } cases[] = {
        {kTransitionLinear, 30.0f},     {kTransitionEaseIn, 30.0f},      {kTransitionEaseOut, 30.0f},
        {kTransitionEaseOutIn, 30.0f},  {kTransitionEaseInOut, 30.0f},   {kTransitionBounce, 30.0f},
        {kTransitionAudioEnvelope, 10.0f}, {kTransitionEaseArc, 10.0f},  {kTransitionEaseLob, -10.0f},
        {42, 30.0f},
    };
    for (const std::int32_t duration : {1, 10}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << "kind " << c.kind << ", " << duration << " ms");
            CTransitionManager manager;
            float value = 10.0f;
            manager.SetOrTransition(duration, &value, 30.0f, c.kind);
            manager.AdvanceAll(16);
            // The comparison is exact: the last step must leave the end value itself, without
            // rounding from the curve.
            EXPECT_EQ(value, c.end);
            EXPECT_FALSE(manager.StopTransition(&value));
        }
    }
}

TEST(TransitionCurves, OneMillisecondHalfRunCurvesStayFiniteBeforeTheyStep)
{
    for (const std::int32_t kind : {kTransitionEaseOutIn, kTransitionEaseInOut, kTransitionEaseArc, kTransitionEaseLob}) {
        SCOPED_TRACE(kind);
        CTransitionManager manager;
        float value = 10.0f;
        manager.SetOrTransition(1, &value, 30.0f, kind);
        // A step of 0 ms evaluates the curve at its start instead of ending the run. With a half
        // of 1 / 2 = 0 whole milliseconds, that is where 0 / 0 would arise.
        manager.AdvanceAll(0);
        EXPECT_TRUE(std::isfinite(value));
        EXPECT_NEAR(value, 10.0f, 1e-4);
    }
}

TEST(TransitionManager, SetWritesAtOnceWithoutTimeOrWithKindNoneOrVelocity)
{
    // A velocity has no end to run towards, so setting a target with that kind writes it directly
    // and leaves no record, whatever the duration.
    const struct {
        std::int32_t duration;
        std::int32_t kind;
    } cases[] = {{0, kTransitionLinear}, {500, kTransitionNone}, {500, kTransitionVelocity}};
    for (const auto& c : cases) {
        CTransitionManager manager;
        float value = 1.0f;
        EXPECT_TRUE(manager.SetOrTransition(c.duration, &value, 7.0f, c.kind));
        EXPECT_EQ(value, 7.0f);
        EXPECT_FALSE(manager.StopTransition(&value));
    }
}

TEST(TransitionManager, SettingOrStoppingMidRunCancelsTheRun)
{
    CTransitionManager manager;
    float stopped = 0.0f;
    float set = 0.0f;
    manager.SetOrTransition(1000, &stopped, 100.0f, kTransitionLinear);
    manager.SetOrTransition(1000, &set, 100.0f, kTransitionLinear);
    manager.AdvanceAll(500);

    // Stopping leaves the float where the run had brought it, here 50 after half the time.
    EXPECT_TRUE(manager.StopTransition(&stopped));
    // An immediate set must also drop the run, or the next step would overwrite -3 with the old
    // curve's value.
    EXPECT_TRUE(manager.SetOrTransition(0, &set, -3.0f, kTransitionNone));
    manager.AdvanceAll(500);
    EXPECT_EQ(stopped, 50.0f);
    EXPECT_EQ(set, -3.0f);
}

TEST(TransitionManager, RelativeMoves)
{
    CTransitionManager manager;
    float value = 5.0f;
    manager.StartTransition(&value, 1000, 0.0f, kTransitionLinear);
    EXPECT_FALSE(manager.StopTransition(&value)) << "a move of 0 creates no record";

    // The move is added to the current value at once, 5 + 3 = 8, but its record lasts until the
    // next frame. The first step therefore reports true without adding the 3 again.
    manager.StartTransition(&value, 0, 3.0f, kTransitionEaseIn);
    EXPECT_EQ(value, 8.0f) << "a move without time applies at once";
    EXPECT_TRUE(manager.AdvanceAll(16));
    EXPECT_EQ(value, 8.0f);
    EXPECT_FALSE(manager.AdvanceAll(16)) << "and leaves no running transition after the next frame";

    manager.StartTransition(&value, 100, 2.0f, kTransitionLinear);
    // The later move replaces the earlier one instead of adding to it: the float ends at 8 + 4 =
    // 12, not 14.
    manager.StartTransition(&value, 100, 4.0f, kTransitionLinear);
    manager.AdvanceAll(100);
    EXPECT_EQ(value, 12.0f) << "a second start reuses the float's record";
}

TEST(TransitionManager, VelocityRunsUntilStopped)
{
    CTransitionManager manager;
    float value = 0.0f;
    // The amount is a speed per millisecond and the duration of 0 does not end the run: 10 frames
    // * 100 ms * 0.5 = 500.
    manager.StartTransition(&value, 0, 0.5f, kTransitionVelocity);
    for (int frame = 0; frame < 10; ++frame)
        manager.AdvanceAll(100);
    EXPECT_FLOAT_EQ(value, 500.0f);
    EXPECT_TRUE(manager.StopTransition(&value));
}

TEST(TransitionManager, ReadsTheSettersOptionalArguments)
{
    CLua host;
    IStack& stack = host.GetStack();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Seconds become whole milliseconds held in 32 bits: 1.5 gives 1500, 0.0004 drops to 0,
    // negative times and not-a-number give 0, and 1e30 stops at the largest value. pushedKind
    // matters only when count is 2.
    const struct {
        int count;
        float seconds;
        std::int32_t pushedKind;
        std::int32_t kind;
        std::int32_t duration;
    } cases[] = {
        {0, 0.0f, 0, -1, -1},                        // nothing given: nothing written
        {1, 1.5f, 0, kTransitionLinear, 1500},       // a time alone is linear
        {2, 0.25f, kTransitionEaseIn, kTransitionEaseIn, 250},
        {2, 0.0004f, kTransitionEaseIn, kTransitionEaseIn, 0},  // under a millisecond: immediate
        {1, -2.0f, 0, kTransitionLinear, 0},
        {1, 1e30f, 0, kTransitionLinear, 2147483647},
        {1, nan, 0, kTransitionLinear, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        stack.Clear();
        if (c.count >= 1)
            stack.PushScalar(c.seconds);
        if (c.count >= 2)
            stack.PushS32(c.pushedKind);
        // Starting from -1 shows whether the call wrote anything, since no expected result from
        // given arguments is -1.
        std::int32_t kind = -1;
        std::int32_t duration = -1;
        CTransitionManager::ReadTransitionArgs(stack, kind, duration);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(duration, c.duration);
        // The call consumes the arguments it reads, leaving the stack empty.
        EXPECT_EQ(stack.Size(), 0);
    }
}

}  // namespace

}  // namespace XK::Test
