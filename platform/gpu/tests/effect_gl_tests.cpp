// An effect drawn on the headless OpenGL device: its pass sets the programs, the matrix and tint
// values, the sampler's texture and states and its render states, and the frame read back is the
// CPU's texel times tint. The frame is written as a PNG to look at.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/foundation/system/render_lock.h"
#include "platform/gpu/effect/effect.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/tests/effect_fixtures.h"

namespace XK {
namespace {

constexpr uint32_t kEffectSize = 64;
constexpr uint32_t kTexels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};  // 2 x 2, rows top first

// The layout must agree with the vertex declaration in the test: position at byte 0, texture
// coordinates at byte 16, 24 bytes a vertex.
struct EffectVertex {
  float x, y, z, w;
  float u, v;
};

TEST(GpuEffectGl, APassDrawsTheTexelTimesTheTint) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  // A machine without such a device skips the test, while a device that cannot be created on an
  // existing system fails it.
  if (!system) GTEST_SKIP() << "no headless OpenGL device";
  GpuPresentParameters params{};
  params.backBufferWidth = params.backBufferHeight = kEffectSize;
  params.backBufferFormat = GpuFormat::A8R8G8B8;
  params.windowed = true;
  params.autoDepthStencil = true;
  params.autoDepthStencilFormat = GpuFormat::D24S8;
  auto device = system->CreateDevice(params, &result);
  ASSERT_TRUE(device);
  // Paired with LeaveThread at the end; the effect and the resources are made, used and released
  // between the two.
  device->EnterThread();

  // Declared before the effect, so that it is destroyed after it; the options hold only its
  // address.
  GpuEffectPool pool;
  GpuEffectOptions options;
  // The fixture names its vertex profile through this macro, so it has to stand for a real one.
  options.macros = {{"DEBUG_SAFE_VS_3_0", "vs_3_0"}};
  options.pool = &pool;
  std::string errors;
  auto effect = GpuEffect::Create(device.get(), XK::Test::kTestEffect, options, &result, &errors);
  ASSERT_TRUE(effect) << errors;

  GpuTexture texture;
  ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
  GpuSurface level;
  ASSERT_EQ(device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level), kGpuOk);
  GpuLockedRect locked;
  ASSERT_EQ(device->LockRect(level, nullptr, 0, &locked), kGpuOk);
  // Rows are placed by the locked pitch, which may be larger than the 8 bytes two texels take.
  for (uint32_t y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(locked.bits) + y * uint32_t(locked.pitch), kTexels + 2 * y, 8);
  ASSERT_EQ(device->UnlockRect(level), kGpuOk);

  // Pixel coordinates to clip space for row vectors, as mul(pos, M) reads it.
  const float toClip[16] = {2.0f / kEffectSize, 0, 0, 0, 0, -2.0f / kEffectSize, 0, 0, 0, 0, 1, 0, -1, 1, 0, 1};
  // With this matrix x = 63.5 becomes 63.5 * 2 / 64 - 1 = 0.984375; y is negated, so that row 0 is
  // at the top.
  ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(0, "matWorldViewProjection"), toClip), kGpuOk);
  ASSERT_EQ(effect->SetTexture(effect->GetParameterByName(0, "texDiffuse"), texture), kGpuOk);

  const GpuVertexElement elements[] = {{0, 0, GpuDeclType::Float4, 0, GpuDeclUsage::Position, 0},
                                       {0, 16, GpuDeclType::Float2, 0, GpuDeclUsage::TexCoord, 0},
                                       kGpuDeclEnd};
  GpuDeclaration declaration;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), kGpuOk);
  // The half-pixel offset puts pixel centres on whole coordinates, as in Direct3D 9: pixel x gets
  // u = (x + 0.5) / 64.
  const float e = -0.5f, f = kEffectSize - 0.5f;
  const EffectVertex quad[6] = {{e, e, 0.5f, 1, 0, 0}, {f, e, 0.5f, 1, 1, 0}, {f, f, 0.5f, 1, 1, 1},
                          {e, e, 0.5f, 1, 0, 0}, {f, f, 0.5f, 1, 1, 1}, {e, f, 0.5f, 1, 0, 1}};
  GpuBuffer buffer;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof(quad), 0, &buffer), kGpuOk);
  void* data = nullptr;
  ASSERT_EQ(device->LockBuffer(buffer, 0, 0, 0, &data), kGpuOk);
  std::memcpy(data, quad, sizeof(quad));
  ASSERT_EQ(device->UnlockBuffer(buffer), kGpuOk);

  // The grey is 32 in each channel, while the expected values are 0, 64, 128 or 255, so a pixel
  // the quad misses fails the comparison.
  device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF202020u, 1.0f, 0);
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, buffer, 0, sizeof(EffectVertex));
  uint32_t passes = 0;
  // No technique was chosen; the states checked below are those of PC_DX9, the first in the file.
  ASSERT_EQ(effect->Begin(&passes, 0), kGpuOk);
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(effect->BeginPass(0), kGpuOk);
  // Read while the pass is open, to show that BeginPass has already put the pass's states on the
  // device.
  EXPECT_EQ(device->GetRenderState(GpuRenderState::CullMode), uint32_t(GpuCull::None));
  EXPECT_EQ(device->GetRenderState(GpuRenderState::ZEnable), 0u);
  ASSERT_EQ(device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 2), kGpuOk);
  ASSERT_EQ(effect->EndPass(), kGpuOk);
  ASSERT_EQ(effect->End(), kGpuOk);

  std::vector<uint8_t> argb;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
  ASSERT_EQ(xk_Gpu_WritePng("xk_gpu_effect_quad.png", argb.data(), w, h), kGpuOk);
  const float tint[4] = {1.0f, 0.5f, 0.25f, 1.0f};  // r, g, b, a
  for (uint32_t y = 0; y < kEffectSize; ++y)
    for (uint32_t x = 0; x < kEffectSize; ++x) {
      // Point magnification gives each texel a 32 x 32 block with hard edges. Pixel (40, 10) takes
      // row 0, column 1, the green texel.
      const uint32_t texel = kTexels[(y * 2 / kEffectSize) * 2 + x * 2 / kEffectSize];
      const uint8_t* p = &argb[(y * kEffectSize + x) * 4];
      uint32_t got;
      std::memcpy(&got, p, 4);
      // Red, green and blue sit at shifts 16, 8 and 0; alpha is not compared.
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        // Rounded to nearest: 255 * 0.5 gives 128 for green and 255 * 0.25 gives 64 for blue. The
        // comparison below allows two levels of difference.
        const int want = int(float((texel >> shift) & 0xFF) * tint[c] + 0.5f);
        ASSERT_NEAR(int((got >> shift) & 0xFF), want, 2) << "pixel " << x << ", " << y;
      }
    }
  // The effect was given the device as a plain pointer and the texture as a value, so it goes
  // before both.
  effect.reset();
  device->ReleaseTexture(texture);
  device->ReleaseBuffer(buffer);
  device->LeaveThread();
}

}  // namespace
}  // namespace XK
