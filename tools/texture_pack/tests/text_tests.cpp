// The text verb: a line drawn in a TrueType font, centred where it is asked, and refused with its
// line when it cannot be drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "testsupport/temp_dir.h"
#include "tools/texture_pack/texture_write.h"

namespace XK::TexturePack::Test {
namespace {

const std::string kFonts = XK_DEJAVU_DIR;

// The box round the pixels that are not fully clear: left, top, right, bottom (inclusive).
std::array<int, 4> InkBox(const Picture& p) {
  std::array<int, 4> box = {int(p.width), int(p.height), -1, -1};
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x)
      if (p.argb[size_t(y) * p.width + x] >> 24) {
        box[0] = std::min(box[0], int(x));
        box[1] = std::min(box[1], int(y));
        box[2] = std::max(box[2], int(x));
        box[3] = std::max(box[3], int(y));
      }
  return box;
}

TEST(TextLines, ALineIsDrawnInItsColourCentredWhereAsked) {
  for (const float cx : {0.5f, 0.3f}) {
    Picture p;
    p.width = 512;
    p.height = 64;
    p.argb.assign(size_t(p.width) * p.height, 0u);
    std::string error;
    ASSERT_TRUE(DrawText(kFonts + "/DejaVuSans-Bold.ttf", 32, 0xFFECD080u, cx, 0.5f, "HEX © 2026", &p, &error)) << error;
    const std::array<int, 4> box = InkBox(p);
    SCOPED_TRACE(cx);
    // The ink's middle where it was asked, within a few pixels, and as tall as capitals at 32 px.
    EXPECT_NEAR((box[0] + box[2]) / 2.0, cx * 512.0, 4.0);
    EXPECT_NEAR((box[1] + box[3]) / 2.0, 32.0, 4.0);
    EXPECT_GT(box[3] - box[1], 18);
    EXPECT_LT(box[3] - box[1], 34);
    // Solid strokes take the colour whole.
    int solid = 0;
    for (uint32_t pixel : p.argb) solid += pixel == 0xFFECD080u;
    EXPECT_GT(solid, 100);
  }
}

TEST(TextLines, LinesThatCannotBeDrawnNameTheirLine) {
  XK::Test::TempDir dir;
  struct Case {
    const char* text;
    const char* fonts;
    const char* message;
  } cases[] = {
      {"size 64 16\ntext DejaVuSans.ttf 12 ffffffff 0.5 0.5 Hello\n", "", ":2: text: no font folder"},
      {"size 64 16\ntext DejaVuSans.ttf 12 ffffffff 0.5 0.5\n", XK_DEJAVU_DIR, ":2: text: no words"},
      {"size 64 16\ntext DejaVuSans.ttf 2 ffffffff 0.5 0.5 Hi\n", XK_DEJAVU_DIR, ":2: text FONT PIXELS"},
      {"size 64 16\ntext ../DejaVuSans.ttf 12 ffffffff 0.5 0.5 Hi\n", XK_DEJAVU_DIR, "is not a font file name"},
      {"size 64 16\ntext Nothing.ttf 12 ffffffff 0.5 0.5 Hi\n", XK_DEJAVU_DIR, ":2: cannot open font"},
      {"size 64 16\ntext DejaVuSans.ttf 12 ffffffff 0.5 0.5 \xe4\xb8\n", XK_DEJAVU_DIR, ":2: text: not UTF-8"},
      {"size 64 16\ntext DejaVuSans.ttf 12 ffffffff 0.5 0.5 \xf0\x9f\x80\x80\n", XK_DEJAVU_DIR, "cannot draw character"},
      {"text DejaVuSans.ttf 12 ffffffff 0.5 0.5 Hi\n", XK_DEJAVU_DIR, ":1: no picture yet"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("bad.txt", std::string(c.text) + "tdx a.tdx A8R8G8B8\n").string();
    std::string error;
    EXPECT_EQ(PackDescription(path, dir.Path().string(), &error, c.fonts), 1) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a.tdx"));
}

}  // namespace
}  // namespace XK::TexturePack::Test
