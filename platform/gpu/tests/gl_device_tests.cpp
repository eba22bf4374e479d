// The OpenGL device, run headless (EGL surfaceless on Mesa's software rasteriser).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <thread>

#include "engine/foundation/system/render_lock.h"
#include "platform/gpu/format.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/hlsl_translate.h"
#include "platform/gpu/tests/shader_table.h"

namespace XK {
namespace {

constexpr uint32_t kSize = 128;

struct Vertex {
  float x, y, z, w;
  float u, v;
  uint32_t argb;
};

constexpr GpuVertexElement kQuadElements[] = {
    {0, 0, GpuDeclType::Float4, 0, GpuDeclUsage::Position, 0},
    {0, 16, GpuDeclType::Float2, 0, GpuDeclUsage::TexCoord, 0},
    {0, 24, GpuDeclType::Color, 0, GpuDeclUsage::Color, 0},
    kGpuDeclEnd,
};

constexpr const char* kColourPixel = "float4 ps_main(float4 col : COLOR0) : COLOR0 { return col; }";

// The engine's render lock with the device's thread hooks, as the display layer installs them:
// the first entry on a thread makes the context current there, the last exit releases it.
class RenderLockHooksScope {
 public:
  explicit RenderLockHooksScope(IGpuDevice* device) {
    RenderLockHooks hooks;
    hooks.acquired = [](void* user) { static_cast<IGpuDevice*>(user)->EnterThread(); };
    hooks.releasing = [](void* user) { static_cast<IGpuDevice*>(user)->LeaveThread(); };
    hooks.user = device;
    xk_RenderLock_SetHooks(&hooks);
  }
  ~RenderLockHooksScope() { xk_RenderLock_SetHooks(nullptr); }
  RenderLockHooksScope(const RenderLockHooksScope&) = delete;
  RenderLockHooksScope& operator=(const RenderLockHooksScope&) = delete;
};

class GlDevice : public ::testing::Test {
 public:
  void SetUp() override {
    int result = 0;
    m_system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    ASSERT_TRUE(m_system);
    GpuPresentParameters params{};
    params.backBufferWidth = params.backBufferHeight = kSize;
    params.backBufferFormat = GpuFormat::A8R8G8B8;
    params.windowed = true;
    params.autoDepthStencil = true;
    params.autoDepthStencilFormat = GpuFormat::D24S8;
    m_device = m_system->CreateDevice(params, &result);
    ASSERT_TRUE(m_device) << "no headless OpenGL 4.5 device: " << result;
    m_vs = Program(XK::Test::kQuadVertex, "vs_3_0");
    m_colourPs = Program(kColourPixel, "ps_3_0");
    m_texturePs = Program(XK::Test::kQuadPixel, "ps_3_0");
    ASSERT_EQ(m_device->CreateVertexDeclaration(kQuadElements, &m_declaration), kGpuOk);
    ASSERT_EQ(m_device->CreateVertexBuffer(64 * sizeof(Vertex), kGpuUsageDynamic, &m_vertices), kGpuOk);
    // Pixel coordinates to clip space, as the engine's 2D projection: mul(pos, M) with M in c11..c14.
    const float m[16] = {2.0f / kSize, 0, 0, -1, 0, -2.0f / kSize, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(m_device->SetVertexConstants(11, m, 4), kGpuOk);
  }

  GpuProgram Program(const char* source, const char* profile) {
    std::string glsl, errors;
    const char* entry = profile[0] == 'v' ? "vs_main" : "ps_main";
    EXPECT_EQ(xk_Shader_TranslateHlsl(source, entry, profile, &glsl, &errors), kGpuOk) << errors;
    GpuProgram p;
    const int r = profile[0] == 'v' ? m_device->CreateVertexProgram(glsl, &p, &errors)
                                    : m_device->CreatePixelProgram(glsl, &p, &errors);
    EXPECT_EQ(r, kGpuOk) << errors << "\n" << glsl;
    return p;
  }

  // Draws triangles given in pixel coordinates (the engine's: pixel centres on integers).
  int Draw(const std::vector<Vertex>& vertices, GpuProgram pixel) {
    void* data = nullptr;
    EXPECT_EQ(m_device->LockBuffer(m_vertices, 0, 0, kGpuLockDiscard, &data), kGpuOk);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
    EXPECT_EQ(m_device->UnlockBuffer(m_vertices), kGpuOk);
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetStreamSource(0, m_vertices, 0, sizeof(Vertex));
    m_device->SetVertexProgram(m_vs);
    m_device->SetPixelProgram(pixel);
    return m_device->DrawPrimitive(GpuPrimitive::TriangleList, 0, uint32_t(vertices.size() / 3));
  }

  // A rectangle as two clockwise triangles (on the screen, y down), covering pixels x0..x1-1.
  static std::vector<Vertex> Rect(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    const Vertex a{x0 - 0.5f, y0 - 0.5f, z, 1, 0, 0, argb}, b{x1 - 0.5f, y0 - 0.5f, z, 1, 1, 0, argb},
        c{x1 - 0.5f, y1 - 0.5f, z, 1, 1, 1, argb}, d{x0 - 0.5f, y1 - 0.5f, z, 1, 0, 1, argb};
    return {a, b, c, a, c, d};
  }

  uint32_t Pixel(uint32_t x, uint32_t y) {
    std::vector<uint8_t> argb;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
    uint32_t p = 0;
    std::memcpy(&p, argb.data() + (size_t(y) * w + x) * 4, 4);
    return p;
  }

  std::unique_ptr<IGpuSystem> m_system;
  std::unique_ptr<IGpuDevice> m_device;
  GpuProgram m_vs, m_colourPs, m_texturePs;
  GpuDeclaration m_declaration;
  GpuBuffer m_vertices;
};

int Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

void ExpectNear(uint32_t actual, uint32_t expected, int steps, const char* what) {
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), steps)
        << what << std::hex << ": got " << actual << " want " << expected;
}

TEST_F(GlDevice, TexturedQuadMatchesTheCpuReference) {
  GpuTexture texture;
  ASSERT_EQ(m_device->CreateTexture(256, 256, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
  GpuSurface level;
  ASSERT_EQ(m_device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level), kGpuOk);
  GpuLockedRect locked;
  ASSERT_EQ(m_device->LockRect(level, nullptr, 0, &locked), kGpuOk);
  std::vector<uint32_t> source(256 * 256);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) {
      const uint32_t p = 0xFF000000u | (x << 16) | (y << 8) | ((x * 7 + y * 13) & 0xFF);
      source[y * 256 + x] = p;
      std::memcpy(static_cast<uint8_t*>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, &p, 4);
    }
  ASSERT_EQ(m_device->UnlockRect(level), kGpuOk);

  GpuSurface target;
  ASSERT_EQ(m_device->CreateRenderTarget(kSize, kSize, GpuFormat::A8R8G8B8, &target), kGpuOk);
  ASSERT_EQ(m_device->SetRenderTarget(0, target), kGpuOk);
  m_device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0);
  m_device->SetTexture(0, texture);
  m_device->SetSamplerState(0, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  m_device->SetSamplerState(0, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
  m_device->SetSamplerState(0, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
  m_device->SetSamplerState(0, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));
  m_device->SetRenderState(GpuRenderState::ZEnable, 0);
  m_device->SetDepthStencilSurface({});
  ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFF), m_texturePs), kGpuOk);

  std::vector<uint8_t> argb;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
  ASSERT_EQ(w, kSize);
  ASSERT_EQ(h, kSize);
  // Halving with bilinear sampling at the pixel centres is the 2 x 2 box of the CPU converter.
  std::vector<uint32_t> reference(kSize * kSize);
  const GpuPixels from{GpuFormat::A8R8G8B8, 256, 256, 1024, source.data()};
  const GpuPixels to{GpuFormat::A8R8G8B8, kSize, kSize, kSize * 4, reference.data()};
  ASSERT_EQ(xk_Gpu_BoxFilterLevel(from, to), kGpuOk);
  int worst = 0;
  for (uint32_t i = 0; i < kSize * kSize; ++i) {
    uint32_t p;
    std::memcpy(&p, argb.data() + i * 4, 4);
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(Channel(p, shift) - Channel(reference[i], shift)));
  }
  EXPECT_LE(worst, 1);
  ASSERT_EQ(xk_Gpu_WritePng("xk_gpu_textured_quad.png", argb.data(), w, h), kGpuOk);
  std::ifstream png("xk_gpu_textured_quad.png", std::ios::binary);
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1A\n", 8), 0);
}

