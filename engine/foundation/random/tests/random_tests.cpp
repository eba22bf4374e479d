/*
 * Checks the generator against exact values and its derived draws against their ranges. The
 * fixture makes a zeroed state of its own current before each test and pushes the former one back
 * afterwards, so the tests neither see nor disturb each other's sequence. Seeds are fixed, which
 * makes even the statistical checks give the same result on every run. Edge cases are reached by
 * choosing the seed that leads to a wanted draw.
 */
#include "engine/foundation/random/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every test draws from a private state and restores the one it found.
class Random : public ::testing::Test {
protected:
    void SetUp() override { previous_ = xk_Random_PushState(&state_); }
    void TearDown() override { xk_Random_PushState(previous_); }
    void Seed(uint32_t seed) { xk_Random_SetSeed(seed); }
    // Sets the current seed so that the next draw is r.
    void NextDrawIs(int r)
    {
        // Tries seeds upwards from 0 with the generator's own step. The multiplier is odd, so each
        // draw from 0 to 32767 has seeds that lead to it; for an r outside that range the loop
        // would not end.
        for (uint32_t s = 0;; ++s)
            if (int(((s * 214013u + 2531011u) >> 16) & 0x7FFF) == r) {
                // Written directly, so the start and previous seeds stay as they were and a seed
                // of 0 is not turned into 1.
                state_.currentSeed = s;
                return;
            }
    }
    XK::RandomState state_{};
    XK::RandomState* previous_ = nullptr;
};

TEST_F(Random, FirstDrawsFromKnownSeeds)
{
    // Bypasses Seed, which would change 0 to 1. The step then leaves just the increment, 2531011,
    // and its upper bits give 38.
    state_.currentSeed = 0;
    EXPECT_EQ(xk_Random_Next(), 38);
    EXPECT_EQ(xk_Random_GetSeed(), 2531011u);
    Seed(1);
    EXPECT_EQ(xk_Random_Next(), 41);
    EXPECT_EQ(xk_Random_GetSeed(), 2745024u);
    // The sequence that follows seed 1.
    const int expected[] = {18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962};
    for (int value : expected)
        EXPECT_EQ(xk_Random_NextB(), value);
}

TEST_F(Random, SeedingRestoringAndRestarting)
{
    Seed(0);
    EXPECT_EQ(xk_Random_GetSeed(), 1u);
    Seed(1234);
    const int first = xk_Random_Next();
    const uint32_t afterOne = xk_Random_GetSeed();
    Seed(99);
    // Returns the seed it replaces, 99, and goes back to the position after one draw from 1234,
    // not to 1234 itself.
    EXPECT_EQ(xk_Random_RestoreSeed(), 99u);
    EXPECT_EQ(xk_Random_GetSeed(), afterOne);
    // The start seed is still 99, because restoring changes only the current seed.
    xk_Random_Restart(&state_);
    EXPECT_EQ(xk_Random_GetSeed(), 99u);
    Seed(1234);
    EXPECT_EQ(xk_Random_Next(), first);
}

TEST_F(Random, PushingStatesKeepsSequencesApart)
{
    Seed(7);
    XK::RandomState other{};
    XK::RandomState* mine = xk_Random_PushState(&other);
    EXPECT_EQ(mine, &state_);
    EXPECT_EQ(other.link, &state_);
    xk_Random_SetSeed(500);
    (void)xk_Random_Next();
    // Returns the state that was current until now. The seeding and the draw in between touched
    // only `other`, so this state still holds 7.
    EXPECT_EQ(xk_Random_PushState(mine), &other);
    EXPECT_EQ(xk_Random_GetSeed(), 7u);
    EXPECT_EQ(xk_Random_GetState(), &state_);

    XK::RandomState* created = xk_Random_CreateState();
    ASSERT_NE(created, nullptr);
    EXPECT_NE(created->currentSeed, 0u);
    // A new state is cleared and then seeded once without a draw, so both fields hold the same
    // seed.
    EXPECT_EQ(created->startSeed, created->currentSeed);
    xk_Random_DestroyState(created);
}

