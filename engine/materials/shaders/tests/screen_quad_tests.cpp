// A pre-transformed quad drawn with the fixed screen program and a built-in pixel program lands
// on the pixels its corners name, coloured as the program computes (texture times vertex colour,
// doubled); the frame is written as a PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/materials/shaders/builtin_pixel_shaders.h"
#include "engine/materials/shaders/shader_table.h"
#include "engine/materials/shaders/tests/shader_test_device.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/render/vertex_format.h"

namespace XK::Test {
namespace {

constexpr uint32_t kScreenFormat = 0x1 | 0x800 | 0x2000;  // screen position, colour, one set

// Must match kScreenFormat field for field: 12 bytes of position, 4 of colour and 8 of coordinates
// give 24. The size check in the test catches a wrong total but not a wrong order.
struct ScreenVertex {
  float x, y, z;
  uint32_t colour;  // 0xAARRGGBB
  float u, v;
};

using ScreenQuad = ShaderDeviceTest;

TEST_F(ScreenQuad, LandsOnItsPixelsWithTheBuiltInColour) {
  IGpuDevice* d = Device();
  InstallDeclarationHooks();
  ASSERT_EQ(xk_PixelShaders_BuildBuiltIn(), 0);
  ASSERT_EQ(xk_VertexFormat_GetVertexSize(kScreenFormat), sizeof(ScreenVertex));
  xk_SetUtilityShaderConstants();
  // A pre-transformed format is expected to give -1 instead of a record index, as the fixed screen
  // program serves it.
  EXPECT_EQ(xk_SetVertexShaderForFormat(false, {}, 0, kScreenFormat, nullptr, 0, 0), -1);
  xk_SetBuiltInPixelShader(XK_PS_TEXTURE_COLOUR_X2);

  GpuTexture grey;
  ASSERT_EQ(d->CreateTexture(1, 1, 1, 0, GpuFormat::A8R8G8B8, &grey), kGpuOk);
  GpuSurface level;
  d->GetSurfaceLevel(grey, GpuCubeFace::PositiveX, 0, &level);
  GpuLockedRect locked;
  ASSERT_EQ(d->LockRect(level, nullptr, 0, &locked), kGpuOk);
  // 0x80 is 128/255, about 0.502, so doubling gives 1.004 times the vertex colour: 0xB0 (176)
  // comes out near 177, which the tolerance of 3 absorbs.
  const uint32_t half = 0xFF808080u;
  std::memcpy(locked.bits, &half, 4);
  d->UnlockRect(level);
  d->SetTexture(0, grey);

  const uint32_t colour = 0xFF3070B0u;
  // Strip order: top left, top right, bottom left, bottom right. The texture has a single texel,
  // so the coordinates do not affect the colour.
  const ScreenVertex quad[4] = {{16, 16, 0.5f, colour, 0, 0}, {48, 16, 0.5f, colour, 1, 0},
                                {16, 40, 0.5f, colour, 0, 1}, {48, 40, 0.5f, colour, 1, 1}};
  GpuBuffer vb;
  void* data = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof quad, kGpuUsageWriteOnly, &vb), kGpuOk);
  d->LockBuffer(vb, 0, 0, 0, &data);
  std::memcpy(data, quad, sizeof quad);
  d->UnlockBuffer(vb);
  // Only the colour target is cleared below, so depth testing is off to keep old depth values from
  // rejecting the quad; without culling, the strip's winding does not matter.
  d->SetRenderState(GpuRenderState::ZEnable, 0);
  d->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::None));
  d->Clear(kGpuClearTarget, 0xFF000000u, 1.0f, 0);
  d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  ASSERT_EQ(d->DrawPrimitive(GpuPrimitive::TriangleStrip, 0, 2), kGpuOk);

  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  ASSERT_EQ(d->ReadRenderTarget(&pixels, &width, &height), kGpuOk);
  EXPECT_EQ(xk_Gpu_WritePng("screen_quad.png", pixels.data(), width, height), kGpuOk);
  auto at = [&](uint32_t x, uint32_t y) {
    uint32_t p;
    std::memcpy(&p, &pixels[(y * width + x) * 4], 4);
    return p;
  };
  // Compares blue, green and red at shifts 0, 8 and 16; the loop stops before 24, so alpha is not
  // checked.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 3) return false;
    return true;
  };
  // Inside: 0.5 * colour * 2; the edges at 16 and 48 across, 16 and 40 down.
  for (auto [x, y] : {std::pair{17u, 17u}, {46u, 38u}, {32u, 28u}}) EXPECT_TRUE(near(at(x, y), colour)) << x << "," << y << " " << std::hex << at(x, y);
  // Each point lies about two pixels beyond one edge, such as 14 before the left edge at 16 or 42
  // below the bottom at 40, so a quad that spills over is caught.
  for (auto [x, y] : {std::pair{14u, 17u}, {50u, 38u}, {32u, 14u}, {32u, 42u}}) EXPECT_TRUE(near(at(x, y), 0xFF000000u)) << x << "," << y;
  d->ReleaseBuffer(vb);
  d->ReleaseTexture(grey);
}

}  // namespace
}  // namespace XK::Test