TEST_F(GlDevice, StatesProbedByPixels) {
  struct Case {
    const char* name;
    std::function<void(GlDevice*)> draw;
    uint32_t x, y, expected;
  };
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  auto set = [](GlDevice* t, GpuRenderState s, uint32_t v) { t->m_device->SetRenderState(s, v); };
  const Case cases[] = {
      {"blend: source alpha over destination", [&](GlDevice* t) {
         set(t, GpuRenderState::AlphaBlendEnable, 1);
         set(t, GpuRenderState::SrcBlend, uint32_t(GpuBlend::SrcAlpha));
         set(t, GpuRenderState::DestBlend, uint32_t(GpuBlend::InvSrcAlpha));
         t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x80FF0000), t->m_colourPs);
       }, 10, 10, 0xBF80007F},  // alpha blends with the same factors: 0x80 * a + 0xFF * (1 - a)
      {"blend: off replaces", [&](GlDevice* t) { t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x80FF0000), t->m_colourPs); },
       10, 10, 0x80FF0000},
      {"depth: a farther quad stays behind", [&](GlDevice* t) {
         t->Draw(Rect(0, 0, 64, 64, 0.25f, green), t->m_colourPs);
         t->Draw(Rect(0, 0, 64, 64, 0.75f, red), t->m_colourPs);
       }, 20, 20, green},
      {"depth: ZFunc greater draws the farther quad", [&](GlDevice* t) {
         t->Draw(Rect(0, 0, 64, 64, 0.25f, green), t->m_colourPs);
         set(t, GpuRenderState::ZFunc, uint32_t(GpuCompare::Greater));
         t->Draw(Rect(0, 0, 64, 64, 0.75f, red), t->m_colourPs);
       }, 20, 20, red},
      {"stencil: only where the mask was written", [&](GlDevice* t) {
         set(t, GpuRenderState::StencilEnable, 1);
         set(t, GpuRenderState::StencilRef, 1);
         set(t, GpuRenderState::StencilPass, uint32_t(GpuStencilOp::Replace));
         set(t, GpuRenderState::ColorWriteEnable, 0);
         t->Draw(Rect(0, 0, 32, 32, 0.5f, green), t->m_colourPs);
         set(t, GpuRenderState::ColorWriteEnable, 0xF);
         set(t, GpuRenderState::StencilFunc, uint32_t(GpuCompare::Equal));
         set(t, GpuRenderState::StencilPass, uint32_t(GpuStencilOp::Keep));
         set(t, GpuRenderState::ZEnable, 0);
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 40, 40, blue},
      {"stencil: inside the mask", [&](GlDevice* t) {
         set(t, GpuRenderState::StencilEnable, 1);
         set(t, GpuRenderState::StencilRef, 1);
         set(t, GpuRenderState::StencilPass, uint32_t(GpuStencilOp::Replace));
         set(t, GpuRenderState::ColorWriteEnable, 0);
         t->Draw(Rect(0, 0, 32, 32, 0.5f, green), t->m_colourPs);
         set(t, GpuRenderState::ColorWriteEnable, 0xF);
         set(t, GpuRenderState::StencilFunc, uint32_t(GpuCompare::Equal));
         set(t, GpuRenderState::ZEnable, 0);
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 10, 10, red},
      {"alpha test: below the reference is discarded", [&](GlDevice* t) {
         set(t, GpuRenderState::AlphaTestEnable, 1);
         set(t, GpuRenderState::AlphaFunc, uint32_t(GpuCompare::Greater));
         set(t, GpuRenderState::AlphaRef, 0x80);
         t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x40FF0000), t->m_colourPs);
       }, 10, 10, blue},
      {"alpha test: above the reference is kept", [&](GlDevice* t) {
         set(t, GpuRenderState::AlphaTestEnable, 1);
         set(t, GpuRenderState::AlphaFunc, uint32_t(GpuCompare::Greater));
         set(t, GpuRenderState::AlphaRef, 0x20);
         t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x40FF0000), t->m_colourPs);
       }, 10, 10, 0x40FF0000},
      {"cull: counter-clockwise mode keeps clockwise triangles", [&](GlDevice* t) {
         set(t, GpuRenderState::CullMode, uint32_t(GpuCull::CounterClockwise));
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 10, 10, red},
      {"cull: clockwise mode removes them", [&](GlDevice* t) {
         set(t, GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 10, 10, blue},
      {"top-left origin: the first rows are at the top", [&](GlDevice* t) {
         t->Draw(Rect(0, 0, kSize, 4, 0.5f, red), t->m_colourPs);
       }, 64, 0, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpuPresentParameters params{kSize, kSize, GpuFormat::A8R8G8B8, 1, 0, 0, true, true, GpuFormat::D24S8, false, 0, false};
    ASSERT_EQ(m_device->Reset(params), kGpuOk);
    const float m[16] = {2.0f / kSize, 0, 0, -1, 0, -2.0f / kSize, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1};
    m_device->SetVertexConstants(11, m, 4);
    m_device->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::None));
    m_device->Clear(kGpuClearTarget | kGpuClearDepth | kGpuClearStencil, blue, 1.0f, 0);
    c.draw(this);
    ExpectNear(Pixel(c.x, c.y), c.expected, 1, c.name);
  }
}

