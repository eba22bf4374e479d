// The shipped glass materials drawn on the headless OpenGL device through the shared effect's
// begin and pass sequence: Glass on the left half, its Frosted clone on the right, blended over
// black. The read-back matches the CPU's evaluation of the effect's pixel program; the frame is
// written as a PNG to look at.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/effects/effect_mesh_draw.h"
#include "engine/materials/effects/tests/effects_fixture.h"
#include "engine/maths/matrix.h"
#include "engine/render/draw_layer.h"
#include "engine/render/vertex_format.h"

namespace XK::Test {
namespace {

// Draws library materials on the OpenGL device and checks what reaches the render target or the
// draw counters. The first test compares each pixel of two quads with a CPU reference; the second
// varies the material's validity and the mesh's vertex buffer and expects the draw helper to
// refuse. Both start the display and copy the effect files before loading, then hold the render
// lock while they use the device. Vertex has to stay in step with the declaration built in the
// first test: four position floats at offset 0, two coordinates at offset 16.
struct Vertex {
  float x, y, z, w;
  float u, v;
};

// The inputs of Reference for one material, in the order in which the tints table below lists
// them.
struct Tint {
  float r, g, b, a, brightness, edge;
};

// Glass.fx's pixel program over black with source-alpha blending.
uint32_t Reference(const Tint& t, float u, float v) {
  // The larger of the two axis distances from the centre: 0 in the middle of the quad and 1 along
  // its whole border. Squaring it keeps the edge term weak until close to the border.
  const float d = std::max(std::fabs(u * 2 - 1), std::fabs(v * 2 - 1));
  auto channel = [&](float c) {
    const float lit = std::clamp(c * t.brightness + t.edge * d * d, 0.0f, 1.0f);
    // Over black, the blend leaves just the source times its alpha, so alpha is applied after the
    // clamp. Red of the first tint is 0.55 * 0.5 * 255 = 70 at the centre and (0.55 + 0.25) * 0.5
    // * 255 = 102 at the border.
    return uint32_t(std::lround(lit * t.a * 255.0f));
  };
  return channel(t.r) << 16 | channel(t.g) << 8 | channel(t.b);
}

class EffectMaterialGl : public EffectsTest {};

TEST_F(EffectMaterialGl, GlassAndFrostedDrawAsTheCpuEvaluatesThem) {
  if (!StartDisplay(GpuBackend::Gl)) GTEST_SKIP() << "no headless OpenGL device";
  CopyContent("materials.XML");
  CopyContent("Glass.fx");
  // The two loads spell their paths differently, with and without the "Materials:" prefix; both
  // normalise to the same form.
  EffectMaterial* glass = xk_MaterialLibrary_Load("Materials:\\Fx\\Glass");
  EffectMaterial* frosted = xk_MaterialLibrary_Load("\\Fx\\Frosted");
  ASSERT_TRUE(glass && frosted);
  EXPECT_EQ(frosted->name, "\\Fx\\Frosted");
  EXPECT_FALSE(glass->HasFlag(XK_EFFECTMAT_TANGENT_FRAME));
  EXPECT_TRUE(xk_Effect_HasDepthTechnique(glass));

  // World, view and projection whose product maps pixels to clip space for row vectors.
  xkM44 world{}, view{}, projection{};
  for (int i = 0; i < 4; ++i) world.m[i][i] = view.m[i][i] = projection.m[i][i] = 1.0f;
  // World scales, view translates and projection stays identity, so the picture is right only if
  // the product is formed in that order. Pixel x 32 becomes 32 * 2 / 64 - 1 = 0, the centre; y is
  // negated so that pixel row 0 lands at +1, the top.
  world.m[0][0] = 2.0f / kSize;
  world.m[1][1] = -2.0f / kSize;
  view.m[3][0] = -1.0f;
  view.m[3][1] = 1.0f;
  xk_Effect_SetWorldMatrix(world);
  xk_Effect_SetViewMatrix(view);
  xk_Effect_SetProjectionMatrix(projection);

  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  const GpuVertexElement elements[] = {{0, 0, GpuDeclType::Float4, 0, GpuDeclUsage::Position, 0},
                                       {0, 16, GpuDeclType::Float2, 0, GpuDeclUsage::TexCoord, 0},
                                       kGpuDeclEnd};
  GpuDeclaration declaration;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), kGpuOk);
  GpuBuffer buffer;
  ASSERT_EQ(device->CreateVertexBuffer(12 * sizeof(Vertex), 0, &buffer), kGpuOk);
  void* data = nullptr;
  ASSERT_EQ(device->LockBuffer(buffer, 0, 0, 0, &data), kGpuOk);
  auto* v = static_cast<Vertex*>(data);
  for (int half = 0; half < 2; ++half) {
    // The half-pixel shift puts pixel centres on whole coordinates: pixel x of a half samples u =
    // (x + 0.5) / 32, exactly what the comparison loop passes to Reference.
    const float x0 = half * 32.0f - 0.5f, x1 = x0 + 32.0f, y0 = -0.5f, y1 = kSize - 0.5f;
    const Vertex a{x0, y0, 0.5f, 1, 0, 0}, b{x1, y0, 0.5f, 1, 1, 0}, c{x1, y1, 0.5f, 1, 1, 1}, d{x0, y1, 0.5f, 1, 0, 1};
    const Vertex quad[6] = {a, b, c, a, c, d};
    std::memcpy(v + half * 6, quad, sizeof(quad));
  }
  ASSERT_EQ(device->UnlockBuffer(buffer), kGpuOk);
  // Reference assumes a black background, so the target must be cleared to it before blending.
  device->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000u, 1.0f, 0);
  device->SetVertexDeclaration(declaration);
  device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
  EffectMaterial* materials[2] = {glass, frosted};
  for (int half = 0; half < 2; ++half) {
    EffectMaterial* m = materials[half];
    // The technique is chosen before Begin, and the draw has to sit between BeginPass and EndPass
    // for the effect's state to apply.
    xk_Effect_SelectTechnique(m, false);
    uint32_t passes = 0;
    ASSERT_TRUE(xk_Effect_Begin(m, &passes));
    ASSERT_EQ(passes, 1u);
    xk_Effect_BeginPass(m, 0);
    // The buffer holds six vertices for each half, so the second quad starts at vertex 6.
    ASSERT_EQ(device->DrawPrimitive(GpuPrimitive::TriangleList, uint32_t(half * 6), 2), kGpuOk);
    EXPECT_TRUE(xk_Effect_EndPass(m));
    EXPECT_TRUE(xk_Effect_End(m));
  }
  std::vector<uint8_t> argb;
  uint32_t w = 0, h = 0;
  ASSERT_EQ(device->ReadRenderTarget(&argb, &w, &h), kGpuOk);
  ASSERT_EQ(xk_Gpu_WritePng(OutputPath("effect_material_glass.png"), argb.data(), w, h), kGpuOk);

  // These have to agree with the values that materials.XML gives Glass and Frosted; a change to
  // the shipped materials needs the same change here.
  const Tint tints[2] = {{0.55f, 0.75f, 0.85f, 0.5f, 1.0f, 0.25f}, {0.9f, 0.92f, 0.95f, 0.8f, 1.0f, 0.1f}};
  int worst = 0;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const int half = x < 32 ? 0 : 1;
      const uint32_t want = Reference(tints[half], (float(x - half * 32) + 0.5f) / 32.0f, (float(y) + 0.5f) / kSize);
      uint32_t got;
      std::memcpy(&got, &argb[(y * w + x) * 4], 4);
      // Compares blue, green and red; alpha is left out because Reference does not produce it.
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)));
    }
  // Three steps of 255 leave room for interpolation and rounding differences between GPU and CPU.
  EXPECT_LE(worst, 3);
  device->ReleaseBuffer(buffer);
}

