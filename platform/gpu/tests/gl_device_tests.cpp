// The OpenGL device, run headless (EGL surfaceless on Mesa's software rasteriser).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <fstream>
#include <thread>

#include "engine/foundation/system/render_lock.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/shader/hlsl_translate.h"
#include "platform/gpu/tests/quad_scene.h"
#include "platform/gpu/tests/shader_table.h"
#include "testsupport/pixel_channel.h"

namespace XK {
namespace {

using Test::Channel;

// Side in pixels of the back buffer and of most targets here. The corner coordinates given to Rect
// use the same unit, so Rect(0, 0, kSize, kSize) fills the whole target.
constexpr uint32_t kSize = 128;

using XK::Test::QuadScene;
using Vertex = XK::Test::QuadVertex;

// The engine's render lock with the device's thread hooks, as the display layer installs them:
// the first entry on a thread makes the context current there, the last exit releases it.
class RenderLockHooksScope {
 public:
  // The hooks get the device back through the user pointer. This scope does not own the device, so
  // the device must outlive it.
  explicit RenderLockHooksScope(IGpuDevice* device) {
    RenderLockHooks hooks;
    hooks.acquired = [](void* user) { static_cast<IGpuDevice*>(user)->EnterThread(); };
    hooks.releasing = [](void* user) { static_cast<IGpuDevice*>(user)->LeaveThread(); };
    hooks.user = device;
    xk_RenderLock_SetHooks(&hooks);
  }
  // Removes the hooks. Locks taken under this scope must be gone by then, or their last exit would
  // find no hook to release the context.
  ~RenderLockHooksScope() { xk_RenderLock_SetHooks(nullptr); }
  RenderLockHooksScope(const RenderLockHooksScope&) = delete;
  RenderLockHooksScope& operator=(const RenderLockHooksScope&) = delete;
};

// Google Test builds a new fixture object for each test, so every test starts with its own system,
// device and scene, and no render state carries over from one test to the next. SetUp leaves the
// device with a 128 x 128 back buffer and a depth-stencil surface, and the context current on the
// test's thread. Draw goes through the shared scene, and Pixel reads back whatever render target
// is bound at that moment.
class GlDevice : public ::testing::Test {
 public:
  // A fatal assertion here returns from SetUp, and Google Test then skips the test body, so the
  // tests can use m_device without checking it.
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
    m_scene.Create(m_device.get());
    m_vs = m_scene.vertex;
    m_colourPs = m_scene.colour;
    m_texturePs = m_scene.textured;
    // The scene places vertices relative to this size, not to the bound target. It has to be set
    // again after a Reset, and a full kSize rectangle still covers a smaller target completely.
    m_scene.SetTargetSize(kSize, kSize);
  }

  GpuProgram Program(const char* source, const char* profile) { return m_scene.Program(source, profile); }
  int Draw(const std::vector<Vertex>& vertices, GpuProgram pixel) { return m_scene.Draw(vertices, pixel); }
  static std::vector<Vertex> Rect(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    return QuadScene::Rect(x0, y0, x1, y1, z, argb);
  }

  // Reads the whole bound target back and picks one pixel, with y counted from the top row. Rows
  // are packed without padding: at width 128, pixel (10, 10) starts at byte (10 * 128 + 10) * 4 =
  // 5160. On a little-endian machine the four bytes B, G, R, A load as 0xAARRGGBB, the form the
  // expected colours are written in.
  uint32_t Pixel(uint32_t x, uint32_t y) {
    std::vector<uint8_t> argb;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
    uint32_t p = 0;
    std::memcpy(&p, argb.data() + (size_t(y) * w + x) * 4, 4);
    return p;
  }

  // Members are destroyed in reverse order of declaration, so the scene goes before the device and
  // the device before the system that created it. Keep this order.
  std::unique_ptr<IGpuSystem> m_system;
  std::unique_ptr<IGpuDevice> m_device;
  QuadScene m_scene;
  GpuProgram m_vs, m_colourPs, m_texturePs;
};

// Compares the four 8-bit channels one at a time, so the tolerance applies to each channel and a
// difference in one cannot carry into its neighbour. With one step allowed, 0x80 matches 0x7F to
// 0x81.
void ExpectNear(uint32_t actual, uint32_t expected, int steps, const char* what) {
  for (int shift = 0; shift < 32; shift += 8)
    EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), steps)
        << what << std::hex << ": got " << actual << " want " << expected;
}