TEST_F(GlDevice, LitMatchesTheCpuReference) {
  const GpuProgram lit = Program(
      "float4 L : register(c0);\nfloat4 ps_main() : COLOR0 { return lit(L.x, L.y, L.z); }", "ps_3_0");
  GpuSurface target;
  ASSERT_EQ(m_device->CreateRenderTarget(4, 4, GpuFormat::A32B32G32R32F, &target), kGpuOk);
  ASSERT_EQ(m_device->SetRenderTarget(0, target), kGpuOk);
  m_device->SetDepthStencilSurface({});
  const float cases[][3] = {{0.5f, 0.5f, 2.0f}, {-0.5f, 0.5f, 2.0f}, {0.5f, -0.5f, 8.0f}, {0.9f, 0.7f, 16.0f}, {0.3f, 0.0f, 3.0f}};
  for (const auto& c : cases) {
    const float constant[4] = {c[0], c[1], c[2], 0};
    m_device->SetPixelConstants(0, constant, 1);
    ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFF), lit), kGpuOk);  // the whole 4 x 4 target
    GpuLockedRect locked;
    ASSERT_EQ(m_device->LockRect(target, nullptr, kGpuLockReadOnly, &locked), kGpuOk);
    float got[4];
    std::memcpy(got, locked.bits, sizeof got);
    m_device->UnlockRect(target);
    float want[4];
    xk_Shader_LitReference(c[0], c[1], c[2], want);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << c[0] << " " << c[1] << " " << c[2];
  }
}

