// Models drawn on the headless OpenGL device: a lit cube from xk_Model_CreateCube under one
// directional light, through the draw layer and through the frame tasks, and the skinned test
// model that model_pack builds, bent by its pose on the GPU, landing where the CPU projects its
// posed vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/maths/quat.h"
#include "engine/maths/vector.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_tasks.h"
#include "engine/render/state_cache.h"
#include "engine/render/state_objects.h"
#include "engine/render/tests/scene_stand_ins.h"
#include "engine/render/viewport.h"
#include "engine/scene/camera.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/model/skeleton.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/tests/gl_skinned_source.h"
#include "engine/scene/world.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK::Test {
namespace {

constexpr int kSize = 256;
constexpr int kLightRegister = 21;

constexpr const char* kLitVertex = R"(
float4 World0 : register(c8);
float4 World1 : register(c9);
float4 World2 : register(c10);
float4 WvpRow0 : register(c11);
float4 WvpRow1 : register(c12);
float4 WvpRow2 : register(c13);
float4 WvpRow3 : register(c14);
float4 LightDirection : register(c21);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT vs_main(float3 pos : POSITION, float3 n : NORMAL)
{
  VS_OUT o;
  o.pos = pos.x * WvpRow0 + pos.y * WvpRow1 + pos.z * WvpRow2 + WvpRow3;
  float3 wn = normalize(float3(dot(World0.xyz, n), dot(World1.xyz, n), dot(World2.xyz, n)));
  float lit = 0.2 + 0.8 * max(0.0, dot(wn, -LightDirection.xyz));
  o.col = float4(lit, lit, lit, 1.0);
  return o;
}
)";

constexpr const char* kSkinnedVertex = R"(
float4 WvpRow0 : register(c11);
float4 WvpRow1 : register(c12);
float4 WvpRow2 : register(c13);
float4 WvpRow3 : register(c14);
float4 Bones[16] : register(c74);
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
float3 Skin(int i, float3 p)
{
  float4 q = Bones[i];
  return p + 2.0 * cross(q.xyz, cross(q.xyz, p) + q.w * p) + Bones[i + 1].xyz;
}
VS_OUT vs_main(float3 pos : POSITION, float4 blend : BLENDINDICES)
{
  VS_OUT o;
  int i0 = (int)(blend.z * 255.0 + 0.5);
  int i1 = (int)(blend.w * 255.0 + 0.5);
  float3 p = Skin(i0, pos) * blend.x + Skin(i1, pos) * blend.y;
  o.pos = p.x * WvpRow0 + p.y * WvpRow1 + p.z * WvpRow2 + WvpRow3;
  o.col = float4(1.0, 0.6, 0.2, 1.0);
  return o;
}
)";

constexpr const char* kPixel = R"(
float4 ps_main(float4 col : COLOR0) : COLOR0 { return col; }
)";

GpuProgram Program(const char* source, bool vertex) {
  std::string glsl, errors;
  GpuProgram program;
  IGpuDevice* d = xk_Render_Device();
  EXPECT_EQ(xk_Shader_TranslateHlsl(source, vertex ? "vs_main" : "ps_main", vertex ? "vs_2_0" : "ps_2_0", &glsl,
                                    &errors), 0)
      << errors;
  EXPECT_EQ(vertex ? d->CreateVertexProgram(glsl, &program, &errors) : d->CreatePixelProgram(glsl, &program, &errors),
            kGpuOk)
      << errors;
  return program;
}

// A one-pass material of a program pair; with a light direction it sets the light register each
// pass, so the frame's own constant setup cannot leave it stale.
class ProgramMaterial final : public RenderMaterial {
public:
  ProgramMaterial(GpuProgram vertex, GpuProgram pixel, const float* light = nullptr)
      : vertex_(vertex), pixel_(pixel), light_(light) {
    states_.depthStencil = xk_DepthStencilState_Get({{1, uint32_t(GpuCompare::LessEqual), 1}});
    xkAlphaDesc alpha{};
    alpha.blend = {uint32_t(GpuBlend::One), uint32_t(GpuBlend::Zero), uint32_t(GpuBlendOp::Add), 2, 1, -1, 0};
    alpha.colourWriteMask = 0xF;
    states_.alpha = xk_AlphaState_Get(alpha);
  }
  uint32_t Flags() const override { return kMaterialTwoSided; }
  uint32_t Flags2() const override { return 0; }
  uint32_t PassCount() const override { return 1; }
  bool ApplyPass(uint32_t, xkVertexFormat, bool, const void*) override {
    xk_PassStates_Apply(states_);
    xk_SetVertexShaderCached(vertex_);
    xk_SetPixelShader(pixel_);
    if (light_) xk_SetGlobalVSConstant(kLightRegister, light_);
    return true;
  }

private:
  GpuProgram vertex_, pixel_;
  const float* light_;
  PassStates states_;
};

