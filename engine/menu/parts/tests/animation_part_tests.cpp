/*
 * Drives an animation part through scripts and checks frames, timing, sheet cells, opcodes and
 * transform. The fixture registers images of known size, replaces the part factory with one that
 * remembers its product, and lets a small Lua menu create the part. Tests then give orders through
 * the Lua global "anim" and move time or read results through the C++ pointer "part", both being
 * the same object.
 */
#include "engine/menu/parts/animation_part.h"
#include "engine/menu/parts/data_player.h"
#include "engine/menu/tests/menu_fixture.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"

namespace XK::Test {

namespace {

// Written by the test factory when the script creates its part, so that C++ can reach the object.
CLubeMIPAnimation* g_madeAnimation = nullptr;

class AnimationPart : public MenuTest {
protected:
    AnimationPart()
    {
        xk_Lube_SetPartFactory(LubePartKind::Animation, [](CLubeMenuItem&) -> CLubeMenuItemPart* {
            return g_madeAnimation = new CLubeMIPAnimation;
        });
        for (const char* name : {"F1", "F2", "F3", "F4"}) {
            xkImage* image = xk_Image_NewRecord(name);
            image->width = 40;
            image->height = 30;
            images.push_back(image);
        }
        xkImage* sheet = xk_Image_NewRecord("SHEET");
        sheet->width = 256;
        sheet->height = 128;
        images.push_back(sheet);
        // Creating the menu runs M.initialise, which adds an item with script B, whose own
        // initialise makes the part; the pointer is therefore set before it is read below.
        EXPECT_EQ(Run(R"(
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "B", w = 100, h = 20 } }) end
            B = {}
            function B.initialise(item, menu, d) anim = item:create_animation() end
            m = ui:create_menu("M", { name = "main" })
        )"),
                  "nil");
        part = g_madeAnimation;
    }
    ~AnimationPart() override
    {
        // Shutdown comes first because the images are released below: a count of 0 is reached only
        // once the part has given up its references.
        lube.Shutdown();
        // The factory setting outlives this fixture, so the normal one is put back.
        xk_Lube_SetPartFactory(LubePartKind::Animation, &xk_Lube_CreateAnimation);
        for (xkImage* image : images)
            EXPECT_EQ(xk_Image_Release(image), 0) << "the part released every frame image";
    }

    std::vector<xkImage*> images;
    CLubeMIPAnimation* part = nullptr;
};

TEST_F(AnimationPart, ARunShowsEachFrameForItsTimeAndStopsOnTheLast)
{
    EXPECT_EQ(Run("anim:set_image_sequence('F1', 'F2', 'F3') anim:set_frame_time(0.1) anim:play() "
                  "local w, h = anim:get_size() return w .. 'x' .. h"),
              "40x30") << "the part takes the first image's size";
    std::string frames;
    // Frame and state are read before each step of 100 ms, which is one frame time. The third step
    // ends the run, so the fourth reading is still frame 3 but stopped.
    for (int i = 0; i < 5; ++i) {
        frames += Run("return anim:get_current_frame()") + (Run("return tostring(anim:is_playing())") == "true" ? "+" : "-");
        part->Step(100);
    }
    EXPECT_EQ(frames, "1+2+3+3-3-");

    Run("anim:play_loop(3)");
    // The first run has no wrap before it, so counting starts at 1 and each change from frame 3 to
    // 1 adds one. Three runs of three frames take 9 steps, and 20 leave room to notice a fourth.
    int runs = 1;
    for (int i = 0; i < 20; ++i) {
        const std::string before = Run("return anim:get_current_frame()");
        part->Step(100);
        runs += before == "3" && Run("return anim:get_current_frame()") == "1";
    }
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(Run("return tostring(anim:is_playing())"), "false");
}

TEST_F(AnimationPart, FramesAreChosenAndStepped)
{
    Run("anim:set_image_sequence({ 'F1', 'F2', 'F3', 'F4' })");
    // Frames count from 1 and wrap around, so 0 is the last of four.
    EXPECT_EQ(Run("anim:set_current_frame(0) return anim:get_current_frame()"), "4");
    EXPECT_EQ(Run("anim:set_current_frame(1) anim:advance_frame(-1) return anim:get_current_frame()"), "4");
    // From frame 4, six steps on is 10, and two full rounds of four less is 2.
    EXPECT_EQ(Run("anim:advance_frame(6) return anim:get_current_frame()"), "2");
    EXPECT_NE(Run("anim:set_blend_mode(4)").find("Invalid blend mode"), std::string::npos);
    EXPECT_EQ(Run("anim:set_blend_mode(2) return anim:get_blend_mode()"), "2");
}

TEST_F(AnimationPart, AGridSheetSizesThePartToOneCell)
{
    // A cell is 256 / 4 by 128 / 2, that is 64 by 64.
    EXPECT_EQ(Run("anim:set_image_sequence({ image = 'SHEET', columns = 4, rows = 2, start = 3, count = 6 }) "
                  "local w, h = anim:get_size() return w .. 'x' .. h"),
              "64x64");
    const auto* grid = dynamic_cast<const CMultFrameAnimation*>(part->GetAnimation());
    ASSERT_NE(grid, nullptr);
    // Cell 3 is the third of four columns, so its left edge lies at 2 / 4 = 0.5. Frame 6 is cell 3
    // + 5 = 8, the last one, whose lower edge is the bottom of the sheet.
    EXPECT_EQ(grid->GetFrameUV(0).corners[0].x, 0.5f) << "frame 1 is cell 3";
    EXPECT_EQ(grid->GetFrameUV(5).corners[3].y, 1.0f) << "frame 6 is cell 8";
}

TEST_F(AnimationPart, HideAndShowRecordsStopAndStartTheAnimation)
{
    Run("anim:set_image_sequence('F1', 'F2') anim:play()");
    CLubeMIPDataPlayer player;  // its stream holds no record: hide and show take no arguments
    part->ExecuteOpcode(9, player.GetStream());
    EXPECT_EQ(Run("return tostring(anim:is_playing()) .. tostring(anim:is_visible())"), "falsefalse");
    part->ExecuteOpcode(8, player.GetStream());
    EXPECT_EQ(Run("return tostring(anim:is_playing()) .. tostring(anim:is_visible())"), "truetrue");
}

TEST_F(AnimationPart, ASkewReplacesTheRotation)
{
    Run("anim:set_rotation(90)");
    xkM23 world;
    part->GetLocalTransform(world, *xk_M23_GetIdentity());
    // The sine of 90 degrees is 1, which shows that the rotation applies before a skew is set.
    EXPECT_NEAR(world.m01, 1.0f, 1e-6f);
    Run("anim:set_skew_x(45)");
    part->GetLocalTransform(world, *xk_M23_GetIdentity());
    EXPECT_EQ(world.m00, 1.0f) << "no rotation with a skew";
    EXPECT_EQ(world.m01, 0.0f);
    // The skew enters as the negative sine of 45 degrees; a tangent would give -1.
    EXPECT_NEAR(world.m10, -0.70710678f, 1e-6f);
}

}  // namespace

}  // namespace XK::Test
