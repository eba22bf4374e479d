// A two-pass layered material on the headless OpenGL device: the second layer modulates the first
// through the blend state its pass carries, and the pixel read back is the CPU's product of the
// two texture colours. The frame is written as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/materials/pass_apply.h"
#include "engine/materials/pass_build.h"
#include "engine/materials/pass_program.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"
#include "platform/gpu/tests/quad_scene.h"
#include "testsupport/pixel_channel.h"

namespace XK::Test {
namespace {

constexpr uint32_t kSize = 64;

// One shader per layer, differing only in the sampler register. Stage numbers are layer numbers,
// so the second pass finds its texture in s1 and not in s0.
constexpr const char* kStagePixel[] = {
    "sampler s0 : register(s0); float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s0, uv); }",
    "sampler s1 : register(s1); float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(s1, uv); }",
};

GpuProgram g_programs[2];
// The selection hook can return only success or failure, so it leaves the chosen program here for
// the draw call that follows.
GpuProgram g_selected;

// Stands in for the shader system: each pass samples the stage of its own layer.
bool SelectProgram(Material*, int passIndex, const LightSet*, uint32_t) {
  g_selected = g_programs[passIndex];
  return true;
}

// Makes a 4x4 texture with one level and fills it with a single colour. The checks are EXPECT
// because ASSERT needs a function that returns void. The caller has to release the texture.
GpuTexture SolidTexture(IGpuDevice* device, uint32_t argb) {
  GpuTexture texture;
  EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, GpuFormat::A8R8G8B8, &texture), kGpuOk);
  GpuSurface level;
  EXPECT_EQ(device->GetSurfaceLevel(texture, GpuCubeFace::PositiveX, 0, &level), kGpuOk);
  GpuLockedRect locked;
  EXPECT_EQ(device->LockRect(level, nullptr, 0, &locked), kGpuOk);
  // Rows are stepped by the locked pitch, which may be larger than the 16 bytes that four pixels
  // take.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(locked.bits) + y * uint32_t(locked.pitch) + x * 4, &argb, 4);
  EXPECT_EQ(device->UnlockRect(level), kGpuOk);
  return texture;
}

// The caller gets the record's first reference. The texture still belongs to the test, which
// detaches it before destroying the image.
xkImage* ImageOf(const char* name, GpuTexture texture) {
  xkImage* image = xk_Image_NewRecord(name);
  image->stateFlags |= XK_IMAGE_STATE_LOADED;
  image->texture = texture;
  return image;
}

TEST(PassGl, ASecondPassModulatesTheFirstAsTheCpuWould) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) GTEST_SKIP() << "no headless OpenGL device";
  xk_Render_SetSystem(std::move(system));
  ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
  // The expected channels are red 200 * 128 / 255 = 100, green 100 * 255 / 255 = 100 and blue 50 *
  // 64 / 255 = 12, each rounded down.
  constexpr uint32_t kFirst = 0xFFC86432u, kSecond = 0xFF80FF40u;
  uint32_t pixel = 0;
  {
    // The lock is held for all device work. The block ends before the display is released, so the
    // scene and then the lock are gone by that time.
    RenderLockScope lock;
    IGpuDevice* device = xk_Render_Device();
    QuadScene scene;
    scene.Create(device);
    scene.SetTargetSize(kSize, kSize);
    for (int i = 0; i < 2; ++i) g_programs[i] = scene.Program(kStagePixel[i], "ps_3_0");
    const GpuTexture first = SolidTexture(device, kFirst), second = SolidTexture(device, kSecond);

    auto* material = new Material("two passes");
    material->RemoveLayersFrom(2);
    xkImage* images[2] = {ImageOf("first", first), ImageOf("second", second)};
    for (int i = 0; i < 2; ++i) {
      xk_MaterialLayer_SetImage(images[i], &material->layers[size_t(i)]);
      xk_Image_Release(images[i]);
    }
    // Mode 2 keeps its own pass and multiplies through the blend state, unlike mode 6, which would
    // merge both layers into one pass.
    material->layers[1].blendMode = 2; // modulate
    ASSERT_EQ(xk_Material_BuildPasses(material), 0);
    ASSERT_EQ(material->passCount, 2);

    MaterialShaderHooks hooks{};
    hooks.selectPassProgram = SelectProgram;
    xk_Material_SetShaderHooks(hooks);
    // Colour and depth both start from known values, so the first pass overwrites black and passes
    // the depth test.
    device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000u, 1.0f, 0);
    for (int pass = 0; pass < material->passCount; ++pass) {
      ASSERT_TRUE(xk_Material_ApplyPass(material, pass, 0x4, false, nullptr));
      // Both passes draw the same rectangle at depth 0.5. The second one still draws because the
      // depth test accepts equal values.
      ASSERT_EQ(scene.Draw(QuadScene::Rect(8, 8, 56, 56, 0.5f, 0xFFFFFFFFu), g_selected), kGpuOk);
    }
    xk_Material_SetShaderHooks({});

    std::vector<uint8_t> argb;
    uint32_t width = 0, height = 0;
    ASSERT_EQ(device->ReadRenderTarget(&argb, &width, &height), kGpuOk);
    xk_Gpu_WritePng("material_two_passes.png", argb.data(), width, height);
    // Reads the pixel at row 32, column 32, well inside the rectangle from 8 to 56. Its byte
    // offset is (32 * 64 + 32) * 4 = 8320.
    std::memcpy(&pixel, &argb[(size_t(32) * width + 32) * 4], 4);

    // The images let go of their textures first, because the test releases both itself further
    // down and must not do so twice.
    for (xkImage* image : images) image->texture = {};
    delete material;
    while (xkImage* image = xk_Images_First()) xk_Image_Destroy(image);
    device->ReleaseTexture(first);
    device->ReleaseTexture(second);
    xk_StateCache_Release();
  }
  xk_Display_Release();
  xk_Render_ReleaseSystem();
  // Compares blue, green and red. Alpha is left out, and a difference of 1 is allowed because the
  // GPU may round where the integer division cuts off.
  for (int shift : {0, 8, 16}) {
    const int expected = Channel(kFirst, shift) * Channel(kSecond, shift) / 255;
    EXPECT_LE(std::abs(Channel(pixel, shift) - expected), 1) << "channel at bit " << shift << ": " << std::hex << pixel;
  }
}

} // namespace
} // namespace XK::Test
