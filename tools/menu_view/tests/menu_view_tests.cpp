// The menu view end to end on headless GL: keys and the pointer drive the demo front page, and a
// page of drawn parts shows each kind in its box.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

#include "testsupport/bitmap_font_file.h"
#include "testsupport/temp_dir.h"
#include "tools/menu_anim/menu_anim_source.h"

namespace XK::Test {
namespace {

struct ViewRun {
    std::string output;
    int status = -1;
};

// Runs the view on the fixtures (or another folder of scripts) from workFolder (where it finds its
// images); the output holds standard output, then standard error.
ViewRun View(const TempDir& dir, const std::string& arguments, const std::string& workFolder = ".",
             const std::string& scripts = XK_MENU_FIXTURES)
{
    const std::string command = "cd '" + workFolder + "' && TOLMARAN_USER_DIR='" + dir.Path().string() + "' " +
                                XK_MENU_VIEW + " '" + scripts + "' " + arguments + " 2>&1";
    ViewRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        run.output += buffer;
    run.status = pclose(pipe);
    return run;
}

struct Rgba {
    std::vector<std::uint8_t> pixels;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    const std::uint8_t* At(std::uint32_t x, std::uint32_t y) const { return &pixels[(y * width + x) * 4]; }
};

bool ReadPng(const std::string& path, Rgba* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out->pixels.resize(PNG_IMAGE_SIZE(image));
    out->width = image.width;
    out->height = image.height;
    return png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) != 0;
}

// Whether the pixel is the colour within a rasteriser's rounding.
::testing::AssertionResult IsColour(const Rgba& image, std::uint32_t x, std::uint32_t y, int red, int green, int blue)
{
    const std::uint8_t* p = image.At(x, y);
    if (std::abs(p[0] - red) <= 3 && std::abs(p[1] - green) <= 3 && std::abs(p[2] - blue) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << int(p[0]) << "," << int(p[1]) << ","
                                         << int(p[2]);
}

// The right-most column in [x0, x1) within rows [y0, y1) that is not the clear colour, or -1.
int RightEdge(const Rgba& image, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1)
{
    int edge = -1;
    for (std::uint32_t y = y0; y < y1; ++y)
        for (std::uint32_t x = x0; x < x1; ++x)
            if (!IsColour(image, x, y, 0x20, 0x20, 0x28))
                edge = std::max(edge, int(x));
    return edge;
}

TEST(MenuView, DownDownReturnActivatesTheThirdButton)
{
    TempDir dir;
    const std::string shot = (std::filesystem::current_path() / "menu_view_keys.png").string();
    const ViewRun run =
        View(dir, "--input down,down,select --frames 10 --shot '" + shot + "' --print last_action --print selected");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("last_action=3\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("selected=3\n"), std::string::npos) << run.output;
    Rgba image;
    ASSERT_TRUE(ReadPng(shot, &image));
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 720u);
    // The buttons stand at x 440-840, y 180-260, 320-400 and 460-540.
    EXPECT_TRUE(IsColour(image, 640, 220, 60, 60, 120)) << "the first button is not lit";
    EXPECT_TRUE(IsColour(image, 450, 360, 60, 60, 120)) << "the second button is not lit";
    EXPECT_TRUE(IsColour(image, 640, 500, 240, 200, 40)) << "the third button is lit";
    EXPECT_TRUE(IsColour(image, 830, 535, 240, 200, 40)) << "the third button is lit to its corner";
    EXPECT_TRUE(IsColour(image, 640, 290, 0x20, 0x20, 0x28)) << "between the buttons is the clear colour";
    EXPECT_TRUE(IsColour(image, 850, 500, 0x20, 0x20, 0x28)) << "right of the buttons is the clear colour";
}

TEST(MenuView, APointerClickOnTheFirstButtonActivatesIt)
{
    TempDir dir;
    const ViewRun run = View(dir, "--input down,move:640:220,click --frames 10 --print last_action --print selected");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("selected=1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("last_action=1\n"), std::string::npos) << run.output;
}

// Exit statuses as the shell sees them.
int ExitStatus(const ViewRun& run)
{
    return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
}

TEST(MenuView, BadCommandLinesAreRefusedBeforeTheEngineStarts)
{
    struct Case {
        const char* args;
        int status;
        const char* named;
    };
    const Case cases[] = {
        {"--help", 0, "[1, 100000]"},
        {"--help", 0, "Exit status: 0"},
        {"--input jump --frames 4", 2, "unknown input step jump"},
        {"--input move:1:2x --frames 4", 2, "move:1:2x"},
        {"--frames 0", 2, "0 is not a number in [1, 100000]"},
        {"--frames 4 --shoot a.png", 2, "--shoot"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ViewRun run = View(dir, c.args);
        EXPECT_EQ(ExitStatus(run), c.status) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
    }
}

// A run that could not do its job says why on standard error and ends with status 1.
TEST(MenuView, FailuresEndTheRunWithStatusOne)
{
    TempDir dir;
    dir.Write("scripts/menu_boot.lua", "ui:create_menu(\"Main\", { name = \"main\" })\n");
    const std::string noKeyMap = (dir.Path() / "scripts").string();
    const std::string badShot = (dir.Path() / "no-such-folder" / "a.png").string();
    struct Case {
        const char* what;
        ViewRun run;
        const char* named;
    };
    const Case cases[] = {
        {"a shot that cannot be written", View(dir, "--frames 2 --shot '" + badShot + "'"), "cannot write the shot"},
        {"a missing key map", View(dir, "--frames 2", ".", noKeyMap), "KEYMAP.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ExitStatus(c.run), 1) << c.run.output;
        EXPECT_NE(c.run.output.find(c.named), std::string::npos) << c.run.output;
    }
}

// The parts page with one of its files replaced by random bytes: the engine draws nothing
// there and logs why; the view echoes the reason and fails.
TEST(MenuView, DamagedFilesFailTheRunWithTheirReason)
{
    const std::vector<std::uint8_t> font = BitmapFontFile();
    struct Case {
        const char* file;
        const char* named;
    };
    const Case cases[] = {
        {"data/Die.MDL", "DIE.MDL"},
        {"SHOT_TILE.tdx", "SHOT_TILE"},
        {"BITMAP8.tdx", "BITMAP8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        std::filesystem::copy(XK_MENU_SHOT_TEXTURES, dir.Path() / "work", std::filesystem::copy_options::recursive);
        dir.Write("work/BITMAP8.tdx", std::string(font.begin(), font.end()));
        std::string noise(4000, '\0');
        std::uint32_t state = 12345;
        for (char& byte : noise)
            byte = char((state = state * 1664525u + 1013904223u) >> 24);
        dir.Write(std::string("work/") + c.file, noise);
        const ViewRun run = View(dir, "--boot parts_boot.lua --push parts --frames 4", (dir.Path() / "work").string());
        EXPECT_EQ(ExitStatus(run), 1) << run.output;
        EXPECT_NE(run.output.find(std::string("menu_view: ")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
    }
}

TEST(MenuView, DamagedAnimationDataFailsTheRun)
{
    TempDir dir;
    dir.Write("Data/SLIDE.BIN", std::string(64, '\x7f'));
    const ViewRun run = View(dir, "--boot slide_boot.lua --frames 4", dir.Path().string());
    EXPECT_EQ(ExitStatus(run), 1) << run.output;
    EXPECT_NE(run.output.find("SLIDE"), std::string::npos) << run.output;
}

TEST(MenuView, EachDrawnPartShowsInItsBox)
{
    TempDir dir;
    const std::vector<std::uint8_t> font = BitmapFontFile();
    {
        std::ofstream out(std::filesystem::path(XK_MENU_SHOT_TEXTURES) / "BITMAP8.tdx", std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
        ASSERT_TRUE(out) << "the font beside the page's textures";
    }
    const std::string shot = (std::filesystem::current_path() / "menu_view_parts.png").string();
    const ViewRun run = View(dir,
                             "--boot parts_boot.lua --push parts --frames 4 --shot '" + shot +
                                 "' --print flip_frame --print flip_playing --print model_loaded",
                             XK_MENU_SHOT_TEXTURES);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("flip_frame=2\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("flip_playing=1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("model_loaded=1\n"), std::string::npos) << run.output;
    Rgba image;
    ASSERT_TRUE(ReadPng(shot, &image));
    ASSERT_EQ(image.width, 1280u);
    const int light[3] = {0xE0, 0xE0, 0xE0}, dark[3] = {0x60, 0x60, 0x60};
    const int green[3] = {0x20, 0xA0, 0x40}, pale[3] = {0x80, 0xE0, 0xA0};
    const int blue[3] = {0x40, 0x40, 0xE0}, orange[3] = {0xF0, 0xA0, 0x20}, clear[3] = {0x20, 0x20, 0x28};
    struct Probe {
        std::uint32_t x, y;
        const int* colour;
        const char* what;
    };
    const Probe probes[] = {
        // The frame (100, 100, 300 x 200): 16-pixel corners of one light check, then the edges
        // stretch the dark checks beside them.
        {108, 108, light, "frame corner"},
        {391, 291, light, "opposite frame corner"},
        {130, 108, dark, "top edge past the corner"},
        {108, 130, dark, "left edge below the corner"},
        // The tile strip (500, 100, 200 x 32): six whole 32-pixel tiles of two checks each.
        {508, 108, green, "first tile, first check"},
        {524, 108, pale, "first tile, second check"},
        {540, 108, green, "second tile starts again"},
        {684, 124, green, "sixth tile, lower right check"},
        {696, 108, clear, "no part tile after the sixth"},
        // The flip-book (500, 200, 64 x 64) on its second cell.
        {532, 232, blue, "flip-book frame 2"},
        // The graphic (700, 200, 128 x 64) cropped to its right half.
        {730, 232, clear, "cropped half"},
        {800, 232, blue, "shown half"},
        // The gauge along y = 336 from x 500 to 716, filled to one half (x 608).
        {504, 336, orange, "start of the gauge"},
        {600, 340, orange, "filled half"},
        {616, 336, clear, "unfilled half"},
        {710, 336, clear, "end of the gauge"},
    };
    for (const Probe& probe : probes)
        EXPECT_TRUE(IsColour(image, probe.x, probe.y, probe.colour[0], probe.colour[1], probe.colour[2])) << probe.what;
    // The text (100, 400, 300 x 100): line k holds k words of two 8-pixel glyphs, lines 16 apart
    // from the top of the box, and the window shows lines 2 to 4.
    EXPECT_EQ(RightEdge(image, 100, 400, 384, 400), -1) << "line 1 is above the window";
    EXPECT_NEAR(RightEdge(image, 100, 400, 400, 416), 100 + 40, 8) << "line 2";
    EXPECT_NEAR(RightEdge(image, 100, 400, 416, 432), 100 + 64, 8) << "line 3";
    EXPECT_NEAR(RightEdge(image, 100, 400, 432, 448), 100 + 88, 8) << "line 4";
    EXPECT_EQ(RightEdge(image, 100, 400, 448, 500), -1) << "line 5 is below the window";
    // The die (900, 400, 200 x 200), fitted to the rectangle's height and turning about its
    // upright axis: drawn over its middle, nothing above or below the rectangle. The view sets no
    // ambient colour, so only the part's light, shining on the face towards the camera, shows it
    // (unlit, that face is nearly black).
    for (const auto& [x, y] : {std::pair{1000u, 500u}, std::pair{1000u, 420u}, std::pair{1000u, 580u}})
        EXPECT_FALSE(IsColour(image, x, y, clear[0], clear[1], clear[2])) << "the die at " << x << "," << y;
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_GT(image.At(1000, 500)[channel], 0x80) << "the die's lit face, channel " << channel;
    for (const auto& [x, y] : {std::pair{1000u, 390u}, std::pair{1000u, 610u}, std::pair{1200u, 500u}})
        EXPECT_TRUE(IsColour(image, x, y, clear[0], clear[1], clear[2])) << "outside the die";
}

// A timeline that slides a 100-pixel square from x 100 by 200 pixels in one second, as
// Data/SLIDE.BIN in the folder.
void WriteSlide(const TempDir& dir)
{
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(xk_MenuAnim_Encode(R"(
        layer 0
          create_graphic 2
          set_size 2 100 100
          set_position 2 100 300
          set_colour 2 240 200 40
          content_end 0
        layer 1
          show 2
          move_x 2 200 1.0
          wait 0 1.0
          timeline_end 0
    )", &bytes, &error)) << error;
    dir.Write("Data/SLIDE.BIN", std::string(bytes.begin(), bytes.end()));
}

// The square's left edge on row 350, or the image's width when it is not there.
std::uint32_t SlideLeft(const Rgba& image)
{
    std::uint32_t left = 0;
    while (left < image.width && !IsColour(image, left, 350, 240, 200, 40))
        ++left;
    return left;
}

TEST(MenuView, AnEncodedTimelineSlidesAGraphicTwoHundredPixelsInASecond)
{
    TempDir dir;
    WriteSlide(dir);
    const std::string shot = (std::filesystem::current_path() / "menu_view_slide.png").string();
    const ViewRun run = View(dir, "--boot slide_boot.lua --frames 100 --shot '" + shot + "'", dir.Path().string());
    ASSERT_EQ(run.status, 0) << run.output;
    Rgba image;
    ASSERT_TRUE(ReadPng(shot, &image));
    EXPECT_NEAR(double(SlideLeft(image)), 300.0, 2.0) << "the left edge moved from 100 by 200";
    EXPECT_TRUE(IsColour(image, 395, 350, 240, 200, 40)) << "the graphic keeps its width";
    EXPECT_TRUE(IsColour(image, 150, 350, 0x20, 0x20, 0x28)) << "nothing is left where it started";
}

// A shot after N frames shows the animation N sixtieths of a second in, however busy the machine
// is: two runs give the same picture, halfway through the move after 30 frames.
TEST(MenuView, ShotsFollowFramesNotTheWallClock)
{
    TempDir dir;
    WriteSlide(dir);
    Rgba images[2];
    for (int i = 0; i < 2; ++i) {
        const std::string shot = (std::filesystem::current_path() / ("menu_view_halfway_" + std::to_string(i) + ".png")).string();
        const ViewRun run = View(dir, "--boot slide_boot.lua --frames 30 --shot '" + shot + "'", dir.Path().string());
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_TRUE(ReadPng(shot, &images[i]));
    }
    EXPECT_NEAR(double(SlideLeft(images[0])), 200.0, 6.0) << "half a second of the move";
    EXPECT_EQ(SlideLeft(images[0]), SlideLeft(images[1]));
    EXPECT_TRUE(images[0].pixels == images[1].pixels) << "the two runs drew different pictures";
}

}  // namespace
}  // namespace XK::Test