TEST_F(GlDevice, TexturedQuadMatchesTheCpuReference) {
  const GpuTexture texture = XK::Test::CreateQuadTexture(m_device.get());
  GpuSurface target;
  // Draws into a separate render target instead of the back buffer, so creating, binding and
  // reading back such a target is covered as well.
  ASSERT_EQ(m_device->CreateRenderTarget(kSize, kSize, GpuFormat::A8R8G8B8, &target), kGpuOk);
  ASSERT_EQ(m_device->SetRenderTarget(0, target), kGpuOk);
  m_device->Clear(kGpuClearTarget, 0xFF000000, 1.0f, 0);
  m_device->SetTexture(0, texture);
  m_device->SetSamplerState(0, GpuSamplerState::MinFilter, uint32_t(GpuFilter::Linear));
  m_device->SetSamplerState(0, GpuSamplerState::MagFilter, uint32_t(GpuFilter::Linear));
  m_device->SetSamplerState(0, GpuSamplerState::AddressU, uint32_t(GpuAddress::Clamp));
  m_device->SetSamplerState(0, GpuSamplerState::AddressV, uint32_t(GpuAddress::Clamp));
  m_device->SetRenderState(GpuRenderState::ZEnable, 0);
  // An empty handle detaches the depth-stencil surface. Together with ZEnable 0 this leaves the
  // picture dependent on texturing and filtering alone.
  m_device->SetDepthStencilSurface({});
  ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFF), m_texturePs), kGpuOk);

  std::vector<uint8_t> argb;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
  ASSERT_EQ(w, kSize);
  ASSERT_EQ(h, kSize);
  const std::vector<uint32_t> reference = XK::Test::QuadReference(kSize);
  // One step per channel is allowed for rounding differences between the rasteriser's linear
  // filter and the reference computed on the CPU.
  EXPECT_LE(XK::Test::WorstChannelDifference(argb.data(), reference.data(), reference.size()), 1);
  ASSERT_EQ(xk_Gpu_WritePng("xk_gpu_textured_quad.png", argb.data(), w, h), kGpuOk);
  std::ifstream png("xk_gpu_textured_quad.png", std::ios::binary);
  // Starts as zeros, so if the file cannot be opened or is too short the comparison below fails
  // instead of reading leftover bytes.
  char signature[8] = {};
  png.read(signature, 8);
  EXPECT_EQ(std::memcmp(signature, "\x89PNG\r\n\x1A\n", 8), 0);
}