TEST_F(GlDevice, EngineStyleProgramsLink) {
  // Partners that write every interpolator the table's pixel programs read, and read none.
  const GpuProgram vertex = Program(R"(
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 shadow : TEXCOORD1; float4 col : COLOR0; float fog : FOG; };
VS_OUT vs_main(float4 pos : POSITION) { VS_OUT o; o.pos = pos; o.uv = pos.xy; o.shadow = pos; o.col = pos; o.fog = pos.z; return o; }
)", "vs_3_0");
  const GpuProgram pixel = Program("float4 ps_main() : COLOR0 { return 1; }", "ps_3_0");
  for (const XK::Test::ShaderCase& c : XK::Test::kShaderCases) {
    SCOPED_TRACE(c.name);
    const GpuProgram p = Program(c.source, c.profile);
    // A draw links the program with a partner of the other stage.
    m_device->SetVertexProgram(c.profile[0] == 'v' ? p : vertex);
    m_device->SetPixelProgram(c.profile[0] == 'p' ? p : pixel);
    m_device->SetVertexDeclaration(m_declaration);
    m_device->SetStreamSource(0, m_vertices, 0, sizeof(Vertex));
    EXPECT_EQ(m_device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 1), kGpuOk);
  }
}

TEST_F(GlDevice, TextureMadeOnAnotherThreadIsDrawnOnTheMainThread) {
  m_device->LeaveThread();  // the context now belongs to whichever thread takes the lock
  GpuTexture texture;
  {
    RenderLockHooksScope hooks(m_device.get());
    std::thread worker([&] {
      RenderLockScope lock;
      ASSERT_EQ(m_device->CreateTexture(2, 2, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
      GpuSurface level;
      m_device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level);
      GpuLockedRect locked;
      ASSERT_EQ(m_device->LockRect(level, nullptr, 0, &locked), kGpuOk);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
          const uint32_t green = 0xFF00FF00;
          std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, &green, 4);
        }
      m_device->UnlockRect(level);
    });
    worker.join();
    RenderLockScope lock;
    {
      RenderLockScope again;  // a nested hold keeps the context where it is
    }
    m_device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
    m_device->SetTexture(0, texture);
    ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFF), m_texturePs), kGpuOk);
    ExpectNear(Pixel(64, 64), 0xFF00FF00, 0, "texture from the worker");
  }
  m_device->EnterThread();
}

}  // namespace
}  // namespace XK
