/*
 * Checks packed-colour conversion, the blend of two colours and the percentage gradient against
 * worked results. The colours live on the stack, so the tests may raise a reference count but must
 * not release the last reference, which would delete the object.
 */
#include "engine/foundation/core/colour.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Colour, PackedToFloat)
{
    XK::FloatColour colour(0.5f, 0.5f, 0.5f, 0.5f);
    // Raises the count to 1 so that the check below can tell a conversion that writes only the
    // channels from one that resets the whole object.
    colour.AddRef();
    xk_Colour_FromARGB(0x80FF0000u, &colour);
    EXPECT_FLOAT_EQ(colour.red, 1.0f);
    EXPECT_FLOAT_EQ(colour.green, 0.0f);
    EXPECT_FLOAT_EQ(colour.blue, 0.0f);
    EXPECT_FLOAT_EQ(colour.alpha, 128.0f / 255.0f);
    EXPECT_EQ(colour.Count(), 1);  // untouched
    // The packed form holds alpha in its top byte, then red, green and blue, while GetValues puts
    // alpha last: 0x11 comes out at index 3 and 0x22 at index 0.
    const XK::FloatColour packed(0x11223344u);
    EXPECT_FLOAT_EQ(packed.GetValues()[0], 0x22 / 255.0f);
    EXPECT_FLOAT_EQ(packed.GetValues()[2], 0x44 / 255.0f);
    EXPECT_FLOAT_EQ(packed.GetValues()[3], 0x11 / 255.0f);
    XK::FloatColour copy;
    EXPECT_EQ(&copy.Assign(colour), &copy);
    EXPECT_FLOAT_EQ(copy.alpha, colour.alpha);
    // The source has count 1, yet the copy stays at 0: references belong to an object, not to its
    // value.
    EXPECT_EQ(copy.Count(), 0);
}

TEST(Colour, LerpWeightsTheFirstColour)
{
    const XK::FloatColour a(1, 0, 0.5f, 1), b(0, 1, 0.5f, 0);
    XK::FloatColour out;
    xk_Colour_Lerp(&a, &b, 1.0f, &out);
    EXPECT_FLOAT_EQ(out.red, 1.0f);
    // The weight belongs to the first colour: green is 0 * 0.25 + 1 * 0.75 = 0.75.
    xk_Colour_Lerp(&a, &b, 0.25f, &out);
    EXPECT_FLOAT_EQ(out.red, 0.25f);
    EXPECT_FLOAT_EQ(out.green, 0.75f);
    EXPECT_FLOAT_EQ(out.blue, 0.5f);
    // Green becomes 0 * 2 + 1 * (1 - 2) = -1.
    xk_Colour_Lerp(&a, &b, 2.0f, &out);  // no clamping
    EXPECT_FLOAT_EQ(out.green, -1.0f);
}

// The table starts with its key count, followed by the packed keys at equal steps of 100 / count
// per cent. At 50 per cent the position is 2.5, so each channel is half of 0xFF, 127.5, cut to
// 0x7F.
TEST(Colour, GradientBetweenSurroundingKeys)
{
    // Five keys at 0, 20, 40, 60 and 80 per cent.
    const std::vector<int32_t> table = {5,
                                        int32_t(0xFF000000u),
                                        int32_t(0xFF000000u),
                                        int32_t(0x00000000u),
                                        int32_t(0xFFFFFFFFu),
                                        int32_t(0x80402010u)};
    struct Case {
        float percent;
        uint32_t expected;
    };
    const Case cases[] = {
        {50.0f, 0x7F7F7F7Fu},  // halfway between keys 2 and 3
        {40.0f, 0x00000000u},  // on key 2
        {90.0f, 0x80402010u},  // on key 4 alone: the upper key is clamped to the last
        {0.0f, 0xFF000000u},
        {100.0f, 0x80402010u},  // out of range: clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        EXPECT_EQ(xk_Colour_Gradient(table.data(), c.percent), c.expected);
    }
    // A count of 0 has no keys behind it, so the lookup must answer 0 without reading further.
    const int32_t empty[] = {0};
    EXPECT_EQ(xk_Colour_Gradient(empty, 10.0f), 0u);
}

} // namespace