// Each case draws over a blue target and is judged by one pixel, chosen where the state under test
// decides between two colours. The draw functions receive the fixture as a pointer and capture the
// local helpers by reference, which is sound because the table is used only inside this test.
TEST_F(GlDevice, StatesProbedByPixels) {
  struct Case {
    const char* name;
    std::function<void(GlDevice*)> draw;
    uint32_t x, y, expected;
  };
  const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF;
  auto set = [](GlDevice* t, GpuRenderState s, uint32_t v) { t->m_device->SetRenderState(s, v); };
  // Writes stencil 1 over the top-left 32 x 32 pixels only, then draws red where it equals 1.
  auto maskedRed = [&](GlDevice* t) {
    set(t, GpuRenderState::StencilEnable, 1);
    set(t, GpuRenderState::StencilRef, 1);
    set(t, GpuRenderState::StencilPass, uint32_t(GpuStencilOp::Replace));
    set(t, GpuRenderState::ColorWriteEnable, 0);
    // Colour writes are off, so the green never shows and only stencil and depth change.
    // StencilFunc has not been set yet: the default that Reset leaves has to let this quad pass
    // over the cleared stencil 0, so that Replace can store the reference 1.
    t->Draw(Rect(0, 0, 32, 32, 0.5f, green), t->m_colourPs);
    set(t, GpuRenderState::ColorWriteEnable, 0xF);
    set(t, GpuRenderState::StencilFunc, uint32_t(GpuCompare::Equal));
    set(t, GpuRenderState::StencilPass, uint32_t(GpuStencilOp::Keep));
    set(t, GpuRenderState::ZEnable, 0);
    // Covers 64 x 64 pixels, more than the mask, so (40, 40) lies inside this quad but outside the
    // mask and stays blue, while (10, 10) turns red. The depth test is off because the mask pass
    // used the same depth, and stencil alone should decide.
    t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
  };
  const Case cases[] = {
      {"blend: source alpha over destination", [&](GlDevice* t) {
         set(t, GpuRenderState::AlphaBlendEnable, 1);
         set(t, GpuRenderState::SrcBlend, uint32_t(GpuBlend::SrcAlpha));
         set(t, GpuRenderState::DestBlend, uint32_t(GpuBlend::InvSrcAlpha));
         // The source alpha 0x80 is 128 / 255, about 0.502. Red becomes 255 * 0.502 = 128 (0x80),
         // the blue underneath 255 * 0.498 = 127 (0x7F), and alpha 128 * 0.502 + 255 * 0.498 = 191
         // (0xBF).
         t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x80FF0000), t->m_colourPs);
       }, 10, 10, 0xBF80007F},  // alpha blends with the same factors: 0x80 * a + 0xFF * (1 - a)
      {"blend: off replaces", [&](GlDevice* t) { t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x80FF0000), t->m_colourPs); },
       10, 10, 0x80FF0000},
      {"depth: a farther quad stays behind", [&](GlDevice* t) {
         t->Draw(Rect(0, 0, 64, 64, 0.25f, green), t->m_colourPs);
         // The first quad stored depth 0.25, so 0.75 fails the default comparison and green
         // remains.
         t->Draw(Rect(0, 0, 64, 64, 0.75f, red), t->m_colourPs);
       }, 20, 20, green},
      {"depth: ZFunc greater draws the farther quad", [&](GlDevice* t) {
         // Drawn before ZFunc changes, because under Greater a depth of 0.25 would fail against
         // the cleared 1.0 and nothing would be stored to compare with.
         t->Draw(Rect(0, 0, 64, 64, 0.25f, green), t->m_colourPs);
         set(t, GpuRenderState::ZFunc, uint32_t(GpuCompare::Greater));
         t->Draw(Rect(0, 0, 64, 64, 0.75f, red), t->m_colourPs);
       }, 20, 20, red},
      {"stencil: only where the mask was written", maskedRed, 40, 40, blue},
      {"stencil: inside the mask", maskedRed, 10, 10, red},
      {"alpha test: below the reference is discarded", [&](GlDevice* t) {
         set(t, GpuRenderState::AlphaTestEnable, 1);
         set(t, GpuRenderState::AlphaFunc, uint32_t(GpuCompare::Greater));
         set(t, GpuRenderState::AlphaRef, 0x80);
         // The source alpha 0x40 (64) is not greater than the reference 0x80 (128), so the pixel
         // is discarded and the blue stays.
         t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x40FF0000), t->m_colourPs);
       }, 10, 10, blue},
      {"alpha test: above the reference is kept", [&](GlDevice* t) {
         set(t, GpuRenderState::AlphaTestEnable, 1);
         set(t, GpuRenderState::AlphaFunc, uint32_t(GpuCompare::Greater));
         set(t, GpuRenderState::AlphaRef, 0x20);
         // Here 64 is greater than 32, so the pixel is kept. Blending is off, which is why the
         // alpha 0x40 arrives in the target unchanged.
         t->Draw(Rect(0, 0, 64, 64, 0.5f, 0x40FF0000), t->m_colourPs);
       }, 10, 10, 0x40FF0000},
      {"cull: counter-clockwise mode keeps clockwise triangles", [&](GlDevice* t) {
         set(t, GpuRenderState::CullMode, uint32_t(GpuCull::CounterClockwise));
         // The mode names the winding that is removed. The rectangle's triangles are clockwise, so
         // they survive this mode and vanish in the next case.
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 10, 10, red},
      {"cull: clockwise mode removes them", [&](GlDevice* t) {
         set(t, GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 10, 10, blue},
      {"colour writes stay off across a clear", [&](GlDevice* t) {
         set(t, GpuRenderState::ColorWriteEnable, 0);
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
         t->m_device->Clear(kGpuClearTarget, blue, 1.0f, 0);
         // This quad is the real probe. OpenGL clears obey the colour mask, so a device has to
         // open the mask to clear; if it stayed open afterwards, this draw would turn the pixel
         // red.
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 10, 10, blue},
      {"the scissor rectangle holds across a clear", [&](GlDevice* t) {
         t->m_device->SetScissorRect({0, 0, 8, 8});
         set(t, GpuRenderState::ScissorTestEnable, 1);
         t->Draw(Rect(0, 0, 64, 64, 0.5f, green), t->m_colourPs);
         t->m_device->Clear(kGpuClearTarget, blue, 1.0f, 0);
         // The probe at (20, 20) lies outside the 8 x 8 scissor. It turns red only if the clear
         // leaves the scissor test switched off or the rectangle widened.
         t->Draw(Rect(0, 0, 64, 64, 0.5f, red), t->m_colourPs);
       }, 20, 20, blue},
      {"top-left origin: the first rows are at the top", [&](GlDevice* t) {
         // Only rows 0 to 3 are covered. With the picture upside down the red would land in rows
         // 124 to 127 and the probe at row 0 would stay blue.
         t->Draw(Rect(0, 0, kSize, 4, 0.5f, red), t->m_colourPs);
       }, 64, 0, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GpuPresentParameters params{kSize, kSize, GpuFormat::A8R8G8B8, 1, 0, 0, true, true, GpuFormat::D24S8, false, 0, false, nullptr};
    // The cases do not undo the states they set, so each relies on Reset to restore the defaults.
    // For example, "blend: off replaces" runs straight after a case that switches blending on.
    ASSERT_EQ(m_device->Reset(params), kGpuOk);
    m_scene.SetTargetSize(kSize, kSize);
    // Set after Reset, which would otherwise put the default back, and before the draw, so that
    // the two cull cases can override it.
    m_device->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::None));
    // Gives every case the same start: blue, depth 1.0 as the farthest value, and stencil 0, which
    // differs from the reference 1 used by the mask.
    m_device->Clear(kGpuClearTarget | kGpuClearDepth | kGpuClearStencil, blue, 1.0f, 0);
    c.draw(this);
    ExpectNear(Pixel(c.x, c.y), c.expected, 1, c.name);
  }
}

TEST_F(GlDevice, LitMatchesTheCpuReference) {
  const GpuProgram lit = Program(
      "float4 L : register(c0);\nfloat4 ps_main() : COLOR0 { return lit(L.x, L.y, L.z); }", "ps_3_0");
  GpuSurface target;
  // A 32-bit float format keeps the shader's results unclamped and unrounded, which a tolerance of
  // 1e-5 needs; an 8-bit channel could only resolve steps of about 0.004.
  ASSERT_EQ(m_device->CreateRenderTarget(4, 4, GpuFormat::A32B32G32R32F, &target), kGpuOk);
  ASSERT_EQ(m_device->SetRenderTarget(0, target), kGpuOk);
  m_device->SetDepthStencilSurface({});
  // Covers both dot products positive, each one negative, and a specular term of exactly zero. The
  // first case, (0.5, 0.5, 2), should give (1, 0.5, 0.25, 1).
  const float cases[][3] = {{0.5f, 0.5f, 2.0f}, {-0.5f, 0.5f, 2.0f}, {0.5f, -0.5f, 8.0f}, {0.9f, 0.7f, 16.0f}, {0.3f, 0.0f, 3.0f}};
  for (const auto& c : cases) {
    const float constant[4] = {c[0], c[1], c[2], 0};
    m_device->SetPixelConstants(0, constant, 1);
    ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFF), lit), kGpuOk);  // the whole 4 x 4 target
    GpuLockedRect locked;
    ASSERT_EQ(m_device->LockRect(target, nullptr, kGpuLockReadOnly, &locked), kGpuOk);
    float got[4];
    // The quad is uniform, so the first pixel stands for all of them. Its 16 bytes are copied out
    // before UnlockRect, since locked memory may be used only while the lock is held.
    std::memcpy(got, locked.bits, sizeof got);
    m_device->UnlockRect(target);
    float want[4];
    XK::Test::LitReference(c[0], c[1], c[2], want);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << c[0] << " " << c[1] << " " << c[2];
  }
}

