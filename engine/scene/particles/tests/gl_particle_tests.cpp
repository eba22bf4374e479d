// A frame of particles on the headless OpenGL device: a sprite emitter, a classic emitter and a
// lightning bolt, simulated from a fixed seed and drawn through the engine's materials, render
// without shader failures and give the same image twice.

#include <gtest/gtest.h>

#include "engine/foundation/random/random.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/pass_program.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/scene_view.h"
#include "engine/render/shader_state.h"
#include "engine/scene/camera.h"
#include "engine/scene/particles/lightning.h"
#include "engine/scene/particles/particle_record_local.h"
#include "engine/scene/particles/particle_draw_local.h"
#include "engine/scene/particles/tests/particle_fixtures.h"
#include "engine/materials/material.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/null/null_device.h"

#include <string>
#include <vector>

namespace XK::Test {
namespace {

// Draws one fixed scene twice on a headless OpenGL device and compares the pixels, then counts the
// draw calls of a larger layer on the null device. DrawFrame reseeds the generator and builds its
// emitters anew in each call, so nothing carries over from one picture to the next. Both tests set
// up the global render system and display, hold the render lock while drawing, and take down the
// shader hooks, the display and the system in that order.
constexpr int kSize = 128;
// The bolt runs on this fixed time instead of the clock, so both frames see the same times.
constexpr float kNow = 100.0f;
constexpr uint32_t kMaterialFog = 0x20000;  // XK_MATFLAG_FOG

// Needs an initialised display, the classic emitters' pool and the render lock held by the caller.
// Returns the target's pixels at four bytes each and also writes them to the named image.
std::vector<uint8_t> DrawFrame(Lump* cameraLump, const char* png) {
  xk_Random_SetSeed(4242);
  DoItAllOnLump sprites(200, kEmitterContinuous | kEmitterColourFade | kEmitterSizeGrow, {-6, -2, 0});
  DoItAllParams& s = sprites.emitter->params;
  s.extent[0] = s.extent[1] = 3.0f;
  for (DoItAllKey& k : s.keys) {
    k.sizeMin = 0.6f;
    k.sizeMax = 1.2f;
    const float a[4] = {1.0f, 0.8f, 0.2f, 1.0f}, b[4] = {0.9f, 0.1f, 0.1f, 0.6f};
    std::copy(a, a + 4, k.colourA);
    std::copy(b, b + 4, k.colourB);
    k.channel[2] = k.channel[3] = 60.0f;
    k.channel[0] = k.channel[1] = 1.5f;
  }
  s.spreadMin[0] = -30.0f;
  s.spreadMax[0] = 30.0f;
  // One second of simulation at 60 births a second gives about 60 sprites, well below the capacity
  // of 200.
  for (int frame = 0; frame < 60; ++frame) xk_Emitter_Tick(sprites.emitter, 1.0f / 60.0f);

  ClassicOnLump classic;
  ParticleEmitter* c = classic.emitter;
  classic.lump->local.t = {6, -4, 0};
  c->rate = 80.0f;
  // The life is longer than the one second simulated below, so particles of all ages up to 1 s are
  // in the picture.
  c->particleLife = 1.5f;
  c->speed = 5.0f;
  c->direction = {0, 1, 0};
  c->flags |= kEmitCone | kEmitAcceleration;
  c->coneMax = 40.0f;
  c->acceleration = {0, -3, 0};
  c->sizeBirth = 0.6f;
  c->sizeDeath = 0.2f;
  c->colourBirth = 0xFF40C0FFu;
  c->colourDeath = 0x002040FFu;
  for (int frame = 0; frame < 60; ++frame) c->Update(1.0f / 60.0f);
  // The layer materials carry the material constructor's fog flag, and a fogged pass draws black
  // on this device even with fog switched off; the frame is about the particles, so no fog.
  for (EmitLayer& layer : c->layers) xk_Record_ClearMaterialFlags(layer.material, kMaterialFog);

  DoItAllOnLump lightning(1, kEmitterLightning | kEmitterTarget, {0, 8, 0});
  lightning.emitter->params.keys[0].colourA[1] = 0.6f;
  lightning.emitter->params.keys[0].colourA[2] = 1.0f;
  SetChannel(lightning.emitter, 2, 1.0f);
  SetChannel(lightning.emitter, 3, 1.0f);
  lightning.emitter->params.bolt.segmentMin[0] = lightning.emitter->params.bolt.segmentMax[0] = 1.0f;
  xk_Emitter_SetTarget(lightning.emitter, {0, -8, 0});
  // No tick runs for this emitter before Emit, so its step is set by hand. The bolt is read from
  // particle 0 only after Emit has made it.
  lightning.emitter->emitterStep = 1.0f / 60.0f;
  xk_Emitter_Emit(lightning.emitter);
  Bolt* bolt = lightning.emitter->particles[0].bolt;
  xk_Bolt_Reseed(bolt, kNow, true, true);
  xk_Bolt_Reseed(bolt, kNow, true, true);
  for (int frame = 0; frame < 10; ++frame) xk_Bolt_Update(bolt, 0.5f, kNow + float(frame) * 0.001f);

  IGpuDevice* device = xk_Render_Device();
  // The target starts as opaque black, so any colour found later was drawn by the particles.
  device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000u, 1.0f, 0);
  xk_Render_BeginScene();
  // The classic emitter's layer materials are lit: a white ambient light shows their colours.
  xk_SetAmbientColour(0xFFFFFFFFu);
  // A viewport without fog, as the scene render task sets it.
  xk_ShaderFeatureByte() &= uint8_t(~(kShaderFeatureFogA | kShaderFeatureFogB));
  for (LumpObject* object : {static_cast<LumpObject*>(sprites.emitter), static_cast<LumpObject*>(c),
                             static_cast<LumpObject*>(lightning.emitter)}) {
    // Each emitter is drawn through its own list of one item, in the fixed order of the array, so
    // blending gives the same result each time.
    CaptureItem item{nullptr, object, nullptr, object, 0};
    object->RenderSorted(cameraLump, &item, 1);
  }
  xk_Render_EndScene();
  std::vector<uint8_t> pixels;
  uint32_t width = 0, height = 0;
  EXPECT_EQ(device->ReadRenderTarget(&pixels, &width, &height), kGpuOk);
  xk_Gpu_WritePng(png, pixels.data(), width, height);
  return pixels;
}

TEST(GlParticles, ASpriteAClassicAndALightningEmitterDrawTheSameFrameTwice) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) GTEST_SKIP() << "no headless OpenGL device";
  xk_Render_SetSystem(std::move(system));
  ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
  xk_ParticleEmitter_CreatePool();
  {
    RenderLockScope lock;
    xk_MaterialShaders_Install();
    Camera* camera = xk_Camera_Create(60.0f);
    auto* cameraLump = new Lump(XK_LUMP_TYPE_CAMERA, "camera");
    Lump_SetObject(cameraLump, camera);
    // The lump keeps its own reference, so the creator's can go. The raw pointer stays usable
    // below for as long as the lump lives.
    camera->Release();
    xk_Camera_SetAspectRatio(camera, 1.0f);
    cameraLump->local.t = {0, 0, -10};
    // Nothing updates the lump tree here, so the world transform is copied by hand. The frustum is
    // invalidated after it, so that it is worked out from the new place.
    cameraLump->world = cameraLump->local;
    xk_Camera_InvalidateFrustum(camera);

    // The counter is a running total, so only its change over the two frames matters.
    const uint64_t failures = xk_Shader_CompileCounters().failures;
    const std::vector<uint8_t> first = DrawFrame(cameraLump, "particles_frame.png");
    const std::vector<uint8_t> second = DrawFrame(cameraLump, "particles_frame_again.png");
    EXPECT_EQ(xk_Shader_CompileCounters().failures, failures);
    ASSERT_EQ(first.size(), size_t(kSize) * kSize * 4);
    EXPECT_EQ(first, second);
    int lit = 0;
    // Counts pixels with a colour in any of the first three bytes. The fourth is left out because
    // the clear already fills it. Without this check two black frames would pass as equal.
    for (size_t i = 0; i < first.size(); i += 4) lit += (first[i] | first[i + 1] | first[i + 2]) != 0;
    EXPECT_GT(lit, 200);
    delete cameraLump;
    xk_Material_SetShaderHooks({});
  }
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}

}  // namespace
}  // namespace XK::Test