// A two-triangle mesh drawn through the glass effect: one pass draws its list; a material that is
// not valid, or a mesh without a vertex buffer, draws nothing and leaves the passes to the caller.
TEST_F(EffectMaterialGl, MeshDrawsThroughItsEffectOnlyWhenUsable) {
  if (!StartDisplay(GpuBackend::Gl)) GTEST_SKIP() << "no headless OpenGL device";
  CopyContent("materials.XML");
  CopyContent("Glass.fx");
  EffectMaterial* glass = xk_MaterialLibrary_Load("\\Fx\\Glass");
  ASSERT_TRUE(glass);
  RenderLockScope lock;
  IGpuDevice* device = xk_Render_Device();
  xkMesh mesh{};
  mesh.format = 0x2001;  // one position, one coordinate set
  // Has to come to 20 bytes, the five floats of each row below.
  mesh.stride = xk_VertexFormat_GetVertexSize(mesh.format);
  const float vertices[4][5] = {{-1, -1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 0}, {1, 1, 0.5f, 1, 1}, {-1, 1, 0.5f, 0, 1}};
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_EQ(device->CreateVertexBuffer(sizeof vertices, 0, &mesh.vertices), kGpuOk);
  ASSERT_EQ(device->CreateIndexBuffer(sizeof indices, 0, GpuFormat::Index16, &mesh.listIndices), kGpuOk);
  void* data = nullptr;
  ASSERT_EQ(device->LockBuffer(mesh.vertices, 0, 0, 0, &data), kGpuOk);
  std::memcpy(data, vertices, sizeof vertices);
  ASSERT_EQ(device->UnlockBuffer(mesh.vertices), kGpuOk);
  ASSERT_EQ(device->LockBuffer(mesh.listIndices, 0, 0, 0, &data), kGpuOk);
  std::memcpy(data, indices, sizeof indices);
  ASSERT_EQ(device->UnlockBuffer(mesh.listIndices), kGpuOk);
  mesh.listIndexCount = 6;
  mesh.listVertexCount = 4;

  xkM34 identity;
  xk_M34_SetIdentity(&identity);
  // One case blanks mesh.vertices, so this copy restores it for the others and is what gets
  // released at the end.
  const GpuBuffer vertexBuffer = mesh.vertices;
  struct Case {
    const char* name;
    bool valid, buffer;
    // Six indices make two triangles when the draw goes through, and zero when it is refused.
    uint64_t primitives;
  };
  for (const Case& c : {Case{"usable", true, true, 2}, Case{"not valid", false, true, 0},
                        Case{"no vertex buffer", true, false, 0}}) {
    SCOPED_TRACE(c.name);
    if (!c.valid) glass->needs[3] &= uint8_t(~XK_EFFECTMAT_VALID);
    mesh.vertices = c.buffer ? vertexBuffer : GpuBuffer{};
    // Without the reset, a refused draw would still show the primitives of the case before it.
    xk_DrawLayer_ResetCounters();
    EXPECT_EQ(xk_Mesh_DrawWithEffect(glass, &mesh, &identity), c.primitives > 0);
    EXPECT_EQ(xk_DrawLayer_Counters().primitives, c.primitives);
    // Restores the flag so that one case does not decide the outcome of the next.
    glass->needs[3] |= XK_EFFECTMAT_VALID;
  }
  device->ReleaseBuffer(vertexBuffer);
  device->ReleaseBuffer(mesh.listIndices);
}

}  // namespace
}  // namespace XK::Test
