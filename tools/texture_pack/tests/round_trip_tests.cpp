// Writer -> reader -> lock and read back, for every format the readers take, on the null device
// and on the headless OpenGL device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/foundation/core/error.h"
#include "engine/images/image.h"
#include "platform/gpu/format.h"
#include "engine/images/image_device.h"
#include "engine/images/image_formats.h"
#include "engine/images/pixel_convert.h"
#include "engine/images/tests/image_fixture.h"
#include "tools/texture_pack/tests/fixtures.h"

namespace XK::TexturePack::Test {
namespace {

// What the device format keeps of a colour.
uint32_t Through(GpuFormat format, uint32_t c, const uint8_t* palette) {
  // A single pixel cannot show what these formats keep: P8 depends on its palette and compressed
  // formats on whole blocks. The colour is passed on unchanged and the caller's tolerance covers
  // the loss.
  if (format == GpuFormat::P8 || XK::xk_Gpu_FormatInfo(format).compressed) return c;
  uint8_t bytes[16] = {};
  uint32_t back = 0;
  // Converting there and back gives the expected colour the same rounding as the device's copy. A
  // 5-bit channel, for instance, loses its low three bits on both sides.
  xk_Pixels_FromArgb(format, &c, 1, 1, bytes, 16);
  xk_Pixels_ToArgb(format, bytes, 16, 1, 1, palette, &back);
  return back;
}

// Unlike a colour-only comparison, this covers all four channels, so a wrong alpha fails too.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int k = 0; k < 32; k += 8)
    if (std::abs(int(a >> k & 255) - int(b >> k & 255)) > tolerance) return false;
  return true;
}

// Locks level 0 (or a face) and compares it with the expected colours.
void ExpectPixels(xkImage* image, int face, const std::vector<uint32_t>& expected, uint32_t width, int tolerance) {
  // The pixels and pitch read below belong to this lock and are used only until the unlock at the
  // end. Face -1 is what callers pass for images that are not cubes.
  ASSERT_EQ(xk_Image_Lock(image, face), 0);
  const GpuFormat format = GpuFormat(image->deviceFormat);
  // The height follows from the list, which must hold whole rows: 48 colours at width 8 make 6
  // rows.
  const uint32_t height = uint32_t(expected.size() / width);
  std::vector<uint32_t> argb(expected.size());
  ASSERT_TRUE(xk_Pixels_ToArgb(format, image->pixels, image->pitch, width, height, image->palette, argb.data()))
      << uint32_t(format);
  int wrong = 0;
  for (size_t i = 0; i < argb.size(); ++i) {
    // The device may hold the image in another format than the file, so the expectation is passed
    // through the format actually locked.
    const uint32_t want = Through(format, expected[i], image->palette);
    // The count rises only for wrong pixels, and only the first three are reported, so one broken
    // format does not flood the log.
    if (!Near(argb[i], want, tolerance) && ++wrong < 4)
      ADD_FAILURE() << "pixel " << i << ": " << std::hex << argb[i] << " expected " << want << " format " << std::dec
                    << uint32_t(format);
  }
  xk_Image_Unlock(image, face);
}

// Runs each test once per backend and skips it where that device cannot be started.
class RoundTrip : public XK::Test::ImageDeviceTest, public ::testing::WithParamInterface<GpuBackend> {
 protected:
  void SetUp() override {
    if (!StartDevice(GetParam())) GTEST_SKIP() << "no device of this backend here";
  }
};

TEST_P(RoundTrip, TextureFilesInEveryStoredFormat) {
  for (const TdxCase& c : TdxCases()) {
    SCOPED_TRACE(c.name);
    const bool grey = c.format == GpuFormat::L8;
    // L8 gets a grey picture, because only the red channel survives in it, and block formats get
    // one colour per 4 x 4 block.
    const Picture picture = TestPicture(8, 8, grey, IsBlock(c.format));
    const std::vector<uint8_t> bytes = WriteTdx({picture}, OptionsOf(c));
    ASSERT_FALSE(bytes.empty());
    xkImage* image = xk_Image_NewRecord(c.name);
    ASSERT_TRUE(xk_Texture_ReadFromMemory(image, bytes.data(), bytes.size()));
    EXPECT_EQ(image->width, 8);
    // Stored levels come from the header; a JPEG stores one and the device makes the whole chain.
    const int storedLevels = bytes[6] | bytes[7] << 8;
    // A picture of 8 x 8 stores the levels 8, 4, 2 and 1, hence four.
    EXPECT_EQ(storedLevels, c.jpeg ? 1 : 4);
    EXPECT_EQ(image->levelCount, c.jpeg ? 4 : storedLevels);
    std::vector<uint32_t> expected;
    // A grey JPEG is expected back as white with the luminance in alpha: red 0x80 becomes
    // 0x80FFFFFF. Other cases take their colours from Expected.
    for (uint32_t p : picture.argb)
      expected.push_back(c.jpeg && grey ? (p >> 16) << 24 | 0x00FFFFFF : Expected(c.format, p));
    ExpectPixels(image, -1, expected, 8, c.tolerance);
    // The palette type is checked only where the device kept P8; otherwise the image has been
    // expanded to another format.
    if (c.format == GpuFormat::P8 && image->deviceFormat == uint32_t(GpuFormat::P8)) {
      EXPECT_EQ(image->type, c.flagsA & 0x10 ? XK_IMAGE_ALPHA : XK_IMAGE_CLUT8);
    }
    xk_Image_Release(image);
  }
}

TEST_P(RoundTrip, CubeTextureFacesInOrder) {
  std::vector<Picture> faces;
  for (uint32_t f = 0; f < 6; ++f) {
    Picture p = TestPicture(4, 4);
    // Each face gets its own blue value, 0, 40, 80 and so on to 200, so with a tolerance of 0
    // swapped faces cannot pass.
    for (uint32_t& c : p.argb) c = 0xFF000000u | f * 40;
    faces.push_back(p);
  }
  TdxOptions options;
  const std::vector<uint8_t> bytes = WriteTdx(faces, options);
  xkImage* image = xk_Image_NewRecord("cube");
  ASSERT_TRUE(xk_Texture_ReadFromMemory(image, bytes.data(), bytes.size()));
  EXPECT_EQ(image->kind, XK_IMAGE_KIND_CUBE);
  for (int f = 0; f < 6; ++f) ExpectPixels(image, f, faces[size_t(f)].argb, 4, 0);
  xk_Image_Release(image);
}

TEST_P(RoundTrip, ImageMapsInEveryKindAndCoding) {
  for (const ImgCase& c : ImgCases()) {
    SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " coding " << int(c.coding));
    // The 8 x 6 size makes swapped sides show and gives a height that is not a multiple of 4.
    ImgRecord record = RecordOf(c, 8, 6);
    record.userValue = 77;
    record.dataBlock = {9, 8, 7};
    const std::vector<uint8_t> bytes = WriteImg({record});
    xkImage* image = xk_ImageMap_Parse(bytes.data(), bytes.size(), "map");
    ASSERT_TRUE(image) << xk_LastError();
    EXPECT_EQ(image->userValue, 77u);
    ASSERT_EQ(image->dataBlockSize, 3);
    EXPECT_EQ(image->dataBlock[2], 7);
    std::vector<uint32_t> expected;
    for (uint32_t p : record.picture.argb) {
      // The expected colour depends on what a kind keeps: 0 and 5 come back opaque, 2 keeps alpha
      // over white with clear pixels all zero, and 9 keeps only alpha and red.
      switch (c.kind) {
        case 0: case 5: expected.push_back(p | 0xFF000000u); break;
        case 2: expected.push_back(p >> 24 ? (p & 0xFF000000u) | 0x00FFFFFF : 0); break;
        case 3: case 4: {
          // For kinds 3 and 4 the record's pixels are palette indices, at most 15 or 255, so the
          // colour is looked up in the palette the image was read with, four bytes an entry as
          // red, green, blue, alpha.
          const uint8_t* e = image->palette + 4 * p;
          expected.push_back(uint32_t(e[3]) << 24 | uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2]);
          break;
        }
        case 9: expected.push_back((p & 0xFFFF0000u)); break;
        default: expected.push_back(p); break;
      }
    }
    // Kind 3 trees and predictive codes carry width x height / 2 bytes: all of them here.
    ExpectPixels(image, -1, expected, 8, 0);
    // The exact comparison has to come before this, since the uploaded texture may have less
    // precision.
    ASSERT_EQ(xk_Image_Upload(image), 0);
    EXPECT_TRUE(image->textureFlags & XK_IMAGE_TEX_MANAGED);
    // After the upload the picture is in the managed texture, compressed or not.
    const bool compressed = image->textureFlags & XK_IMAGE_TEX_COMPRESSED;
    // The limit of 17 is one step of a 4-bit channel, 255 / 15; block compression is allowed 40.
    ExpectPixels(image, -1, expected, 8, compressed ? 40 : 17);
    xk_Image_Release(image);
  }
}

// The lambda ends each test's name in Null or Gl, so a failure shows its backend.
INSTANTIATE_TEST_SUITE_P(Devices, RoundTrip, ::testing::Values(GpuBackend::Null, GpuBackend::Gl),
                         [](const auto& info) { return info.param == GpuBackend::Null ? "Null" : "Gl"; });

}  // namespace
}  // namespace XK::TexturePack::Test
