/*
 * Checks three kinds of menu animation against known frames, cell corners and image reference
 * counts. The timed test steps one animation by hand and compares the frame shown at each step.
 * The other two make an image record first, let the animation take references to it by name, and
 * read the count after each change. The record's creator holds one reference throughout, so a
 * count of 1 means the animation holds none.
 */
#include "engine/menu/anim/flipbook.h"

#include "engine/images/image.h"

#include <gtest/gtest.h>

namespace XK::Test {

namespace {

TEST(FlipBook, ARunShowsEveryFrameOnceAndStopsOnTheLast)
{
    CMultImageAnimation animation;
    animation.SetImages({nullptr, nullptr, nullptr});
    animation.m_frameTime = 100;
    animation.Restart();
    // One entry per 50 ms step with 100 ms per frame: frame 0 at 0 and 50 ms, frame 1 at 100 and
    // 150, frame 2 from 200. The last two entries, at 300 and 350 ms, fall after the run has ended
    // and still show frame 2.
    const std::uint32_t expected[] = {0, 0, 1, 1, 2, 2, 2, 2};
    for (std::uint32_t frame : expected) {
        EXPECT_EQ(animation.m_currentFrame, frame);
        EXPECT_EQ(animation.m_playing != 0, animation.m_framesLeft > 0);
        animation.Advance(50);
    }
    EXPECT_EQ(animation.m_playing, 0) << "the run ended 300 ms after it started";
    EXPECT_EQ(animation.m_currentFrame, 2u);

    animation.Restart();
    animation.Advance(1000);
    EXPECT_EQ(animation.m_currentFrame, 2u) << "a long frame catches up and stops on the last frame";
    EXPECT_EQ(animation.m_playing, 0);

    animation.m_frameTime = 0;
    animation.Restart();
    animation.Advance(20);
    EXPECT_EQ(animation.m_playing, 0) << "a zero frame time ends instead of spinning";
}

TEST(FlipBook, GridSheetsNumberTheirCellsRowByRowFromTheStartCell)
{
    xkImage* sheet = xk_Image_NewRecord("SHEET");
    sheet->width = 256;
    sheet->height = 128;
    CMultFrameAnimation animation;
    float width = 0, height = 0;
    ASSERT_TRUE(animation.SetGrid("SHEET", 4, 2, 3, 6, &width, &height));
    EXPECT_EQ(width, 64.0f);
    EXPECT_EQ(height, 64.0f);
    EXPECT_EQ(animation.m_frameCount, 6u);
    for (std::uint32_t frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        // Frame 5 is cell 7: column 7 % 4 = 3, row 7 / 4 = 1, so its corners run from (0.75, 0.5)
        // to (1, 1).
        const std::uint32_t cell = frame + 2;  // cells 3 to 8, counted from 1
        const LubeFrameUV& uv = animation.GetFrameUV(frame);
        EXPECT_EQ(uv.corners[0].x, float(cell % 4) / 4.0f);
        EXPECT_EQ(uv.corners[0].y, float(cell / 4) / 2.0f);
        EXPECT_EQ(uv.corners[3].x, float(cell % 4 + 1) / 4.0f);
        EXPECT_EQ(uv.corners[3].y, float(cell / 4 + 1) / 2.0f);
    }
    EXPECT_EQ(sheet->referenceCount, 2);

    ASSERT_TRUE(animation.SetGrid("SHEET", 4, 2, 0, 2, &width, &height));
    EXPECT_EQ(animation.GetFrameUV(1).corners[3].x, 0.0f) << "a start of 0 sets no frame";
    // Zero columns must be refused, and the refusal also empties the frames of the earlier grid.
    EXPECT_FALSE(animation.SetGrid("SHEET", 0, 2, 1, 2, &width, &height));
    EXPECT_EQ(animation.m_frameCount, 0u);
    EXPECT_EQ(sheet->referenceCount, 1) << "a failed set-up releases the sheet";
    xk_Image_Release(sheet);
}

TEST(FlipBook, TrimmedFramesKeepToTheirFrameCount)
{
    xkImage* image = xk_Image_NewRecord("FRAME");
    {
        // The inner scope ends the animation's life while the creator still holds the image, so
        // the count can be read afterwards.
        CFlipBook2Animation animation;
        animation.SetFrameCount(2);
        animation.SetFrameImage(1, "FRAME");
        animation.SetFrameImage(2, "FRAME");
        animation.SetFrameImage(1, "frame");
        EXPECT_EQ(image->referenceCount, 2) << "replacing a frame's image releases the old one";
        // Frames 5 and 9 lie beyond the two frames set above, so these calls must be harmless.
        animation.SetFrameUV(5, 0, 0, 1, 1);
        animation.SetFramePage(9, 0, 0, 1, 1);
        animation.SetImage("unused");
        EXPECT_EQ(image->referenceCount, 1);
        animation.SetFrameImage(1, "FRAME");
        animation.SetFrameCount(3);
        animation.SetFrameImage(0, "FRAME");
    }
    EXPECT_EQ(image->referenceCount, 1) << "destroying the animation releases its frames";
    xk_Image_Release(image);
}

}  // namespace

}  // namespace XK::Test