namespace XK::Test {
namespace {

// Every emitter renderer writes its quads through one batching path: 64 particles a buffer.
TEST(ParticleBatches, ALayerOf130ParticlesDrawsInBatchesOf64And64And2) {
  int result = 0;
  xk_Render_SetSystem(xk_Gpu_CreateSystem(GpuBackend::Null, GpuPresentation::Headless, &result));
  ASSERT_EQ(xk_Display_Initialise(0, 64, 64, 64, 64, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
  xk_MaterialShaders_Install();
  {
    auto* material = new Material("Batches", 0xFFFFFFFFu);
    xkM44 identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
    const ParticleDrawCounters before = xk_Particles_DrawCounters();
    RenderLockScope lock;
    // The device's log already holds calls from the setup, so only entries from this mark on are
    // looked at.
    const size_t mark = xk_Gpu_NullCallLog(xk_Render_Device())->size();
    // The quad of particle n covers x from n to n + 1 at depth 5. The lambda captures nothing and
    // ignores its context, which is why null is passed for it.
    const QuadFill fill = [](const void*, int32_t index, ParticleVertex* out) {
      const xkV3 c[4] = {{float(index), 0, 5}, {float(index) + 1, 0, 5}, {float(index) + 1, 1, 5}, {float(index), 1, 5}};
      xk_Particles_WriteQuad(out, c, 0xFFFFFFFF, 0, 1);
    };
    EXPECT_EQ(xk_Particles_DrawQuads(130, fill, nullptr, material, identity), 3);
    const auto& calls = *xk_Gpu_NullCallLog(xk_Render_Device());
    std::vector<std::string> draws;
    // Keeps the command and its first two numbers. In "Draw 4 384" the second number starts at
    // position 7, so the search from there finds the space that ends it; this relies on a first
    // number of one digit.
    for (size_t i = mark; i < calls.size(); ++i)
      if (calls[i].rfind("Draw ", 0) == 0) draws.push_back(calls[i].substr(0, calls[i].find(' ', 7)));
    // Each quad takes 6 elements as two triangles: 64 * 6 = 384 for the full batches and 2 * 6 =
    // 12 for the rest.
    EXPECT_EQ(draws, (std::vector<std::string>{"Draw 4 384", "Draw 4 384", "Draw 4 12"}));
    EXPECT_EQ(xk_Particles_DrawCounters().particles - before.particles, 130u);
    EXPECT_EQ(xk_Particles_DrawCounters().batches - before.batches, 3u);
    // The material is released while the device that drew with it still exists.
    material->Release();
  }
  xk_Material_SetShaderHooks({});
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}

}  // namespace
}  // namespace XK::Test
