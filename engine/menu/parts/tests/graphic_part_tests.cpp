/*
 * Drives one graphic part through its script methods and checks what reaches the 2D draw list. The
 * tests run Lua on the global g, then read the same part from three sides: the values a script
 * returns, the members of graphic, and the draws that Draw collects. State set by one Run stays on
 * the part for the next, so the order of the calls within a test matters.
 */
#include "engine/menu/parts/tests/drawn_part_fixture.h"

#include "engine/script/lua_stack.h"

#include <cmath>

namespace XK::Test {

namespace {

using GraphicPart = DrawnPartTest;

// Crop fractions apply to the box and to the uv range alike. Cropping 0.25 to 0.75 of 200 pixels
// gives 50 to 150, and of u 0.2 to 0.6 gives 0.2 + 0.25 * 0.4 = 0.3 and 0.2 + 0.75 * 0.4 = 0.5. A
// crop of -1 to 2 is limited to 0 to 1, and a flip exchanges the u ends while the corners stay.
TEST_F(GraphicPart, CropAndUvCutTheQuadAtTheSameFractions)
{
    struct Case {
        const char* setup;
        float left, right, uLeft, uRight;
    };
    // Part 200 x 100, uv across 0.2 to 0.6. Drawn corners sit half a pixel up and left.
    const Case cases[] = {
        {"g:set_crop(0.25, 0, 0.75, 1)", 50, 150, 0.3f, 0.5f},
        {"g:set_crop(-1, 0, 2, 1)", 0, 200, 0.2f, 0.6f},
        {"g:set_crop(0, 0, 1, 1) g:set_flip_x(true)", 0, 200, 0.6f, 0.2f},
        {"g:set_crop(0.25, 0, 0.75, 1) g:set_flip_x(true)", 50, 150, 0.5f, 0.3f},
    };
    for (const Case& c : cases) {
        // The cases share one part, so the flip is cleared first, or the third case's flip would
        // reach the fourth. Each setup sets its own crop.
        ASSERT_EQ(Run(std::string("g:set_image('TILE32') g:set_size(200, 100) g:set_uv(0.2, 0, 0.6, 1) "
                              "g:set_flip_x(false) ") +
                      c.setup),
                  "nil");
        const auto drawn = Draw(graphic);
        ASSERT_EQ(drawn.size(), 1u) << c.setup;
        // Corners 1 and 2 are both on the right edge and so share uRight; corner 2 is the first on
        // the bottom edge, at 100 - 0.5.
        const DrawQuadData& quad = drawn[0]->data.quad;  // top-left, top-right, bottom-right, bottom-left
        EXPECT_FLOAT_EQ(quad.x[0], c.left - 0.5f) << c.setup;
        EXPECT_FLOAT_EQ(quad.x[1], c.right - 0.5f) << c.setup;
        EXPECT_FLOAT_EQ(quad.y[2], 99.5f) << c.setup;
        EXPECT_FLOAT_EQ(quad.u[0], c.uLeft) << c.setup;
        EXPECT_FLOAT_EQ(quad.u[1], c.uRight) << c.setup;
        EXPECT_FLOAT_EQ(quad.u[2], c.uRight) << c.setup;
    }
}

TEST_F(GraphicPart, TheImageQuadCarriesTheUvColourBlendAndShader)
{
    // The size is set after the image, because setting an image can replace the size with the
    // image's own.
    ASSERT_EQ(Run("return tostring(g:set_image('TILE32'))"), "true");
    Run("g:set_size(200, 100) g:set_crop(0.25, 0, 0.75, 1) g:set_alpha(128) g:set_colour(10, 20, 30) "
        "g:set_blend_mode(1) g:set_pixel_shader(45)");
    const auto drawn = Draw(graphic, 128);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0]->image, images[0]);
    // 128 * 128 = 16384, and 16384 >> 8 = 64 = 0x40; the colour 10, 20, 30 follows as 0A, 14, 1E,
    // untouched by the alpha.
    EXPECT_EQ(drawn[0]->data.quad.colour[0], 0x400A141Eu) << "alpha (128 x 128) >> 8";
    EXPECT_EQ(drawn[0]->blendMode, 1);
    EXPECT_EQ(drawn[0]->pixelShader, 45);
    EXPECT_EQ(xk_Draw2D_GetPixelShader(), 0) << "the shader is the draw's only";

    Run("g:set_image('')");
    ASSERT_EQ(Draw(graphic).size(), 1u) << "without an image the box is drawn in the part's colour";
    // A folly yields no draw at all, unlike a part that merely lacks an image.
    Run("g:set_as_folly(true)");
    EXPECT_TRUE(Draw(graphic).empty());
    EXPECT_EQ(Run("local w, h = g:get_size() return w .. 'x' .. h"), "200x100") << "a folly keeps its box";
}

