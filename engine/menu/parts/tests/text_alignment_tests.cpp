/*
 * Checks the function that turns an alignment number and a box size into an anchor point and a set
 * of text flags. Every alignment is asked for twice, plain and scrolling: scrolling may change the
 * flags but must leave the anchor where it was.
 */
#include "engine/menu/parts/text_alignment.h"

#include <gtest/gtest.h>

namespace XK::Test {

namespace {

TEST(TextAlignment, EachAlignmentHasItsAnchorAndFlags)
{
    struct Row {
        int alignment;
        float x, y;
        std::uint32_t flags, scrolling;
    };
    // A box of 101 x 51: the anchors round half up, then truncate.
    const Row rows[] = {
        {0, 0, 0, 0x209, 0x209},    {1, 101, 0, 0x20A, 0x20A},  {2, 0, 51, 0x411, 0x209},
        {3, 101, 51, 0x412, 0x20A}, {4, 51, 26, 0x24, 0x20C},   {5, 0, 26, 0x21, 0x209},
        {6, 101, 26, 0x22, 0x20A},  {7, 51, 0, 0x28C, 0x28C},   {8, 51, 51, 0x414, 0x20C},
        {9, 0, 0, 0x209, 0x209},    {-1, 0, 0, 0x209, 0x209},
    };
    for (const Row& row : rows) {
        const LubeTextAnchor plain = xk_LubeText_Anchor(row.alignment, 101.0f, 51.0f, false);
        const LubeTextAnchor scrolled = xk_LubeText_Anchor(row.alignment, 101.0f, 51.0f, true);
        EXPECT_EQ(plain.x, row.x) << "alignment " << row.alignment;
        EXPECT_EQ(plain.y, row.y) << "alignment " << row.alignment;
        EXPECT_EQ(plain.flags, row.flags) << "alignment " << row.alignment;
        EXPECT_EQ(scrolled.x, row.x) << "scrolling keeps the anchor, alignment " << row.alignment;
        EXPECT_EQ(scrolled.y, row.y) << "scrolling keeps the anchor, alignment " << row.alignment;
        EXPECT_EQ(scrolled.flags, row.scrolling) << "alignment " << row.alignment;
    }
}

TEST(TextAlignment, AnchorsTruncateTowardZero)
{
    EXPECT_EQ(xk_LubeText_Anchor(kTextCentre, 99.8f, 10.2f, false).x, 50.0f) << "trunc(49.9 + 0.5)";
    EXPECT_EQ(xk_LubeText_Anchor(kTextCentre, 99.8f, 10.2f, false).y, 5.0f) << "trunc(5.1 + 0.5)";
    // Only a negative value tells truncation from rounding down: -3 + 0.5 = -2.5 becomes -2, where
    // floor would give -3.
    EXPECT_EQ(xk_LubeText_Anchor(kTextBottomLeft, 10.0f, -3.0f, false).y, -2.0f) << "a box turned over: trunc(-2.5)";
}

}  // namespace

}  // namespace XK::Test
