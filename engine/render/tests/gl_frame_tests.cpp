// The frame tasks on the headless OpenGL device: two cubes captured from a stand-in scene and
// drawn through the draw layer land where the CPU projects their corners (the y direction and
// pixel centres), and the nearer one hides the farther where they overlap although it is drawn
// first (the depth range).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/maths/matrix44.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tasks.h"
#include "engine/render/state_cache.h"
#include "engine/render/state_objects.h"
#include "engine/render/viewport.h"
#include "engine/render/tests/scene_stand_ins.h"
#include "engine/scene/camera.h"
#include "engine/scene/world.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK::Test {
namespace {

constexpr int kSize = 256;

constexpr const char* kVertexSource = R"(
float4 WvpRow0 : register(c11);
float4 WvpRow1 : register(c12);
float4 WvpRow2 : register(c13);
float4 WvpRow3 : register(c14);
float4 FlatColour : register(c20);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT vs_main(float3 pos : POSITION)
{
  VS_OUT o;
  o.pos = pos.x * WvpRow0 + pos.y * WvpRow1 + pos.z * WvpRow2 + WvpRow3;
  o.col = FlatColour;
  return o;
}
)";

constexpr const char* kPixelSource = R"(
float4 ps_main(float4 col : COLOR0) : COLOR0 { return col; }
)";

GpuProgram Program(const char* source, const char* profile) {
  std::string glsl, errors;
  GpuProgram program;
  const bool vertex = profile[0] == 'v';
  IGpuDevice* d = xk_Render_Device();
  EXPECT_EQ(xk_Shader_TranslateHlsl(source, vertex ? "vs_main" : "ps_main", profile, &glsl, &errors), 0) << errors;
  EXPECT_EQ(vertex ? d->CreateVertexProgram(glsl, &program, &errors) : d->CreatePixelProgram(glsl, &program, &errors),
            kGpuOk)
      << errors;
  return program;
}

class FlatMaterial final : public RenderMaterial {
 public:
  FlatMaterial(GpuProgram vertex, GpuProgram pixel, const float colour[4]) : m_vertex(vertex), m_pixel(pixel) {
    std::memcpy(m_colour, colour, sizeof m_colour);
    m_states.depthStencil = xk_DepthStencilState_Get({{1, uint32_t(GpuCompare::LessEqual), 1}});
    xkAlphaDesc alpha{};
    alpha.blend = {uint32_t(GpuBlend::One), uint32_t(GpuBlend::Zero), uint32_t(GpuBlendOp::Add), 2, 1, -1, 0};
    alpha.colourWriteMask = 0xF;
    m_states.alpha = xk_AlphaState_Get(alpha);
  }
  uint32_t Flags() const override { return kMaterialTwoSided; }
  uint32_t Flags2() const override { return 0; }
  uint32_t PassCount() const override { return 1; }
  bool ApplyPass(uint32_t, xkVertexFormat, bool, const void*) override {
    xk_PassStates_Apply(m_states);
    xk_SetVertexShaderCached(m_vertex);
    xk_SetPixelShader(m_pixel);
    xk_SetGlobalVSConstant(kVsFlatColour, m_colour);
    return true;
  }

 private:
  GpuProgram m_vertex, m_pixel;
  float m_colour[4];
  PassStates m_states;
};

// A cube of side 2 around the origin, as a triangle list.
void CreateCube(xkMesh* mesh) {
  float vertices[8][3];
  for (int i = 0; i < 8; ++i) {
    vertices[i][0] = (i & 1) ? 1.0f : -1.0f;
    vertices[i][1] = (i & 2) ? 1.0f : -1.0f;
    vertices[i][2] = (i & 4) ? 1.0f : -1.0f;
  }
  const uint16_t indices[36] = {0, 1, 2, 2, 1, 3, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6,
                                1, 5, 3, 3, 5, 7, 0, 4, 1, 1, 4, 5, 2, 3, 6, 6, 3, 7};
  IGpuDevice* d = xk_Render_Device();
  void* data = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(sizeof vertices, kGpuUsageWriteOnly, &mesh->vertices), kGpuOk);
  d->LockBuffer(mesh->vertices, 0, 0, 0, &data);
  std::memcpy(data, vertices, sizeof vertices);
  d->UnlockBuffer(mesh->vertices);
  ASSERT_EQ(d->CreateIndexBuffer(sizeof indices, kGpuUsageWriteOnly, GpuFormat::Index16, &mesh->listIndices), kGpuOk);
  d->LockBuffer(mesh->listIndices, 0, 0, 0, &data);
  std::memcpy(data, indices, sizeof indices);
  d->UnlockBuffer(mesh->listIndices);
  mesh->listIndexCount = 36;
  mesh->listVertexCount = 8;
  mesh->format = 0x1;
  mesh->stride = 12;
}

// Where the CPU puts a world point on the screen (pixel-centre coordinates, y down).
xkV2 Project(const xkM44& viewProjection, xkV3 p) {
  xkV4 clip;
  xk_M44_TransformV4(&clip, {p.x, p.y, p.z, 1.0f}, viewProjection);
  return {(clip.x / clip.w * 0.5f + 0.5f) * kSize - 0.5f, (0.5f - clip.y / clip.w * 0.5f) * kSize - 0.5f};
}