// Each linked program receives the registers set since it last drew, whichever program was
// current when they were set.
TEST_F(GlDevice, ConstantsReachEveryProgramThatReadsThem) {
  const GpuProgram plain = Program("float4 C : register(c0);\nfloat4 ps_main() : COLOR0 { return C; }", "ps_3_0");
  const GpuProgram summed = Program(
      "float4 C : register(c0);\nfloat4 D : register(c5);\nfloat4 ps_main() : COLOR0 { return C + D; }", "ps_3_0");
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, zero[4] = {};
  m_device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
  // c5 is zero, so the summed program shows c0 unchanged, and both programs can be checked against
  // the same colours.
  m_device->SetPixelConstants(5, zero, 1);
  m_device->SetPixelConstants(0, red, 1);
  ASSERT_EQ(Draw(Rect(0, 0, 32, 32, 0.5f, 0xFFFFFFFF), plain), kGpuOk);
  // Changes c0 while the plain program is the one that drew last. The summed program then draws
  // first and takes the new value. If changes were tracked once for the whole device instead of
  // per program, that draw would mark them as delivered and the third rectangle would come out
  // red.
  m_device->SetPixelConstants(0, green, 1);
  ASSERT_EQ(Draw(Rect(32, 0, 64, 32, 0.5f, 0xFFFFFFFF), summed), kGpuOk);
  ASSERT_EQ(Draw(Rect(64, 0, 96, 32, 0.5f, 0xFFFFFFFF), plain), kGpuOk);
  ExpectNear(Pixel(16, 16), 0xFFFF0000, 1, "first program, first value");
  ExpectNear(Pixel(48, 16), 0xFF00FF00, 1, "second program, linked after the change");
  ExpectNear(Pixel(80, 16), 0xFF00FF00, 1, "first program again, after the change");
}

