// The menu view end to end on headless GL: keys and the pointer drive the demo front page.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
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

TEST(MenuView, DownDownReturnActivatesTheThirdButton)
{
    TempDir dir;
    const std::string shot = (dir.Path() / "keys.png").string();
    const ViewRun run = View(dir, "--input down,down,select --frames 10 --shot '" + shot + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("last_action=3\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("selected=3\n"), std::string::npos) << run.output;
    Rgba image;
    ASSERT_TRUE(ReadPng(shot, &image));
    EXPECT_EQ(image.width, 1280u);
    EXPECT_EQ(image.height, 720u);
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