// The headless device and a camera at the origin looking along +z; skipped without OpenGL.
class GlModels : public ::testing::Test {
protected:
  void SetUp() override {
    int result = 0;
    auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
    if (!system) GTEST_SKIP() << "no headless OpenGL device";
    xk_Render_SetSystem(std::move(system));
    ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
    camera_ = Lump_CreateCamera(nullptr, 40.0f);
    xk_Camera_GetViewProjectionMatrixForAspect(static_cast<Camera*>(camera_->object), &viewProjection_, 1.0f);
    open_ = true;
  }
  void TearDown() override {
    if (!open_) return;
    delete camera_;
    xk_Display_Release();
    xk_Render_ReleaseSystem();
  }
  void BeginFrame() {
    IGpuDevice* d = xk_Render_Device();
    d->SetViewport({0, 0, kSize, kSize, 0.0f, 1.0f});
    d->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF000000, 1.0f, 0);
    xk_Render_BeginScene();
  }
  void DrawModel(Model* model, RenderMaterial* material, const xkM34& world, const DrawObject& object) {
    xk_SetTransformConstantsWith(&world, viewProjection_);
    for (ModelMesh& mesh : model->geometry->meshes) xk_DrawMeshWithMaterial(object, &mesh.draw, material, &world, false);
  }
  void EndFrame(const char* png) {
    xk_Render_EndScene();
    uint32_t width = 0, height = 0;
    ASSERT_EQ(xk_Render_Device()->ReadRenderTarget(&pixels_, &width, &height), kGpuOk);
    xk_Gpu_WritePng(png, pixels_.data(), width, height);
  }
  xkV2 Project(const xkV3& p) const {
    xkV4 clip;
    xk_M44_TransformV4(&clip, {p.x, p.y, p.z, 1.0f}, viewProjection_);
    return {(clip.x / clip.w * 0.5f + 0.5f) * kSize - 0.5f, (0.5f - clip.y / clip.w * 0.5f) * kSize - 0.5f};
  }
  // The pixel as 0xAARRGGBB; black outside the frame.
  uint32_t At(float x, float y) const {
    const int ix = int(std::lround(x)), iy = int(std::lround(y));
    if (ix < 0 || iy < 0 || ix >= kSize || iy >= kSize) return 0xFF000000u;
    const uint8_t* p = &pixels_[(size_t(iy) * kSize + size_t(ix)) * 4];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }

  Lump* camera_ = nullptr;
  xkM44 viewProjection_{};
  std::vector<uint8_t> pixels_;
  bool open_ = false;
};

TEST_F(GlModels, ALitCubeShadesEachFaceByTheLight) {
  RenderLockScope lock;
  Model* cube = xk_Model_CreateCube("LitCube", 2.0f);
  ASSERT_NE(cube->geometry->vertexBuffer.id, 0u);
  ProgramMaterial material(Program(kLitVertex, true), Program(kPixel, false));
  // Turned 30 degrees about y and tilted 20 about x, so three faces face the camera.
  xkM34 world;
  xk_M34_SetRotationY(&world, 30.0f);
  xk_M34_PreRotateX(&world, 20.0f);
  world.t = {0.0f, 0.0f, 8.0f};
  xkV3 light = {0.3f, -0.5f, 0.8f};
  xk_V3_Normalise(&light);
  const float lightRegister[4] = {light.x, light.y, light.z, 0.0f};
  BeginFrame();
  xk_SetGlobalVSConstant(kLightRegister, lightRegister);
  DrawModel(cube, &material, world, DrawObject{});
  EndFrame("gl_lit_cube.png");
  // Each face centre the camera sees has the brightness the light gives its normal.
  int seen = 0;
  for (const xkV3 local : {xkV3{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}}) {
    xkV3 centre, normal;
    xk_M34_TransformPoint(&centre, local, world);
    xk_M34_RotateVector(&normal, local, world);
    if (xk_V3_Dot(normal, centre) >= 0.0f) continue;
    ++seen;
    const float lit = 0.2f + 0.8f * std::fmax(0.0f, -xk_V3_Dot(normal, light));
    const xkV2 at = Project(centre);
    const int grey = int(At(at.x, at.y) & 0xFF);
    EXPECT_NEAR(grey, lit * 255.0f, 3.0f) << "face " << local.x << "," << local.y << "," << local.z;
  }
  EXPECT_EQ(seen, 3);
  // Outside the cube's outline the frame stays clear.
  const xkV2 corner = Project({0.0f, 0.0f, 8.0f});
  EXPECT_EQ(At(corner.x + 110.0f, corner.y), 0xFF000000u);
  cube->Release();
}

