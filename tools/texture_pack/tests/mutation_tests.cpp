// Damaged files fail cleanly: every truncation and 10,000 random mutations of every fixture go
// through the readers without a crash, an overrun (sanitizer build) or a leaked image.
#include <gtest/gtest.h>

#include <random>

#include "engine/images/image.h"
#include "engine/images/tests/image_fixture.h"
#include "tools/texture_pack/tests/fixtures.h"

namespace XK::TexturePack::Test {
namespace {

using Mutations = XK::Test::ImageDeviceTest;

// The readers' results are ignored on purpose, since a mutated file may still be valid. What must
// hold is that no image is left alive once the result is released.
void ReadOnce(const Fixture& f, const std::vector<uint8_t>& bytes) {
  if (f.tdx) {
    xkImage* image = xk_Image_NewRecord("m");
    xk_Texture_ReadFromMemory(image, bytes.data(), bytes.size());
    xk_Image_Release(image);
  } else {
    xk_Image_Release(xk_ImageMap_Parse(bytes.data(), bytes.size(), "m"));
  }
  ASSERT_EQ(xk_Images_LiveCount(), 0) << f.name;
}

TEST_F(Mutations, TruncationsFail) {
  for (const Fixture& f : AllFixtures()) {
    for (size_t length = 0; length < f.bytes.size(); ++length) {
      // The copy holds exactly the shortened bytes, so a sanitizer can notice a read past the cut.
      // Lengths run from 0 to one short of the whole file.
      std::vector<uint8_t> cut(f.bytes.begin(), f.bytes.begin() + std::ptrdiff_t(length));
      if (f.tdx) {
        xkImage* image = xk_Image_NewRecord("t");
        // The image's bytes are all needed, except trailing JPEG bytes after its last scanline.
        const bool ok = xk_Texture_ReadFromMemory(image, cut.data(), cut.size());
        if (f.name.find("JPEG") == std::string::npos) {
          EXPECT_FALSE(ok) << f.name << " at " << length;
        }
        xk_Image_Release(image);
      } else {
        xk_Image_Release(xk_ImageMap_Parse(cut.data(), cut.size(), "t"));
      }
      ASSERT_EQ(xk_Images_LiveCount(), 0);
    }
  }
}

// A damaged JPEG payload fails the read with nothing left locked, whichever part is damaged.
TEST_F(Mutations, CorruptJpegTexturesFail) {
  // Index 14 is the colour JPEG entry of TdxCases, so the number depends on the order of that
  // table.
  const TdxCase& jpeg = TdxCases()[14];
  ASSERT_TRUE(jpeg.jpeg);
  const std::vector<uint8_t> good = WriteTdx({TestPicture(8, 8)}, OptionsOf(jpeg));
  // Four 16-bit fields, two flag bytes, a 16-bit zero and the 32-bit format add up to 16, as there
  // is no extra block here.
  constexpr size_t kPayload = 16;  // the JPEG stream follows the header
  ASSERT_GT(good.size(), kPayload + 4);
  ASSERT_EQ(good[kPayload], 0xFF);
  ASSERT_EQ(good[kPayload + 1], 0xD8);
  // Finds the first marker with this code. Zero can stand for "not found" because the search
  // starts at 16.
  const auto marker = [&](uint8_t code) {
    for (size_t i = kPayload; i + 1 < good.size(); ++i)
      if (good[i] == 0xFF && good[i + 1] == code) return i;
    return size_t(0);
  };
  // 0xC4 defines Huffman tables and 0xDA starts a scan.
  const size_t huffman = marker(0xC4), scan = marker(0xDA);
  ASSERT_NE(huffman, 0u);
  ASSERT_NE(scan, 0u);
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
  };
  // Marker + 2 is the high byte of the segment length, so 0xFF claims at least 65280 bytes. Scan +
  // 5 is the first component's id, after the marker, length and count. Offset 2 is the low byte of
  // the header's width, changed from 8 to 16 while the JPEG stays 8 wide.
  const Case cases[] = {
      {"no start-of-image marker", kPayload + 1, 0x00},
      {"Huffman table longer than the stream", huffman + 2, 0xFF},
      {"scan naming a component that does not exist", scan + 5, 0x7F},
      {"header wider than the stream", 2, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    bytes[c.at] = c.value;
    xkImage* image = xk_Image_NewRecord("corrupt");
    EXPECT_FALSE(xk_Texture_ReadFromMemory(image, bytes.data(), bytes.size()));
    EXPECT_EQ(image->pixels, nullptr);
    xk_Image_Release(image);
    EXPECT_EQ(xk_Images_LiveCount(), 0);
  }
  // The untouched bytes must still load, which shows that the failures above come from the damage.
  xkImage* image = xk_Image_NewRecord("intact");
  EXPECT_TRUE(xk_Texture_ReadFromMemory(image, good.data(), good.size()));
  xk_Image_Release(image);
}

TEST_F(Mutations, RandomMutationsFailCleanly) {
  // The fixed seed repeats the same mutations on every run, so a failure can be reproduced.
  std::mt19937 random(1234);
  for (const Fixture& f : AllFixtures()) {
    SCOPED_TRACE(f.name);
    for (int round = 0; round < 10000; ++round) {
      // Each round starts from the intact file, so damage does not pile up and most of the
      // structure survives to lead the readers deeper.
      std::vector<uint8_t> bytes = f.bytes;
      const int changes = 1 + int(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const size_t at = random() % bytes.size();
        // Random bytes reach arbitrary values, single flipped bits stay close to the valid file,
        // and 0xFF or 0x00 push sizes and counts to their extremes.
        switch (random() % 3) {
          case 0: bytes[at] = uint8_t(random()); break;
          case 1: bytes[at] ^= uint8_t(1u << (random() % 8)); break;
          default: bytes[at] = uint8_t(random() % 2 ? 0xFF : 0x00); break;
        }
      }
      ReadOnce(f, bytes);
    }
  }
}

}  // namespace
}  // namespace XK::TexturePack::Test
