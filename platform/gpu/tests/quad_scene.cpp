/*
 * Draws rectangles through an IGpuDevice and computes on the CPU what the textured ones should
 * look like. Create must run first, since it stores the device and builds the programs,
 * declaration and vertex buffer that Draw binds; SetTargetSize then loads the projection which the
 * vertex program reads. Texel defines the texture's content for both CreateQuadTexture and
 * QuadReference, so the uploaded image and the expected one cannot drift apart.
 */
#include "platform/gpu/tests/quad_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/gpu/shader/hlsl_translate.h"
#include "platform/gpu/tests/shader_table.h"
#include "testsupport/pixel_channel.h"

namespace XK::Test {
namespace {

// The offsets must follow QuadVertex: four position floats fill bytes 0 to 15, two texture
// coordinates 16 to 23, and the colour starts at 24.
constexpr GpuVertexElement kQuadElements[] = {
    {0, 0, GpuDeclType::Float4, 0, GpuDeclUsage::Position, 0},
    {0, 16, GpuDeclType::Float2, 0, GpuDeclUsage::TexCoord, 0},
    {0, 24, GpuDeclType::Color, 0, GpuDeclUsage::Color, 0},
    kGpuDeclEnd,
};

constexpr const char* kColourPixel = "float4 ps_main(float4 col : COLOR0) : COLOR0 { return col; }";

// Draw's limit as well as the buffer's size: at 6 vertices each, ten rectangles fit in one call.
constexpr uint32_t kMaxVertices = 64;

// Red holds x and green y, which fit in 8 bits because the texture is 256 wide and high. Blue
// wraps: x = 40, y = 0 gives 280 & 0xFF = 0x18, so the texel is 0xFF280018.
uint32_t Texel(uint32_t x, uint32_t y) { return 0xFF000000u | (x << 16) | (y << 8) | ((x * 7 + y * 13) & 0xFF); }

}  // namespace

void QuadScene::Create(IGpuDevice* device) {
  // Set before the Program calls below, which create through it. The scene does not own the
  // device, which must outlive it.
  m_device = device;
  vertex = Program(kQuadVertex, "vs_3_0");
  colour = Program(kColourPixel, "ps_3_0");
  textured = Program(kQuadPixel, "ps_3_0");
  ASSERT_EQ(device->CreateVertexDeclaration(kQuadElements, &m_declaration), kGpuOk);
  ASSERT_EQ(device->CreateVertexBuffer(kMaxVertices * sizeof(QuadVertex), kGpuUsageDynamic, &m_vertices), kGpuOk);
}

void QuadScene::SetTargetSize(uint32_t width, uint32_t height) {
  // The engine's 2D projection, mul(pos, M) with M in c11..c14.
  const float m[16] = {2.0f / float(width), 0, 0, -1, 0, -2.0f / float(height), 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
  // Each register holds the factors for one output component. With width 256, c11 maps x = 0 to -1
  // and x = 256 to 1; c12 has a negative scale, so y = 0 lands at the top, 1.
  ASSERT_EQ(m_device->SetVertexConstants(11, m, 4), kGpuOk);
}

GpuProgram QuadScene::Program(const char* source, const char* profile) {
  std::string glsl, errors;
  // The profile's first letter picks both the entry point and the create call, so sources must
  // name their function vs_main or ps_main.
  const bool vertexStage = profile[0] == 'v';
  EXPECT_EQ(xk_Shader_TranslateHlsl(source, vertexStage ? "vs_main" : "ps_main", profile, &glsl, &errors), kGpuOk)
      << errors;
  GpuProgram p;
  const int r = vertexStage ? m_device->CreateVertexProgram(glsl, &p, &errors)
                            : m_device->CreatePixelProgram(glsl, &p, &errors);
  EXPECT_EQ(r, kGpuOk) << errors << "\n" << glsl;
  return p;
}

int QuadScene::Draw(const std::vector<QuadVertex>& vertices, GpuProgram pixel, GpuProgram vertexProgram) {
  // Refused before the device is touched, as the copy below would run past the buffer.
  if (vertices.size() > kMaxVertices) return kGpuErrorInvalidCall;
  void* data = nullptr;
  if (int r = m_device->LockBuffer(m_vertices, 0, 0, kGpuLockDiscard, &data)) return r;
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(QuadVertex));
  if (int r = m_device->UnlockBuffer(m_vertices)) return r;
  m_device->SetVertexDeclaration(m_declaration);
  m_device->SetStreamSource(0, m_vertices, 0, sizeof(QuadVertex));
  // An id of 0, as in the default argument, stands for the scene's own vertex program.
  m_device->SetVertexProgram(vertexProgram.id ? vertexProgram : vertex);
  m_device->SetPixelProgram(pixel);
  // Division drops an incomplete triangle: 7 vertices draw 2.
  return m_device->DrawPrimitive(GpuPrimitive::TriangleList, 0, uint32_t(vertices.size() / 3));
}

std::vector<QuadVertex> QuadScene::Rect(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
  // Pixel centres are on integers, so edges lie half a pixel lower: x from 0 to 8 becomes -0.5 to
  // 7.5, which takes in centres 0 to 7.
  const QuadVertex a{x0 - 0.5f, y0 - 0.5f, z, 1, 0, 0, argb}, b{x1 - 0.5f, y0 - 0.5f, z, 1, 1, 0, argb},
      c{x1 - 0.5f, y1 - 0.5f, z, 1, 1, 1, argb}, d{x0 - 0.5f, y1 - 0.5f, z, 1, 0, 1, argb};
  return {a, b, c, a, c, d};
}

GpuTexture CreateQuadTexture(IGpuDevice* device) {
  GpuTexture texture;
  EXPECT_EQ(device->CreateTexture(kQuadTextureSize, kQuadTextureSize, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
  GpuSurface level;
  EXPECT_EQ(device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level), kGpuOk);
  GpuLockedRect locked;
  EXPECT_EQ(device->LockRect(level, nullptr, 0, &locked), kGpuOk);
  // EXPECT does not stop the function, so a lock that gave no memory must end it here, before the
  // writes.
  if (!locked.bits) return texture;
  for (uint32_t y = 0; y < kQuadTextureSize; ++y)
    for (uint32_t x = 0; x < kQuadTextureSize; ++x) {
      const uint32_t p = Texel(x, y);
      std::memcpy(static_cast<uint8_t*>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, &p, 4);
    }
  EXPECT_EQ(device->UnlockRect(level), kGpuOk);
  return texture;
}

std::vector<uint32_t> QuadReference(uint32_t size) {
  // Bilinear filtering with clamped edges, sampled at each pixel's centre.
  auto sample = [](float u, float v) {
    // Texel centres are at half positions. At size 256, pixel 3 gives tx = 3 and reads one texel
    // exactly; at size 128, pixel 0 gives 0.5 and mixes texels 0 and 1 equally.
    const float tx = u * float(kQuadTextureSize) - 0.5f, ty = v * float(kQuadTextureSize) - 0.5f;
    const float fx = std::floor(tx), fy = std::floor(ty);
    const float wx = tx - fx, wy = ty - fy;
    // Clamping comes before the conversion because a negative float such as -1 has no defined
    // uint32_t value.
    auto clamp = [](float t) { return uint32_t(std::clamp(t, 0.0f, float(kQuadTextureSize - 1))); };
    const uint32_t x0 = clamp(fx), x1 = clamp(fx + 1), y0 = clamp(fy), y1 = clamp(fy + 1);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const float top = float(Channel(Texel(x0, y0), shift)) * (1 - wx) + float(Channel(Texel(x1, y0), shift)) * wx;
      const float bottom = float(Channel(Texel(x0, y1), shift)) * (1 - wx) + float(Channel(Texel(x1, y1), shift)) * wx;
      out |= uint32_t(std::lround(top * (1 - wy) + bottom * wy)) << shift;
    }
    return out;
  };
  std::vector<uint32_t> reference(size_t(size) * size);
  for (uint32_t y = 0; y < size; ++y)
    for (uint32_t x = 0; x < size; ++x)
      reference[size_t(y) * size + x] = sample((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  return reference;
}

// Alpha counts like the colour channels, and a count of 0 gives 0.
int WorstChannelDifference(const uint8_t* argb, const uint32_t* reference, size_t count) {
  int worst = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t p;
    std::memcpy(&p, argb + i * 4, 4);
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(Channel(p, shift) - Channel(reference[i], shift)));
  }
  return worst;
}

}  // namespace XK::Test