// Two cubes from xk_Model_CreateCube captured into the opaque list (by a stand-in lump object
// holding the model's mesh) and drawn by the frame tasks: the nearer one, above the view axis,
// shows its front face lit and its bottom face in shade, each edge within a pixel of where the
// CPU projects it, and it hides the farther one (lit from straight ahead, so brighter) although
// it is captured first.
TEST_F(GlModels, LitCubesThroughTheFrameTasksLandOnTheirProjectedEdges) {
  RenderLockScope lock;
  Model* cube = xk_Model_CreateCube("FrameCube", 2.0f);
  ASSERT_EQ(cube->geometry->meshes.size(), 1u);
  xkV3 light = {0.3f, -0.5f, 0.8f};
  xk_V3_Normalise(&light);
  const float nearLight[4] = {light.x, light.y, light.z, 0.0f}, farLight[4] = {0.0f, 0.0f, 1.0f, 0.0f};
  const GpuProgram vertex = Program(kLitVertex, true), pixel = Program(kPixel, false);
  ProgramMaterial nearMaterial(vertex, pixel, nearLight), farMaterial(vertex, pixel, farLight);
  const MeshPart nearPart{&cube->geometry->meshes[0].draw, &nearMaterial, {}, false};
  const MeshPart farPart{&cube->geometry->meshes[0].draw, &farMaterial, {}, false};
  Lump* scene = AddLump(nullptr, XK_LUMP_TYPE_NULL);
  AddLump(scene, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque, &nearPart, &nearMaterial), {0.0f, 2.0f, 5.0f});
  AddLump(scene, XK_LUMP_TYPE_MODEL, new ListObject(kCaptureOpaque, &farPart, &farMaterial), {1.5f, 1.5f, 9.0f});
  World* world = xk_World_Create("GlModelFrame");
  Viewport* viewport = xk_Viewport_Create(camera_, 0, scene, 0, 0, kSize, kSize, 0, true, world);
  viewport->flags = kViewportClearColour | kViewportClearDepth;
  viewport->clearColour = 0xFF000000;
  xk_Frame_RenderWorlds();
  uint32_t width = 0, height = 0;
  ASSERT_EQ(xk_Render_Device()->ReadRenderTarget(&pixels_, &width, &height), kGpuOk);
  xk_Gpu_WritePng("gl_model_frame_tasks.png", pixels_.data(), width, height);
  xk_Camera_GetViewProjectionMatrixForAspect(static_cast<Camera*>(camera_->object), &viewProjection_, viewport->aspect);

  const auto grey = [&](float x, float y) { return int(At(x, y) & 0xFF); };
  const auto shade = [](xkV3 normal, xkV3 towards) {
    return (0.2f + 0.8f * std::fmax(0.0f, -xk_V3_Dot(normal, towards))) * 255.0f;
  };
  const float front = shade({0, 0, -1}, light), bottom = shade({0, -1, 0}, light);
  const float farFront = shade({0, 0, -1}, {0, 0, 1});
  constexpr uint32_t kClear = 0xFF000000u;
  // The near cube's front face (z = 4) spans y 1 to 3, above the centre of the frame.
  const xkV2 lo = Project({-1.0f, 1.0f, 4.0f}), hi = Project({1.0f, 3.0f, 4.0f});
  ASSERT_LT(hi.y, lo.y) << "up in the world is up on the screen";
  const float midX = (lo.x + hi.x) / 2, midY = (lo.y + hi.y) / 2;
  EXPECT_NEAR(grey(midX, midY), front, 3.0f) << "front face";
  // One pixel inside each edge is the face; one pixel outside the top, left and right is clear.
  EXPECT_NEAR(grey(midX, hi.y + 1), front, 3.0f);
  EXPECT_EQ(At(midX, hi.y - 1), kClear) << "above the top edge";
  EXPECT_NEAR(grey(lo.x + 1, midY), front, 3.0f);
  EXPECT_EQ(At(lo.x - 1, midY), kClear) << "left of the left edge";
  EXPECT_NEAR(grey(hi.x - 1, midY), front, 3.0f);
  EXPECT_EQ(At(hi.x + 1, midY), kClear) << "right of the right edge";
  EXPECT_NEAR(grey(midX, lo.y - 1), front, 3.0f);
  // Below the front face the camera, under the cube, sees its bottom face in shade down to the
  // bottom face's far edge (z = 6).
  const float bottomFar = Project({0.0f, 1.0f, 6.0f}).y;
  EXPECT_NEAR(grey(midX, lo.y + 1), bottom, 3.0f) << "bottom face";
  EXPECT_NEAR(grey(midX, bottomFar - 1), bottom, 3.0f);
  EXPECT_EQ(At(midX, bottomFar + 1), kClear) << "below the bottom face";
  // The far cube's front face (z = 8) reaches under the near one's lower right part.
  const xkV2 farLo = Project({0.5f, 0.5f, 8.0f}), farHi = Project({2.5f, 2.5f, 8.0f});
  ASSERT_LT(farLo.x, hi.x - 4);
  ASSERT_GT(farHi.y, hi.y + 4);
  EXPECT_NEAR(grey(hi.x - 2, farHi.y + 2), front, 3.0f) << "the overlap shows the near cube";
  EXPECT_NEAR(grey(farHi.x - 2, farHi.y + 2), farFront, 3.0f) << "the far cube beside it";

  xk_Viewport_Destroy(viewport);
  delete scene;
  cube->Release();
}

