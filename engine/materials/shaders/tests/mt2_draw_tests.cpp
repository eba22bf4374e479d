// XML materials drawn on the headless OpenGL device through the materials' own program selection:
// a pass whose alpha comes from the material colour draws with the material's alpha whatever the
// colour registers held before, and every shipped XML material's programs compile.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/material.h"
#include "engine/materials/mt2_handler.h"
#include "engine/materials/pass_apply.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/state_cache.h"
#include "engine/render/vertex_format.h"

namespace XK::Test {
namespace {

constexpr uint32_t kSize = 32;
constexpr uint32_t kPositionAndColour = 0x804;

// Lit by its vertices' colour alone; its alpha comes from the material colour.
constexpr const char* kVertexColoured = R"(<Material><Version/><Pass>
  <NeedsVertexColour Value="TRUE"/>
  <FogEnabled Value="FALSE"/>
  <ManualCode>float4 ps_main( PS_IN In ) : COLOR { return In.Diffuse; }</ManualCode>
</Pass></Material>)";

Material* ParseXml(const char* name, const std::string& text) {
  return xk_Mat2XML_Parse(new Material(name), text.data(), text.size());
}

class Mt2Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no headless OpenGL device";
    xk_Render_SetSystem(std::move(system));
    ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    xk_MaterialShaders_Install();
    xk_Mat2XML_RegisterHandlers();
    m_open = true;
  }
  void TearDown() override {
    if (!m_open) return;
    xk_Material_SetShaderHooks({});
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }

  // Fills the target with one quad of the material's first pass (identity matrices, so the quad
  // covers the clip square) and reads the centre pixel back.
  uint32_t DrawQuad(Material* material, uint32_t vertexArgb) {
    IGpuDevice* device = xk_Render_Device();
    struct Vertex {
      float x, y, z;
      uint32_t argb;
    };
    const Vertex quad[6] = {{-1, -1, 0.5f, vertexArgb}, {-1, 1, 0.5f, vertexArgb}, {1, 1, 0.5f, vertexArgb},
                            {-1, -1, 0.5f, vertexArgb}, {1, 1, 0.5f, vertexArgb},  {1, -1, 0.5f, vertexArgb}};
    EXPECT_EQ(xk_VertexFormat_GetVertexSize(kPositionAndColour), sizeof(Vertex));
    GpuBuffer vertices;
    EXPECT_EQ(device->CreateVertexBuffer(sizeof quad, kGpuUsageWriteOnly, &vertices), kGpuOk);
    void* data = nullptr;
    EXPECT_EQ(device->LockBuffer(vertices, 0, sizeof quad, 0, &data), kGpuOk);
    std::memcpy(data, quad, sizeof quad);
    device->UnlockBuffer(vertices);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    xk_SetVSConstantsCached(11, identity, 4);  // model to screen
    xk_SetVSConstantsCached(8, identity, 3);   // model to world
    device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000u, 1.0f, 0);
    EXPECT_TRUE(xk_Material_ApplyPass(material, 0, kPositionAndColour, false, nullptr));
    device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
    EXPECT_EQ(device->DrawPrimitive(GpuPrimitive::TriangleList, 0, 2), kGpuOk);
    std::vector<uint8_t> argb;
    uint32_t width = 0, height = 0;
    EXPECT_EQ(device->ReadRenderTarget(&argb, &width, &height), kGpuOk);
    device->ReleaseBuffer(vertices);
    uint32_t pixel = 0;
    if (argb.size() >= size_t(width) * height * 4) std::memcpy(&pixel, &argb[(size_t(height / 2) * width + width / 2) * 4], 4);
    return pixel;
  }

 private:
  bool m_open = false;
};

// Whatever another draw left in the colour registers (a debug line's, a glow tint's), an opaque
// XML material draws opaque: with a zero alpha there the whole board read back transparent.
TEST_F(Mt2Draw, AnOpaquePassDrawsOpaqueWhateverTheColourRegistersHeld) {
  RenderLockScope lock;
  Material* material = ParseXml("VertexColoured", kVertexColoured);
  ASSERT_EQ(material->passCount, 1);
  const float cleared[4] = {0, 0, 0, 0};
  for (uint32_t slot : {20u, 21u, 22u}) xk_SetGlobalVSConstant(slot, cleared);
  const uint32_t pixel = DrawQuad(material, 0xFFC06030u);
  EXPECT_EQ(pixel >> 24, 0xFFu) << std::hex << pixel;
  EXPECT_NEAR(int(pixel >> 16 & 0xFF), 0xC0, 1) << std::hex << pixel;
  EXPECT_NEAR(int(pixel >> 8 & 0xFF), 0x60, 1) << std::hex << pixel;
  EXPECT_NEAR(int(pixel & 0xFF), 0x30, 1) << std::hex << pixel;
  ReferenceCount::Release(material);
  xk_StateCache_Release();
}

// Every XML material the game ships builds both programs of every pass and of its shadow pass (its
// textures need not be there: a missing texture binds none).
TEST_F(Mt2Draw, EveryShippedXmlMaterialCompiles) {
  RenderLockScope lock;
  int checked = 0;
  for (const char* folder : {"materials", "board/materials"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(XK_CONTENT_DIR) / folder)) {
      if (entry.path().extension() != ".MT2") continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
      Material* material = ParseXml(entry.path().stem().string().c_str(), text);
      ASSERT_GT(material->passCount, 0) << entry.path();
      const uint32_t format = xk_Material_RequiredVertexFormat(material);
      for (int pass = 0; pass < material->passCount; ++pass)
        EXPECT_TRUE(xk_Material_ApplyPass(material, pass, format, false, nullptr)) << entry.path() << " pass " << pass;
      // A shadow pass supplies only ShadowCull; the engine writes its entry function around it.
      if (material->shadowPass) EXPECT_TRUE(xk_Material_ApplyShadowPass(material, format)) << entry.path() << " shadow";
      ReferenceCount::Release(material);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
  xk_StateCache_Release();
}

}  // namespace
}  // namespace XK::Test