// A draw uploads the registers that changed since the program last drew, not the whole file.
TEST_F(GlDevice, ADrawUploadsOnlyTheRegistersThatChanged) {
  const GpuProgram program = Program(
      "float4 C[4] : register(c0);\nfloat4 ps_main() : COLOR0 { return C[0] + C[3]; }", "ps_3_0");
  const float grey[4] = {0.25f, 0.25f, 0.25f, 1};
  m_device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
  // The first draw links the program and has to upload its constants, so it happens before any
  // measuring.
  ASSERT_EQ(Draw(Rect(0, 0, 32, 32, 0.5f, 0xFFFFFFFF), program), kGpuOk);
  struct Step {
    const char* name;
    uint32_t first, count;
    uint64_t bytes;
  };
  // A register is four floats, 16 bytes. The program declares c0 to c3, and the third step expects
  // all four, 64 bytes, though the shader reads only C[0] and C[3]. That step also writes c3 again
  // with the value it already has, so setting a register counts as a change even when the value is
  // the same.
  const Step steps[] = {{"nothing changed", 0, 0, 0}, {"one register", 3, 1, 16}, {"four registers in a row", 0, 4, 64},
                        {"a register the program does not declare", 40, 1, 0}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (uint32_t r = step.first; r < step.first + step.count; ++r) m_device->SetPixelConstants(r, grey, 1);
    // Taken after the registers are set and just before the draw, so the difference holds only
    // what the draw itself uploads.
    const uint64_t before = m_device->GetStats().constantBytes;
    ASSERT_EQ(Draw(Rect(0, 0, 32, 32, 0.5f, 0xFFFFFFFF), program), kGpuOk);
    EXPECT_EQ(m_device->GetStats().constantBytes - before, step.bytes);
  }
  // 0.25 + 0.25 gives 0.5, which is 127.5 in 8 bits, so either 0x7F or 0x80 is accepted.
  ExpectNear(Pixel(16, 16), 0xFF808080, 1, "c0 + c3");  // alpha saturates
}

