// A scrolling text part drawn on the headless OpenGL device, checked by pixel probes; the frame
// is written as a PNG file to look at.
#include "engine/menu/parts/tests/text_fixture.h"
#include "engine/menu/parts/text_part.h"
#include "engine/render/draw2d/tests/gl_shot.h"
#include "engine/render/text/font.h"

#include <climits>

namespace XK::Test {

namespace {

class GlTextPart : public GlShotTest {
protected:
    void SetUp() override
    {
        GlShotTest::SetUp();
        if (IsSkipped())
            return;
        xk_Font_InitialiseSystem();
        xk_Lube_FontRegistryAddRef();
        xk_Lube_AddFont("small", "BITMAP8", 1.0f, 1.0f);
        ASSERT_TRUE(xk_Lube_FindFont("small"));
    }
    void TearDown() override
    {
        xk_Lube_FontRegistryRelease();
        GlShotTest::TearDown();
    }

    MenuFontFolder fonts;
};

// The right-most lit column within rows [y0, y1), or INT_MIN when the band is dark.
int RightEdge(const Shot& shot, int y0, int y1, std::uint32_t background)
{
    int edge = INT_MIN;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < int(shot.width); ++x)
            if (shot.At(x, y) != background)
                edge = std::max(edge, x);
    return edge;
}

TEST_F(GlTextPart, AScrollingWindowShowsItsLinesFromTheTopLine)
{
    CLubeMIPText part;
    LubeTextBlock& text = part.Text();
    // Line k holds k words of two characters: 16, 40, 64, 88 and 112 pixels wide.
    text.SetText("L1\nL2 L2\nL3 L3 L3\nL4 L4 L4 L4\nL5 L5 L5 L5 L5");
    part.SetSize(200.0f, 100.0f);
    part.SetColour(255.0f, 200.0f, 0.0f);
    part.PackColour();
    text.m_scroll = true;
    text.m_linesShown = 3;
    text.m_topLine = 1;
    constexpr std::uint32_t kBackground = 0xFF202040;
    const xkM23 world{1.0f, 0.0f, 0.0f, 1.0f, 20.0f, 20.0f};
    const Shot shot = Draw(kBackground, [&] { part.Render(world, 255); }, "gl_menu_text_scrolled.png");

    // Lines are 16 pixels apart from the top of the box; the window holds lines 2 to 4.
    EXPECT_EQ(RightEdge(shot, 0, 20, kBackground), INT_MIN) << "line 1 is above the window";
    EXPECT_NEAR(RightEdge(shot, 20, 36, kBackground), 20 + 40, 8) << "line 2";
    EXPECT_NEAR(RightEdge(shot, 36, 52, kBackground), 20 + 64, 8) << "line 3";
    EXPECT_NEAR(RightEdge(shot, 52, 68, kBackground), 20 + 88, 8) << "line 4";
    EXPECT_EQ(RightEdge(shot, 68, int(shot.height), kBackground), INT_MIN) << "line 5 is below the window";

    int lit = 0;
    for (int y = 20; y < 68; ++y)
        for (int x = 20; x < 120; ++x)
            if (shot.At(x, y) == 0xFFFFC800)
                ++lit;
    EXPECT_GT(lit, 100) << "the glyphs take the part's colour";
}

}  // namespace

}  // namespace XK::Test
