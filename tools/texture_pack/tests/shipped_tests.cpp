// The shipped texture descriptions pack, and what they make loads through the engine's readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/foundation/files/file_io.h"
#include "engine/images/image.h"
#include "engine/images/image_map.h"
#include "engine/images/tests/image_fixture.h"
#include "engine/images/texture_file.h"
#include "game/board/board_asset_names.h"
#include "testsupport/temp_dir.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack::Test {
namespace {

using Shipped = XK::Test::ImageDeviceTest;

// Packs all descriptions into one folder first and then reads back whatever landed there, so a new
// description is covered without being listed here.
TEST_F(Shipped, EveryDescriptionPacksAndLoads) {
  XK::Test::TempDir out;
  int made = 0;
  // The font folder is passed along because descriptions may hold text lines, which are refused
  // without one.
  for (const char* folder : {XK_TEXTURE_SOURCES, XK_HUD_SOURCES})
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::string error;
      ASSERT_EQ(PackDescription(entry.path().string(), out.Path().string(), &error, XK_DEJAVU_DIR), 0) << error;
    }
  // Recursive, because descriptions can name outputs in subfolders such as HUD.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(out.Path())) {
    if (entry.is_directory()) continue;
    SCOPED_TRACE(entry.path().string());
    const std::string bytes = out.Read(std::filesystem::relative(entry.path(), out.Path()).string());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    xkImage* image = nullptr;
    // The extension picks the reader: a .tdx is read into a record made beforehand, while the
    // image map parser returns the image itself.
    if (entry.path().extension() == ".tdx") {
      image = xk_Image_NewRecord("shipped");
      EXPECT_TRUE(xk_Texture_ReadFromMemory(image, data, bytes.size()));
    } else {
      image = xk_ImageMap_Parse(data, bytes.size(), "shipped");
    }
    // Fatal on null, since the next lines read the image's width and release it.
    ASSERT_TRUE(image);
    EXPECT_GE(image->width, 32);  // the smallest is the window's 32 x 32 icon
    xk_Image_Release(image);
    ++made;
  }
  // Without a lower bound the test would pass when the source folders held nothing.
  EXPECT_GE(made, 5);
}

// The board draws only the middle part of a troop badge's picture: nothing may show outside it.
// Within it each badge reaches no farther than the span the board keeps labels apart by.
TEST_F(Shipped, TroopBadgesLieWithinThePartTheBoardDraws) {
  XK::Test::TempDir out;
  std::string error;
  // No font folder is given here, so this description has to do without text lines.
  ASSERT_EQ(PackDescription(std::string(XK_HUD_SOURCES) + "/troop_icons.txt", out.Path().string(), &error), 0) << error;
  int badges = 0;
  for (const auto& entry : std::filesystem::directory_iterator(out.Path() / "HUD")) {
    // rfind with position 0 can match only at the start, which makes this a prefix test; other HUD
    // files are skipped.
    if (entry.path().filename().string().rfind("troop_icon_", 0) != 0) continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string bytes = out.Read(std::filesystem::relative(entry.path(), out.Path()).string());
    xkImage* image = xk_Image_NewRecord("badge");
    ASSERT_TRUE(xk_Texture_ReadFromMemory(image, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(xk_Image_Lock(image, -1), 0);
    // The drawn part is a centred square given as a fraction of the picture: a part of 0.5 would
    // run from 0.25 to 0.75.
    const float from = 0.5f - kTroopBadgeDrawnPart / 2.0f, to = 0.5f + kTroopBadgeDrawnPart / 2.0f;
    int outside = 0, inside = 0;
    float reach = 0.0f;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) {
        // Four bytes a pixel with alpha last, as A8R8G8B8 words lie in little-endian memory. Rows
        // are stepped by the pitch, which need not equal four times the width.
        const uint8_t alpha = image->pixels[y * image->pitch + x * 4 + 3];
        // Pixel centres as fractions of the picture, hence the added half.
        const float u = (float(x) + 0.5f) / float(image->width), v = (float(y) + 0.5f) / float(image->height);
        const bool drawn = u > from && u < to && v > from && v < to;
        (drawn ? inside : outside) += alpha ? 1 : 0;
        // Faint edge pixels, up to a quarter of full alpha, do not extend the reach, though any
        // alpha above zero counts as ink inside or outside. The reach is the larger of the
        // horizontal and vertical distances from the middle, so it measures a square, not a
        // circle.
        if (alpha > 0x40)
          reach = std::max({reach, std::fabs(u - 0.5f), std::fabs(v - 0.5f)});
      }
    EXPECT_EQ(outside, 0);
    // atoi stops at the first character that is not a digit, so troop_icon_7.tdx gives slot 7.
    const int slot = std::atoi(entry.path().filename().string().c_str() + std::strlen("troop_icon_"));
    // Twice the reach is the badge's full extent. It is measured between pixel centres, so it can
    // differ slightly from the drawn size: at a width of 64 it may exceed the span by 1/64 and
    // fall short by 3/64.
    EXPECT_LE(2.0f * reach, xk_Board_TroopBadgeSpan(slot) + 1.0f / float(image->width)) << "slot " << slot;
    EXPECT_GE(2.0f * reach, xk_Board_TroopBadgeSpan(slot) - 3.0f / float(image->width)) << "slot " << slot;
    // An empty picture would pass the outside check, so more than a twentieth of the pixels must
    // hold ink: over 204 at 64 x 64.
    EXPECT_GT(inside, image->width * image->height / 20);
    xk_Image_Unlock(image, -1);
    xk_Image_Release(image);
    ++badges;
  }
  // An exact count, so a badge that is missing, added or named without the prefix fails the test.
  EXPECT_EQ(badges, 21);
}

TEST(TexturePack, BadDescriptionsNameTheirLine) {
  XK::Test::TempDir dir;
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"size 0 4\n", ":1: size"},
      {"size 4 4\nnoise 1 ff000000\n", ":2: noise"},
      {"size 4 4\nradial ffffffff\n", ":2: radial"},
      {"tdx a.tdx DXT1\n", ":1: no picture"},
      {"size 4 4\ntdx a.tdx R9G9B9\n", ":2: tdx"},
      {"size 4 4\nswirl\n", ":2: unknown line"},
      {"size 4 4\ndraw star ffffffff 0.5 0.5 0.4\n", ":2: draw: no shape named star"},
      {"outline v 0 0 x 1\n", ":1: outline: x is not a number"},
      {"outline v 0 0 1 1 / 0 0\n", ":1: outline: a contour of fewer"},
      {"regular r 2\n", ":1: regular"},
      {"size 4 4\nfill\n", ":2: fill"},
      {"size 4 4\ntdx ../a.tdx A8R8G8B8\n", ":2: tdx: ../a.tdx is not below"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same file, and the output folder is the one that holds it.
    const std::string path = dir.Write("bad.txt", c.text).string();
    std::string error;
    EXPECT_EQ(PackDescription(path, dir.Path().string(), &error), 1) << c.text;
    // A substring search: the message may start with the file's path, and only the line number,
    // the verb and the start of the reason are compared.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Two of the cases name a.tdx as their output; a refused line must leave no such file behind.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.tdx"));
}

}  // namespace
}  // namespace XK::TexturePack::Test