// Draws a red cube of side 2 at (0, 0, 14) and, captured and drawn first, a green one at
// (-1, 1, 10) through the frame tasks onto black, and reads the back buffer back.
void RenderCubes(std::vector<uint8_t>* argb, xkM44* viewProjection) {
  RenderLockScope lock;
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  const GpuProgram vertex = Program(kVertexSource, "vs_2_0"), pixel = Program(kPixelSource, "ps_2_0");
  FlatMaterial farMaterial(vertex, pixel, red), nearMaterial(vertex, pixel, green);
  xkMesh cube{};
  CreateCube(&cube);

  Lump* camera = Lump_CreateCamera(nullptr, 30.0f);
  const MeshPart nearPart{&cube, &nearMaterial, {}, false}, farPart{&cube, &farMaterial, {}, false};
  Lump* scene = AddLump(nullptr, XK_LUMP_TYPE_NULL);
  AddLump(scene, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque, &nearPart, &nearMaterial), {-1.0f, 1.0f, 10.0f});
  AddLump(scene, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque, &farPart, &farMaterial), {0.0f, 0.0f, 14.0f});

  // One world for every run: worlds live as long as the process.
  World* world = xk_World_Find("GlFrameTasks");
  if (!world) world = xk_World_Create("GlFrameTasks");
  Viewport* viewport = xk_Viewport_Create(camera, 0, scene, 0, 0, kSize, kSize, 0, true, world);
  viewport->flags = kViewportClearColour | kViewportClearDepth;
  viewport->clearColour = 0xFF000000;
  xk_Frame_RenderWorlds();

  uint32_t width = 0, height = 0;
  EXPECT_EQ(xk_Render_Device()->ReadRenderTarget(argb, &width, &height), kGpuOk);
  EXPECT_EQ(width, uint32_t(kSize));
  EXPECT_EQ(height, uint32_t(kSize));
  xk_Camera_GetViewProjectionMatrixForAspect(static_cast<Camera*>(camera->object), viewProjection, viewport->aspect);

  xk_Viewport_Destroy(viewport);
  delete camera;
  delete scene;
  xk_Render_Device()->ReleaseBuffer(cube.vertices);
  xk_Render_Device()->ReleaseBuffer(cube.listIndices);
}

TEST(GlFrameTasks, CubesLandOnTheirProjectedCornersAndTheNearerHidesTheFarther) {
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) GTEST_SKIP() << "no headless OpenGL device";
  xk_Render_SetSystem(std::move(system));
  ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
  std::vector<uint8_t> argb;
  xkM44 viewProjection;
  RenderCubes(&argb, &viewProjection);
  xk_Gpu_WritePng("gl_frame_tasks.png", argb.data(), kSize, kSize);
  auto at = [&](float x, float y) {
    const int ix = int(std::lround(x)), iy = int(std::lround(y));
    if (ix < 0 || iy < 0 || ix >= kSize || iy >= kSize) return 0xFF000000u;
    const uint8_t* p = &argb[(size_t(iy) * kSize + size_t(ix)) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  // The far cube's front face: its corners within a pixel, red inside, black outside.
  const xkV2 lo = Project(viewProjection, {-1, -1, 13}), hi = Project(viewProjection, {1, 1, 13});
  EXPECT_GT(hi.x, lo.x);
  EXPECT_LT(hi.y, lo.y);  // up in the world is up on the screen
  EXPECT_EQ(at(hi.x - 2, lo.y - 2), 0xFFFF0000u) << "bottom-right inside";
  EXPECT_EQ(at(hi.x + 2, lo.y + 2), 0xFF000000u) << "bottom-right outside";
  EXPECT_EQ(at(hi.x + 2, (lo.y + hi.y) / 2), 0xFF000000u) << "right edge outside";
  EXPECT_EQ(at(hi.x - 2, (lo.y + hi.y) / 2), 0xFFFF0000u) << "right edge inside";
  // The near cube's front face covers the far one's top-left corner.
  const xkV2 nearLo = Project(viewProjection, {-2, 0, 9}), nearHi = Project(viewProjection, {0, 2, 9});
  EXPECT_EQ(at(lo.x + 2, hi.y + 2), 0xFF00FF00u) << "overlap";
  EXPECT_EQ(at(nearHi.x - 2, nearHi.y + 2), 0xFF00FF00u);
  EXPECT_EQ(at(nearLo.x - 2, (nearLo.y + nearHi.y) / 2), 0xFF000000u);
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}

// The configured anti-aliasing pair reaches the back buffer: the cubes' edges read back with
// pixels between their colour and the black around them, and a pair the device cannot make
// starts the display without multisampling rather than not at all.
TEST(GlFrameTasks, TheConfiguredAntialiasingSmoothsEdges) {
  const struct {
    uint32_t asked, made;
    const char* png;
  } cases[] = {{0, 0, "gl_frame_aa_none.png"}, {4, 4, "gl_frame_aa_4x.png"}, {3, 0, "gl_frame_aa_3x_refused.png"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.png);
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no headless OpenGL device";
    xk_Render_SetSystem(std::move(system));
    xk_Display_SetConfiguredAntialias({c.asked, 0});
    ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW | XK_DISPLAY_ANTIALIAS, 0,
                                    nullptr),
              0);
    EXPECT_EQ(xk_Display_PresentParameters().multiSampleType, c.made);
    std::vector<uint8_t> argb;
    xkM44 viewProjection;
    RenderCubes(&argb, &viewProjection);
    xk_Gpu_WritePng(c.png, argb.data(), kSize, kSize);
    int between = 0;
    for (size_t i = 0; i < argb.size(); i += 4)
      between += (argb[i + 2] > 8 && argb[i + 2] < 247) || (argb[i + 1] > 8 && argb[i + 1] < 247);
    if (c.made)
      EXPECT_GT(between, 40);  // about one per row or column along each slanted or partial edge
    else
      EXPECT_EQ(between, 0);
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  xk_Display_SetConfiguredAntialias({0, 0});
}

}  // namespace
}  // namespace XK::Test
