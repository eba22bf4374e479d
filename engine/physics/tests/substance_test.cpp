/*
 * Checks keyword lookup, the table of substances and the rules that combine two of them in a
 * contact. The table is global, so the fixture seeds it before each of its tests and frees the
 * slots afterwards, which lets tests remove, add and fill rows freely. A source row is registered
 * to get a slot number; the pair functions take either slot numbers or the records behind them.
 */
#include "engine/physics/substance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SurfaceType, KeywordsMatchExactlyAndEverythingElseIsDefault)
{
    struct Case {
        const char* text;
        int32_t type;
    };
    // Wrong case, a trailing space, another spelling, a prefix, an empty text and null give 0.
    // That is also the number of DEFAULT, so the result alone does not tell a match from a miss.
    const Case cases[] = {
        {"DEFAULT", 0},     {"SOFT_WOOD", 1}, {"ROCK", 35},    {"FIBER_GLASS", 28},
        {"ICE", 40},        {"WATER", 17},    {"rock", 0},     {"ROCK ", 0},
        {"FIBRE_GLASS", 0}, {"", 0},          {"ROC", 0},      {nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(xk_SurfaceType_FromName(c.text), c.type);
    }
    // Every keyword maps back to its own number.
    for (int32_t n = 0; n < XK::SUBSTANCE_BUILTIN_COUNT; ++n)
        EXPECT_EQ(xk_SurfaceType_FromName(xk_SurfaceType_Name(n)), n);
    EXPECT_EQ(xk_SurfaceType_Name(41), nullptr);
}

class Substances : public ::testing::Test {
protected:
    void SetUp() override { xk_Substance_SeedDefaults(); }
    void TearDown() override
    {
        // Covers seeded, registered and empty slots alike, since a test may leave any mix of them.
        for (int32_t slot = 0; slot < XK::SUBSTANCE_SLOTS; ++slot)
            xk_Substance_Free(slot);
    }
    static constexpr int32_t DEFAULT = 0, FLESH = 6, RUBBER = 7, GLASS = 12, STONE = 16,
                             WATER = 17, FIBER_GLASS = 28, SAND = 34, ROCK = 35, ICE = 40;
};

TEST_F(Substances, SeedingFillsTheBuiltInRowsAndLeavesTheRestFree)
{
    for (int32_t slot = 0; slot < XK::SUBSTANCE_BUILTIN_COUNT; ++slot)
        EXPECT_NE(xk_Substance_Record(slot), nullptr) << slot;
    for (int32_t slot = XK::SUBSTANCE_BUILTIN_COUNT; slot < XK::SUBSTANCE_SLOTS; ++slot)
        EXPECT_EQ(xk_Substance_Record(slot), nullptr) << slot;

    const xkSubstance* rock = xk_Substance_Record(ROCK);
    EXPECT_FLOAT_EQ(rock->density, 3750.0f);
    EXPECT_FLOAT_EQ(rock->slipFriction, 0.89f);
    EXPECT_FLOAT_EQ(rock->bumpSize, 0.2f);
    EXPECT_EQ(rock->number, 31);
    EXPECT_EQ(xk_Substance_Record(WATER)->faceMask, 3);
    EXPECT_EQ(xk_Substance_Record(FIBER_GLASS)->number, 15);

    xkSubstanceSource row{};
    ASSERT_TRUE(xk_Substance_Get(ICE, &row));
    EXPECT_FLOAT_EQ(row.valueB, 1.0f);
    EXPECT_EQ(row.name, nullptr);
    // Slot 50 is free: the call fails and also clears the row, which was last filled from ICE.
    EXPECT_FALSE(xk_Substance_Get(50, &row));
    EXPECT_EQ(row.density, 0.0f);
}

TEST_F(Substances, RegistrationTakesTheLowestFreeSlotAndAFullTableAnswersZero)
{
    xkSubstanceSource row{};
    row.density = 42.0f;
    // The built-in rows take slots 0 to 40, so the first registration gets 41. Once slot 3 is
    // freed it is chosen before 42.
    EXPECT_EQ(xk_Substance_Register(&row), 41);
    xk_Substance_Free(3);
    EXPECT_EQ(xk_Substance_Register(&row), 3);
    EXPECT_FLOAT_EQ(xk_Substance_Record(3)->density, 42.0f);
    for (int32_t slot = 42; slot < XK::SUBSTANCE_SLOTS; ++slot)
        ASSERT_EQ(xk_Substance_Register(&row), slot);
    // 0 is also the slot of DEFAULT, so a caller with a full table ends up on the default
    // substance. Its density of 1000, not 42, shows that the row was not overwritten.
    EXPECT_EQ(xk_Substance_Register(&row), 0);
    EXPECT_FLOAT_EQ(xk_Substance_Record(0)->density, 1000.0f); // DEFAULT untouched
}

TEST_F(Substances, PairRulesCombineTheTwoSides)
{
    auto bounce = [](int32_t a, int32_t b) {
        return xk_Substance_PairBounce(xk_Substance_Record(a), xk_Substance_Record(b));
    };
    EXPECT_FLOAT_EQ(bounce(FLESH, GLASS), 0.0f);
    EXPECT_FLOAT_EQ(bounce(GLASS, STONE), 0.89f);
    EXPECT_FLOAT_EQ(bounce(RUBBER, ICE), 0.5f);
    EXPECT_FLOAT_EQ(xk_Substance_PairFriction(ROCK, ICE), 0.0f);
    EXPECT_FLOAT_EQ(xk_Substance_PairFriction(STONE, STONE), 0.5f);
    // Slip is the geometric mean of both sides, here about 0.772.
    EXPECT_FLOAT_EQ(xk_Substance_PairSlip(ROCK, STONE), std::sqrt(0.89f * 0.67f));

    // A bounce above 1 needs the flag on one side.
    xkSubstance springy{};
    // Both sides have a bounce of 1.6. Without a flag the pair is capped at 1; a flag on one side
    // lifts the cap.
    springy.bounce = 1.6f;
    xkSubstance plain = springy;
    EXPECT_FLOAT_EQ(xk_Substance_PairBounce(&springy, &plain), 1.0f);
    springy.bounceAboveOne = 1;
    EXPECT_FLOAT_EQ(xk_Substance_PairBounce(&springy, &plain), 1.6f);

    struct Surface {
        int32_t a, b;
        float size, spacing, third;
    };
    // The second and third rows swap the sides and expect the same values.
    const Surface surfaces[] = {
        {STONE, SAND, 0.05f, 0.525f, 75.0f},
        {STONE, DEFAULT, 0.02f, 0.05f, 100.0f},
        {DEFAULT, STONE, 0.02f, 0.05f, 100.0f},
        {DEFAULT, GLASS, 0.0f, 0.0f, 0.0f},
    };
    for (const Surface& s : surfaces) {
        SCOPED_TRACE(testing::Message() << s.a << " " << s.b);
        // Starting from -1 proves that the zeros expected in the last row were really written.
        float size = -1, spacing = -1, third = -1;
        xk_Substance_PairSurface(s.a, s.b, &size, &spacing, &third);
        EXPECT_FLOAT_EQ(size, s.size);
        EXPECT_FLOAT_EQ(spacing, s.spacing);
        EXPECT_FLOAT_EQ(third, s.third);
    }
}

// Empty because the test compares its address and does not need a call.
void Impact(xkContactSummary*) {}

TEST_F(Substances, CallbacksComeFromEachSideInOrder)
{
    xkSubstanceSource row = xk_Substance_Copy(xk_Substance_Record(DEFAULT));
    row.impactCallback = Impact;
    const int32_t noisy = xk_Substance_Register(&row);
    // Both start non-null, so a null afterwards must have been stored by the call.
    xkSubstanceCallback first = Impact, second = Impact;
    xk_Substance_PairCallbacks(ROCK, noisy, &first, &second);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, Impact);
    xk_Substance_PairCallbacks(noisy, ROCK, &first, &second);
    EXPECT_EQ(first, Impact);
    EXPECT_EQ(second, nullptr);
}

TEST_F(Substances, TyreRecordIsMadeOnceWithNeutralValuesAndPairRemovalWithoutRecordFails)
{
    xkTyreSurface* tyre = xk_Substance_TyreSurface(SAND);
    ASSERT_NE(tyre, nullptr);
    EXPECT_FLOAT_EQ(tyre->frictionMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(tyre->bumpinessWavelength, 1.0f);
    EXPECT_FLOAT_EQ(tyre->slip, 0.0f);
    // The record is made on the first request. A later request must return the same pointer, or
    // values set through the first one would be lost.
    EXPECT_EQ(xk_Substance_TyreSurface(SAND), tyre);
    EXPECT_EQ(xk_Substance_TyreSurface(60), nullptr);
    EXPECT_EQ(xk_Substance_Zone(SAND), nullptr);

    EXPECT_EQ(xk_Substance_RemovePair(ROCK, ICE), XK::ERR_SUBSTANCE_NO_PAIR);
}

} // namespace
