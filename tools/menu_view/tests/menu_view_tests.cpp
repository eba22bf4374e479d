// The menu view end to end on headless GL: keys and the pointer drive the demo front page.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace XK::Test {
namespace {

struct ViewRun {
    std::string output;
    int status = -1;
};

ViewRun View(const TempDir& dir, const std::string& arguments)
{
    const std::string command = std::string("TOLMARAN_USER_DIR='") + dir.Path().string() + "' " + XK_MENU_VIEW + " '" +
                                XK_MENU_FIXTURES + "' " + arguments + " --print last_action --print selected";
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

TEST(MenuView, DownDownReturnActivatesTheThirdButton)
{
    TempDir dir;
    const std::string shot = (std::filesystem::current_path() / "menu_view_keys.png").string();
    const ViewRun run = View(dir, "--input down,down,select --frames 10 --shot '" + shot + "'");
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
    const ViewRun run = View(dir, "--input down,move:640:220,click --frames 10");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("selected=1\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("last_action=1\n"), std::string::npos) << run.output;
}

TEST(MenuView, AnUnknownStepIsRefused)
{
    TempDir dir;
    const ViewRun run = View(dir, "--input jump --frames 4");
    EXPECT_NE(run.status, 0);
}

}  // namespace
}  // namespace XK::Test