TEST_F(GlModels, ASkinnedModelFromModelPackBendsWhereTheCpuPutsIt) {
  RenderLockScope lock;
  Model* model = BuildSkinnedTestModel();
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->geometry->skeleton, nullptr);
  Lump lump(XK_LUMP_TYPE_SKINNED_MODEL, "bent");
  Lump_SetNewSkinnedModel(&lump, model);
  const AnimationClip clip = BentClip();
  SkinnedModel* skinned = xk_SkinnedModel_FromLump(&lump);
  skinned->clip = &clip;
  skinned->frame = 0;
  skinned->poseFlags |= XK_POSE_OUT_OF_DATE;
  xk_SkinnedLump_UpdatePose(&lump, model);
  xk_SkinnedModel_FillPalette(skinned);
  DrawObject object;
  object.bonePalette = skinned->palette.data();
  object.boneCount = uint32_t(skinned->skinning.size());
  ProgramMaterial material(Program(kSkinnedVertex, true), Program(kPixel, false));
  xkM34 world;
  xk_M34_SetIdentity(&world);
  world.t = {0.0f, -1.0f, 6.0f};
  BeginFrame();
  DrawModel(model, &material, world, object);
  EndFrame("gl_skinned_model.png");
  // The top cap's centre: drawn where the CPU poses and projects it, and nothing is drawn where
  // the unposed tip would be.
  const ModelSkeleton& skeleton = *model->geometry->skeleton;
  xkV3 posedTip{}, posedTipWorld;
  for (int v = 0; v < model->geometry->vertexCount; ++v) {
    const xkV3& rest = skeleton.bindPositions[size_t(v)];
    if (rest.x == 0.0f && rest.z == 0.0f && rest.y == 2.0f) xk_SkinMesh_ComputeVertexPosition(&lump, model, v, &posedTip);
  }
  xk_M34_TransformPoint(&posedTipWorld, posedTip, world);
  EXPECT_LT(posedTip.x, -0.5f) << "the tip leans left";
  const xkV2 tipOnScreen = Project(posedTipWorld);
  EXPECT_NE(At(tipOnScreen.x, tipOnScreen.y), 0xFF000000u) << "the posed tip is drawn";
  xkV3 straightTip;
  xk_M34_TransformPoint(&straightTip, {0.0f, 2.0f, 0.0f}, world);
  const xkV2 unbent = Project(straightTip);
  EXPECT_EQ(At(unbent.x, unbent.y), 0xFF000000u) << "nothing where the unposed tip would be";
  // Every posed cap vertex at the tip projects onto a drawn pixel or its neighbour.
  int checked = 0;
  for (int v = 0; v < model->geometry->vertexCount; ++v) {
    if (std::fabs(skeleton.bindPositions[size_t(v)].y - 2.0f) > 1e-4f) continue;
    xkV3 posed, onWorld;
    xk_SkinMesh_ComputeVertexPosition(&lump, model, v, &posed);
    xk_M34_TransformPoint(&onWorld, posed, world);
    const xkV2 p = Project(onWorld);
    bool drawn = false;
    for (int dy = -1; dy <= 1 && !drawn; ++dy) {
      for (int dx = -1; dx <= 1 && !drawn; ++dx) drawn = At(p.x + float(dx), p.y + float(dy)) != 0xFF000000u;
    }
    EXPECT_TRUE(drawn) << "vertex " << v << " at " << p.x << ", " << p.y;
    ++checked;
  }
  EXPECT_GT(checked, 8);
  model->Release();
}

} // namespace
} // namespace XK::Test