TEST_F(Random, IntegerRanges)
{
    Seed(3);
    const uint32_t before = xk_Random_GetSeed();
    EXPECT_EQ(xk_Random_Int(5, 5), 5);
    EXPECT_EQ(xk_Random_GetSeed(), before);  // no draw
    // Eleven entries let values 1 to 10 serve as indexes; entry 0 stays unused.
    std::vector<int> seen(11, 0);
    for (int i = 0; i < 2000; ++i) {
        const int a = xk_Random_Int(1, 10), b = xk_Random_Int(10, 1);
        ASSERT_TRUE(a >= 1 && a <= 10 && b >= 1 && b <= 10);
        ++seen[a];
    }
    for (int v = 1; v <= 10; ++v)
        EXPECT_GT(seen[v], 0) << v;
    Seed(1);
    // 246 / 32768 truncates to 0.
    EXPECT_EQ(xk_Random_Int(0, 5), (6 * 41) / 32768);
    NextDrawIs(32767);
    // 65536 x 32767 / 32768 is 65534, one short of the upper bound.
    EXPECT_EQ(xk_Random_Int(0, 65535), 65534);  // wider than 32768 values: hi is out of reach
    NextDrawIs(32767);
    // 201 x 32767 / 32768 truncates to 200, and -100 + 200 is the upper bound.
    EXPECT_EQ(xk_Random_Int(-100, 100), 100);
    NextDrawIs(0);
    // The bounds are reversed and span 2^32 values, which covers both the swap and the 64-bit
    // width.
    EXPECT_EQ(xk_Random_Int(INT32_MAX, INT32_MIN), INT32_MIN);
}

TEST_F(Random, FloatsAndChances)
{
    Seed(11);
    EXPECT_EQ(xk_Random_Float(2.5f, 2.5f), 2.5f);
    for (int i = 0; i < 1000; ++i) {
        const float f = xk_Random_Float(3.0f, -1.0f);
        ASSERT_TRUE(f >= -1.0f && f < 3.0f);
        const float u = xk_Random_Unit();
        ASSERT_TRUE(u >= 0.0f && u <= 1.0f);
        ASSERT_GT(xk_Random_NonZeroUnit(), 0.0f);
        ASSERT_NE(xk_Random_NonZeroFloat(-1.0f, 1.0f), 0.0f);
        const float s = xk_Random_Symmetric(2.0f);
        ASSERT_TRUE(s >= -2.0f && s < 2.0f);
        ASSERT_FALSE(xk_Random_Percent(0));
        ASSERT_FALSE(xk_Random_Chance(0.0f));
    }
    EXPECT_EQ(xk_Random_NonZeroFloat(0.0f, 0.0f), 0.0f);
    int heads = 0;
    for (int i = 0; i < 4000; ++i)
        heads += xk_Random_CoinFlip();
    // The spread for 4000 fair flips is about 32, so 200 leaves a wide margin.
    EXPECT_NEAR(heads, 2000, 200);
}

TEST_F(Random, TopDrawEdges)
{
    NextDrawIs(32767);
    EXPECT_EQ(xk_Random_Unit(), 1.0f);
    NextDrawIs(32767);
    // The comparison is strict and both sides are 3276700, so even 100 percent fails on the top
    // draw; 32766 is the highest draw that passes.
    EXPECT_FALSE(xk_Random_Percent(100));
    NextDrawIs(32766);
    EXPECT_TRUE(xk_Random_Percent(100));
    NextDrawIs(32767);
    // The divisor is 32768 here, not 32767 as in xk_Random_Unit, so the top draw stays below the
    // upper bound.
    EXPECT_LT(xk_Random_Float(0.0f, 1.0f), 1.0f);
}

TEST_F(Random, UnitAndConeVectors)
{
    Seed(5);
    for (int i = 0; i < 200; ++i) {
        XK::xkV3 v;
        xk_Random_UnitVector(&v);
        ASSERT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1.0f, 1e-4f);
    }
    // Lying along z, it makes v.z / length the cosine of the turn, and its length of 3 shows that
    // the length is kept rather than set to 1.
    const XK::xkV3 d{0.0f, 0.0f, 3.0f};
    for (int i = 0; i < 200; ++i) {
        XK::xkV3 v;
        xk_Random_ConeVector(d, &v, 20.0f, 60.0f);
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        ASSERT_NEAR(length, 3.0f, 1e-3f);
        const float degrees = std::acos(v.z / length) * 180.0f / 3.14159265f;
        // Limits of 20 and 60 are halved to 10 and 30 degrees; the 0.01 allows for rounding.
        ASSERT_GE(degrees, 10.0f - 0.01f);
        ASSERT_LT(degrees, 30.0f + 0.01f);
    }
    const uint32_t before = xk_Random_GetSeed();
    XK::xkV3 untouched{7.0f, 8.0f, 9.0f};
    xk_Random_ConeVector(XK::xkV3{0.0f, 0.0f, 0.0f}, &untouched, 0.0f, 90.0f);
    EXPECT_EQ(untouched.x, 7.0f);
    // A zero direction returns before the first draw, so the sequence must not have moved.
    EXPECT_EQ(xk_Random_GetSeed(), before);
}

} // namespace
