// The engine host as a program: the display opens headless (no window system), a viewport
// clears each frame, and --shot writes the chosen frame as a PNG.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/temp_dir.h"

namespace XK::Test {
namespace {

struct Rgba {
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
};

// Uses libpng's simplified reader. The format has to be set after the header is read and before
// the size is computed, because PNG_IMAGE_SIZE depends on it. Returns false if either read step
// fails.
bool ReadPng(const std::string& path, Rgba* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGBA;
  out->pixels.resize(PNG_IMAGE_SIZE(image));
  out->width = image.width;
  out->height = image.height;
  return png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr) != 0;
}

TEST(EngineHostShot, ClearColourLandsInTheShot) {
  TempDir dir;
  const std::string shot = (dir.Path() / "a.png").string();
  // Single quotes keep paths with spaces whole in the shell. The temporary directory serves as
  // both user and data directory.
  const std::string command = std::string("TOLMARAN_USER_DIR='") + dir.Path().string() + "' " + XK_ENGINE_HOST +
                              " --data '" + dir.Path().string() + "' --os null --clear FF336699 --shot '" + shot +
                              "' --frames 3";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char line[256];
  while (fgets(line, sizeof line, pipe)) output += line;
  // The output is read to its end first, so the host cannot block on a full pipe. pclose then
  // waits for it to exit, so the PNG is read only afterwards.
  ASSERT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("shot " + shot + " written"), std::string::npos) << output;
  Rgba image;
  ASSERT_TRUE(ReadPng(shot, &image));
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  // Pixel (10, 10) starts at byte (10 * 640 + 10) * 4 = 25640. The clear colour is given as ARGB,
  // the pixels are RGBA.
  const uint8_t* p = &image.pixels[(10 * image.width + 10) * 4];
  EXPECT_EQ(p[0], 0x33);
  EXPECT_EQ(p[1], 0x66);
  EXPECT_EQ(p[2], 0x99);
}

}  // namespace
}  // namespace XK::Test
