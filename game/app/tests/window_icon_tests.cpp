// The window icon's picture from an image-map record: the pixels in order, and every record
// that is not a fitting picture refused without a crash.
#include "game/app/window_icon.h"

#include <gtest/gtest.h>

namespace {

// One uncompressed IMAGEMAP record (version 0x0101) of a picture of the given kind; kind 1
// stores A, R, G, B bytes per pixel.
std::vector<uint8_t> IconRecord(int width, int height, uint8_t kind, const std::vector<uint32_t>& argb)
{
  std::vector<uint8_t> out = {'I', 'M', 'A', 'G', 'E', 'M', 'A', 'P', 0x01, 0x01, 0, 0, kind, 0, 0, 0};
  const uint32_t size = uint32_t(argb.size() * 4);
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(uint8_t(size >> shift));
  for (int v : {width, height}) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  out.insert(out.end(), 4, 0); // user value
  for (uint32_t c : argb)
    for (int shift : {24, 16, 8, 0})
      out.push_back(uint8_t(c >> shift));
  return out;
}

std::vector<uint32_t> IconPixels(int side)
{
  std::vector<uint32_t> argb(size_t(side) * size_t(side));
  for (size_t i = 0; i < argb.size(); ++i)
    argb[i] = uint32_t(0x80000000u | i * 0x010203u);
  return argb;
}

TEST(WindowIcon, PictureComesOutInArgbRowsTopFirst)
{
  const std::vector<uint32_t> argb = IconPixels(kWindowIconSide);
  const std::vector<uint8_t> record = IconRecord(kWindowIconSide, kWindowIconSide, 1, argb);
  EXPECT_EQ(xk_WindowIcon_Picture(record.data(), record.size(), kWindowIconSide), argb);
}

TEST(WindowIcon, RecordsThatAreNoFittingPictureGiveNothing)
{
  const std::vector<uint32_t> small = IconPixels(16);
  const std::vector<uint8_t> wrongSize = IconRecord(16, 16, 1, small);
  const std::vector<uint8_t> noAlpha = IconRecord(kWindowIconSide, kWindowIconSide, 0, IconPixels(kWindowIconSide));
  std::vector<uint8_t> truncated = IconRecord(kWindowIconSide, kWindowIconSide, 1, IconPixels(kWindowIconSide));
  truncated.resize(truncated.size() / 2);
  const std::vector<uint8_t> junk(40, 0x5A);
  for (const std::vector<uint8_t>* bytes : {&wrongSize, &noAlpha, static_cast<const std::vector<uint8_t>*>(&truncated), &junk})
    EXPECT_TRUE(xk_WindowIcon_Picture(bytes->data(), bytes->size(), kWindowIconSide).empty());
  EXPECT_TRUE(xk_WindowIcon_Picture(nullptr, 0, kWindowIconSide).empty());
}

} // namespace
