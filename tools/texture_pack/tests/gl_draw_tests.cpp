// Textures read from files and drawn by the headless OpenGL device: what reaches the screen is
// the picture (within the format's precision), and the frame is written as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/images/image.h"
#include "engine/images/image_map.h"
#include "engine/images/tests/image_fixture.h"
#include "engine/images/texture_file.h"
#include "platform/gpu/tests/quad_scene.h"
#include "tools/texture_pack/tests/fixtures.h"

namespace XK::TexturePack::Test {
namespace {

// Side of the test picture and of the square drawn and read back; it must fit in the 64 x 64
// frame.
constexpr uint32_t kPicture = 16;

// Starts the OpenGL device with a quad scene for each test, or skips the test where there is none.
// Draw relies on that setup and returns only the part of the frame the picture covers.
class GlDraw : public XK::Test::ImageDeviceTest {
 protected:
  void SetUp() override {
    if (!StartDevice(GpuBackend::Gl)) GTEST_SKIP() << "no headless OpenGL device here";
    RenderLockScope lock;
    m_scene.Create(m_device.get());
    m_scene.SetTargetSize(64, 64);
  }
  void TearDown() override {
    XK::Test::ImageDeviceTest::TearDown();
  }

  // Draws the image's texture 1:1 at the top left of a render-target image with point sampling
  // and reads the frame back.
  std::vector<uint32_t> Draw(const xkImage* image, const char* png) {
    xkImage* frame = xk_Image_Create(XK_IMAGE_CREATE_RENDER_TARGET, "frame", 64, 64, XK_IMAGE_8888);
    EXPECT_TRUE(frame && frame->levelSurface.id);
    RenderLockScope lock;
    EXPECT_EQ(m_device->SetRenderTarget(0, frame->levelSurface), kGpuOk);
    m_device->SetRenderState(GpuRenderState::ZEnable, 0);
    // With the depth test off and no depth surface bound, nothing but the quad's own coverage
    // decides which pixels are written.
    m_device->SetDepthStencilSurface({});
    // Opaque black makes any pixel the quad fails to cover show up as a difference in the
    // comparison.
    m_device->Clear(kGpuClearTarget, 0xFF000000u, 1.0f, 0);
    m_device->SetTexture(0, image->texture);
    // Point filtering without mip levels gives each pixel exactly one texel. Linear filtering
    // could blend neighbouring colours and push the result past the small tolerances used below.
    for (auto [state, value] : {std::pair{GpuSamplerState::MinFilter, uint32_t(GpuFilter::Point)},
                                std::pair{GpuSamplerState::MagFilter, uint32_t(GpuFilter::Point)},
                                std::pair{GpuSamplerState::MipFilter, uint32_t(GpuFilter::None)},
                                std::pair{GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp)},
                                std::pair{GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp)}})
      m_device->SetSamplerState(0, state, value);
    EXPECT_EQ(m_scene.Draw(XK::Test::QuadScene::Rect(0, 0, kPicture, kPicture, 0.5f, 0xFFFFFFFFu), m_scene.textured),
              kGpuOk);
    std::vector<uint8_t> argb;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
    // Written before the caller compares anything, so the frame can be looked at even when the
    // comparison fails.
    xk_Gpu_WritePng(png, argb.data(), w, h);
    std::vector<uint32_t> picture(kPicture * kPicture);
    // Rows are picked out of the wider frame: at a width of 64, row 1 starts at byte 1 * 64 * 4 =
    // 256, while the result is packed at 16 pixels a row.
    for (uint32_t y = 0; y < kPicture; ++y) std::memcpy(&picture[y * kPicture], &argb[(size_t(y) * w) * 4], kPicture * 4);
    // The back buffer is bound again before the frame is released, so that the device is not left
    // drawing to a released image's surface.
    m_device->SetRenderTarget(0, m_device->GetBackBuffer());
    xk_Image_Release(frame);
    return picture;
  }

  XK::Test::QuadScene m_scene;
};

TdxOptions Dxt1() {
  TdxOptions options;
  options.format = GpuFormat::DXT1;
  return options;
}

ImgRecord RleRecord(const Picture& picture) {
  ImgRecord record;
  record.picture = picture;
  record.kind = 1;
  record.flags = XK_IMG_COMPRESSED | XK_IMG_KEEP_UNCOMPRESSED | XK_IMG_HIGH_COLOUR;
  return record;
}

// Largest difference in any blue, green or red channel; alpha is left out because k stops before
// 24. The first list sets the length, so the second must be at least as long.
int Worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int k = 0; k < 24; k += 8) worst = std::max(worst, std::abs(int(a[i] >> k & 255) - int(b[i] >> k & 255)));
  return worst;
}

TEST_F(GlDraw, UploadedTexturesDrawTheirPictures) {
  // One colour per 4 x 4 block leaves DXT1 only the rounding of its 5-6-5 colours to lose. Red and
  // blue then move in steps of about 8, which the tolerance of 12 allows for.
  Picture picture = TestPicture(kPicture, kPicture, false, true);
  for (uint32_t& c : picture.argb) c |= 0xFF000000u;  // opaque: the colour reaches the frame as it is
  struct Case {
    const char* png;
    std::vector<uint8_t> bytes;
    bool tdx;
    int tolerance;
  } cases[] = {
      {"images_gl_tdx_a8r8g8b8.png", WriteTdx({picture}, TdxOptions{}), true, 1},
      {"images_gl_tdx_dxt1.png", WriteTdx({picture}, Dxt1()), true, 12},
      {"images_gl_img_rle.png", WriteImg({RleRecord(picture)}), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.png);
    xkImage* image = nullptr;
    if (c.tdx) {
      image = xk_Image_NewRecord("gl");
      ASSERT_TRUE(xk_Texture_ReadFromMemory(image, c.bytes.data(), c.bytes.size()));
    } else {
      // An image map is first parsed into pixels and needs the upload below before Draw can bind
      // its texture; a texture file goes to Draw straight after the read.
      image = xk_ImageMap_Parse(c.bytes.data(), c.bytes.size(), "gl");
      ASSERT_TRUE(image);
      ASSERT_EQ(xk_Image_Upload(image), 0);
    }
    const std::vector<uint32_t> drawn = Draw(image, c.png);
    EXPECT_LE(Worst(drawn, picture.argb), c.tolerance);
    xk_Image_Release(image);
  }
}

}  // namespace
}  // namespace XK::TexturePack::Test