// A triangle's slanted edge over a multisampled back buffer reads back with pixels between the
// two colours; without multisampling every pixel is one or the other. A multisampled render
// target resolves the same way through a copy into a texture.
TEST_F(GlDevice, MultisampledEdgesHaveIntermediateValues) {
  EXPECT_EQ(m_system->CheckDeviceMultiSampleType(GpuFormat::A8R8G8B8, true, 4), 1u);
  EXPECT_EQ(m_system->CheckDeviceMultiSampleType(GpuFormat::A8R8G8B8, true, 3), 0u);
  // Counts pixels whose red is neither nearly 0 nor nearly 255 in whatever target is bound. The
  // bytes run B, G, R, A, so red is at offset 2, and the margins of 8 ignore small rounding
  // errors.
  auto edgePixels = [&](const char* png) {
    std::vector<uint8_t> argb;
    uint32_t w = 0, h = 0;
    EXPECT_EQ(m_device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
    EXPECT_EQ(xk_Gpu_WritePng(png, argb.data(), w, h), kGpuOk);
    int between = 0;
    for (size_t i = 0; i < argb.size(); i += 4) between += argb[i + 2] > 8 && argb[i + 2] < 247;
    return between;
  };
  auto drawEdge = [&] {
    m_device->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::None));
    m_device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
    // None of the three edges is horizontal or vertical, so each one cuts through pixels along its
    // whole length.
    const std::vector<Vertex> triangle = {{4, 4, 0.5f, 1, 0, 0, 0xFFFF0000}, {120, 30, 0.5f, 1, 0, 0, 0xFFFF0000},
                                          {20, 124, 0.5f, 1, 0, 0, 0xFFFF0000}};
    ASSERT_EQ(Draw(triangle, m_colourPs), kGpuOk);
  };
  for (const uint32_t samples : {0u, 4u}) {
    SCOPED_TRACE(samples);
    GpuPresentParameters params{kSize, kSize, GpuFormat::A8R8G8B8, 1, samples, 0, true, true, GpuFormat::D24S8, false, 0, false, nullptr};
    ASSERT_EQ(m_device->Reset(params), kGpuOk);
    // Reset also changes the sample count of the back buffer, passed as the fifth field above,
    // while the size stays the same.
    m_scene.SetTargetSize(kSize, kSize);
    drawEdge();
    const int between = edgePixels(samples ? "xk_gpu_edge_4x.png" : "xk_gpu_edge_1x.png");
    if (samples)
      EXPECT_GT(between, 100);  // about one per row along each slanted edge
    else
      EXPECT_EQ(between, 0);
  }

  GpuSurface target, depth, level;
  GpuTexture resolved;
  ASSERT_EQ(m_device->CreateRenderTarget(kSize, kSize, GpuFormat::A8R8G8B8, &target, {4, 0}), kGpuOk);
  // Uses 4 samples like the colour target, because OpenGL requires the attachments of a
  // framebuffer to agree in their sample count.
  ASSERT_EQ(m_device->CreateDepthStencilSurface(kSize, kSize, GpuFormat::D24S8, &depth, {4, 0}), kGpuOk);
  ASSERT_EQ(m_device->CreateTexture(kSize, kSize, 1, kGpuUsageRenderTarget, GpuFormat::A8R8G8B8, &resolved), kGpuOk);
  ASSERT_EQ(m_device->GetSurfaceLevel(resolved, GpuCubeFace::PositiveX, 0, &level), kGpuOk);
  ASSERT_EQ(m_device->SetRenderTarget(0, target), kGpuOk);
  ASSERT_EQ(m_device->SetDepthStencilSurface(depth), kGpuOk);
  drawEdge();
  GpuLockedRect locked;
  EXPECT_EQ(m_device->LockRect(target, nullptr, 0, &locked), kGpuErrorInvalidCall);  // not writable
  // Copying in the other direction, from a single-sampled level into a multisampled target, has to
  // be refused.
  EXPECT_EQ(m_device->CopyRect(level, nullptr, target, nullptr, false), kGpuErrorInvalidCall);
  ASSERT_EQ(m_device->CopyRect(target, nullptr, level, nullptr, false), kGpuOk);
  // edgePixels reads the bound target, so the resolved level is bound first. The blended edge
  // pixels have to be present in the copy itself.
  ASSERT_EQ(m_device->SetRenderTarget(0, level), kGpuOk);
  EXPECT_GT(edgePixels("xk_gpu_edge_target_4x.png"), 100);
}