TEST_F(GraphicPart, SetImageTakesTheSizeOnceAndKeepsTheSameImage)
{
    EXPECT_EQ(Run("return tostring(g:set_image('BORDER64')) .. select(1, g:get_size())"), "true64");
    Run("g:set_size(10, 10)");
    // The size tells a kept image from one set afresh: taking the image again would bring 64 back
    // in place of 10.
    EXPECT_EQ(Run("return tostring(g:set_image('border64')) .. select(1, g:get_size())"), "true10")
        << "the same image in another case is kept as it is";
    // Starts with a placeholder name, so the checks show that GetTypeInfo writes both fields.
    PartTypeInfo info{"NONE", nullptr};
    graphic->GetTypeInfo(info);
    EXPECT_STREQ(info.typeName, "graphic");
    EXPECT_STREQ(info.resourceName, "BORDER64");

    // A failed load lets go of the earlier image but leaves the size at 10.
    EXPECT_EQ(Run("return tostring(g:set_image('NOT_THERE')) .. select(1, g:get_size())"), "false10");
    EXPECT_EQ(graphic->GetImage(), nullptr);
    EXPECT_EQ(Run("return tostring(g:set_image(''))"), "false");

    Run("g:set_mask('NOT_THERE')");
    // Mode 3 is accepted while 4 and -1 raise a script error; a refused mode leaves the stored one
    // alone.
    EXPECT_NE(Run("g:set_blend_mode(4)").find("Invalid blend mode"), std::string::npos);
    EXPECT_EQ(Run("g:set_blend_mode(3) return g:get_blend_mode()"), "3");
    EXPECT_NE(Run("g:set_blend_mode(-1)").find("Invalid blend mode"), std::string::npos);
    EXPECT_EQ(Run("return g:get_blend_mode()"), "3");
}

TEST_F(GraphicPart, BrightnessDarkensTheColourOnly)
{
    // From 255, a brightness of -0.5 gives 255 * 0.5 = 127.5. The members keep the fraction, and
    // the script getters return 127.
    Run("g:set_brightness(-0.5)");
    EXPECT_FLOAT_EQ(graphic->m_colour[0], 127.5f);
    EXPECT_FLOAT_EQ(graphic->m_colour[1], 127.5f);
    EXPECT_FLOAT_EQ(graphic->m_colour[2], 127.5f);
    EXPECT_EQ(Run("return g:get_red() .. ',' .. g:get_green() .. ',' .. g:get_blue()"), "127,127,127");
    // Works from the undarkened colour: 127.5 * 1.3 would be only 165.75, whereas 255 * 1.3 =
    // 331.5 is cut to 255.
    Run("g:set_brightness(0.3)");
    EXPECT_FLOAT_EQ(graphic->m_colour[0], 255.0f) << "brightening is clamped away";
    // The second argument spreads the change over time, so the colour is still changing right
    // after the call.
    EXPECT_EQ(Run("g:set_brightness(-1, 0.5) return tostring(g:is_colour_changing())"), "true");
}

TEST_F(GraphicPart, ASkewReplacesTheRotation)
{
    // Equal skews of 30 degrees give the matrix of a plain 30 degree turn, with 0.866 and 0.5 as
    // its terms. Had the 75 degrees been added, m00 would be cos 105, about -0.26.
    Run("g:set_rotation(75) g:set_skew_x(30) g:set_skew_y(30)");
    xkM23 world;
    graphic->GetLocalTransform(world, *xk_M23_GetIdentity());
    const float c = std::cos(30.0f * 3.14159265f / 180.0f), s = std::sin(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(world.m00, c, 1e-6f);
    EXPECT_NEAR(world.m01, s, 1e-6f);
    EXPECT_NEAR(world.m10, -s, 1e-6f);
    EXPECT_NEAR(world.m11, c, 1e-6f);
}

TEST_F(GraphicPart, OpcodesRunTheMethodsOfTheirNames)
{
    CLuaStack stack(L);
    // The stack is emptied first so that the two numbers are arguments 1 and 2 of the opcode.
    lua_settop(L, 0);
    lua_pushnumber(L, 12);
    lua_pushnumber(L, 34);
    graphic->ExecuteOpcode(3, stack);  // set_position
    EXPECT_EQ(Run("local x, y = g:get_position() return x .. ',' .. y"), "12,34");

    Run("g:set_colour(1, 2, 3)");
    lua_settop(L, 0);
    // Pushed as the positive number 4278255360, which does not fit a signed 32-bit integer.
    lua_pushnumber(L, double(0xFF00FF00u));
    lua_pushnumber(L, 0.5);
    graphic->ExecuteOpcode(86, stack);  // set_tint
    EXPECT_EQ(lua_gettop(L), 0) << "set_tint consumes its arguments";
    // The tint is kept apart from the part's colour, which still reads as it was set.
    EXPECT_EQ(Run("return g:get_red() .. ',' .. g:get_green() .. ',' .. g:get_blue()"), "1,2,3");
}

}  // namespace

}  // namespace XK::Test