// A whole target copied into a texture level of its size stays on the device; into another size
// it goes through the CPU. Both read back as the target was.
TEST_F(GlDevice, CopiesOfTheBackBufferIntoTexturesKeepThePicture) {
  // One flat colour, so that scaling to half size cannot change any pixel and both copy paths can
  // be compared exactly.
  m_device->Clear(kGpuClearTarget, 0xFF336699, 1.0f, 0);
  for (const uint32_t size : {kSize, kSize / 2}) {
    GpuTexture texture;
    GpuSurface level;
    ASSERT_EQ(m_device->CreateTexture(size, size, 1, kGpuUsageRenderTarget, GpuFormat::A8R8G8B8, &texture), kGpuOk);
    ASSERT_EQ(m_device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level), kGpuOk);
    ASSERT_EQ(m_device->CopyRect(m_device->GetBackBuffer(), nullptr, level, nullptr, true), kGpuOk);
    GpuLockedRect locked;
    ASSERT_EQ(m_device->LockRect(level, nullptr, kGpuLockReadOnly, &locked), kGpuOk);
    uint32_t corners[2];
    std::memcpy(&corners[0], locked.bits, 4);
    // The last pixel is found through the pitch, since locked rows may be padded. At size 64 it is
    // row 63, 252 bytes in. Checking both ends catches a copy that fills only part of the level.
    std::memcpy(&corners[1], static_cast<uint8_t*>(locked.bits) + size_t(size - 1) * size_t(locked.pitch) + (size - 1) * 4, 4);
    m_device->UnlockRect(level);
    EXPECT_EQ(corners[0], 0xFF336699u) << size;
    EXPECT_EQ(corners[1], 0xFF336699u) << size;
    m_device->ReleaseTexture(texture);
  }
}

TEST_F(GlDevice, EngineStyleProgramsLink) {
  // Partners that write and read only TEXCOORD0 and COLOR0: whatever else a pixel program reads
  // is supplied to its partner.
  for (const XK::Test::ShaderCase& c : XK::Test::kShaderCases) {
    SCOPED_TRACE(c.name);
    // The profile's first letter tells the stage: a pixel program is drawn with the scene's vertex
    // program, a vertex program with the scene's colour program.
    const GpuProgram p = Program(c.source, c.profile);
    // A draw links the program with a partner of the other stage.
    EXPECT_EQ(m_scene.Draw(Rect(0, 0, 4, 4, 0.5f, 0xFFFFFFFF), c.profile[0] == 'p' ? p : m_colourPs,
                           c.profile[0] == 'v' ? p : m_vs),
              kGpuOk);
  }
}

TEST_F(GlDevice, InterpolatorsTheVertexProgramLeavesOutReadZero) {
  // The scene's vertex program writes TEXCOORD0 as two components and COLOR0; this pixel program
  // reads TEXCOORD0 as four and TEXCOORD3, which nothing writes.
  const GpuProgram pixel = Program(
      "float4 ps_main(float4 col : COLOR0, float4 uv : TEXCOORD0, float4 n : TEXCOORD3) : COLOR0\n"
      "{ return col + float4(uv.zw, n.xy) + n.zwzw; }",
      "ps_3_0");
  m_device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
  // Every channel of the colour is 0x40, and the program adds uv.zw and n to it. All of these must
  // read as zero for the pixel to stay at 0x40404040, and the low starting value leaves room for
  // an unwanted addition to show before it saturates.
  ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0x40404040), pixel), kGpuOk);
  ExpectNear(Pixel(64, 64), 0x40404040, 1, "only the colour");
}

TEST_F(GlDevice, TextureMadeOnAnotherThreadIsDrawnOnTheMainThread) {
  // An OpenGL context can be current on only one thread at a time, and SetUp left it current on
  // this one.
  m_device->LeaveThread();  // the context now belongs to whichever thread takes the lock
  GpuTexture texture;
  {
    RenderLockHooksScope hooks(m_device.get());
    std::thread worker([&] {
      // As the first entry on this thread, this runs the acquired hook and makes the context
      // current here. It is released when the lambda ends, after UnlockRect.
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
    // Joined before this thread takes the lock. The other way round, the worker could wait for a
    // lock whose holder is waiting for the worker.
    worker.join();
    // Declared after the hooks, so it is destroyed before them and its exit can still release the
    // context.
    RenderLockScope lock;
    {
      // Leaving this inner scope is not the last exit, so the context must stay current for the
      // draws below.
      RenderLockScope again;  // a nested hold keeps the context where it is
    }
    m_device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
    m_device->SetTexture(0, texture);
    ASSERT_EQ(Draw(Rect(0, 0, kSize, kSize, 0.5f, 0xFFFFFFFF), m_texturePs), kGpuOk);
    ExpectNear(Pixel(64, 64), 0xFF00FF00, 0, "texture from the worker");
  }
  // The lock's exit above released the context, so it is made current again here, before the
  // fixture destroys the scene and the device.
  m_device->EnterThread();
}

}  // namespace
}  // namespace XK
