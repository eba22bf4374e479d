// Frame time of 1,000 lit, textured meshes at 1280 x 720 on the headless OpenGL device, drawn
// through the draw layer (caches, material passes, frame lights), without and with the glow over
// it, and by a minimal loop that makes only the device calls the same picture needs; the two
// drawn in turn for their ratio; and the state caches' hits per second. Frames are timed by the wall clock: the rasteriser's threads do
// the work, not the thread that asks for it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/system/render_lock.h"
#include "engine/materials/shaders/vertex_shader.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/frame_lights.h"
#include "engine/render/glow_setup.h"
#include "engine/render/postfx/glow_pass.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/state_cache.h"
#include "engine/render/state_objects.h"
#include "engine/scene/lump.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {
namespace {

// PlaceMeshes lays the meshes out 40 to a row, so 1,000 fill exactly 25 rows; its centring offsets
// of 19.5 and 12 hold for this count alone.
constexpr int kWidth = 1280, kHeight = 720, kMeshes = 1000;
// Has to describe Vertex below field for field: the declaration the raw loop binds is looked up
// from this value, while the bytes in the buffer come from the struct.
constexpr xkVertexFormat kFormat = 0x2081;  // position, normal, one texture set: 32 bytes

// The registers must agree with the ones DrawRawFrame writes: four matrix rows at
// kVsWorldViewProjection, the ambient at kVsAmbient, and the light's colour and direction in two
// neighbouring registers from kVsLights. The normal is used as it comes from the mesh, so the
// light direction has to arrive in the mesh's own space.
constexpr const char* kVertexSource = R"(
float4 WvpRow0 : register(c11);
float4 WvpRow1 : register(c12);
float4 WvpRow2 : register(c13);
float4 WvpRow3 : register(c14);
float4 Ambient : register(c18);
float4 LightColour : register(c30);
float4 LightDirection : register(c31);
struct VS_OUT { float4 pos : POSITION; float2 uv : TEXCOORD0; float4 col : COLOR0; };
VS_OUT vs_main(float3 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0)
{
  VS_OUT o;
  o.pos = pos.x * WvpRow0 + pos.y * WvpRow1 + pos.z * WvpRow2 + WvpRow3;
  o.uv = uv;
  o.col = Ambient + saturate(dot(n, -LightDirection.xyz)) * LightColour;
  return o;
}
)";

constexpr const char* kPixelSource = R"(
sampler2D Diffuse : register(s0);
float4 ps_main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0
{
  return tex2D(Diffuse, uv) * col;
}
)";

// Copied byte for byte into the vertex buffer, with its size as the stride, so a field added or
// moved here needs kFormat and the shader's inputs changed as well.
struct Vertex {
  float x, y, z, nx, ny, nz, u, v;
};

// What the OpenGL benchmarks share. A null device marks a set-up that failed; SetUp tests it on
// later calls.
struct Scene {
  IGpuDevice* device = nullptr;
  GpuProgram vertex, pixel;
  GpuTexture texture;
  xkMesh mesh{};
  std::vector<xkM34> transforms;
  xkM44 viewProjection;
};

// The first letter of the profile picks both the entry point and the kind of program: "vs_2_0"
// compiles vs_main as a vertex program, anything not starting with v compiles ps_main. Failure at
// either step prints the errors and gives an empty program, which SetUp recognises by its id.
GpuProgram Program(IGpuDevice* device, const char* source, const char* profile) {
  std::string glsl, errors;
  GpuProgram program;
  const bool vertex = profile[0] == 'v';
  int result = xk_Shader_TranslateHlsl(source, vertex ? "vs_main" : "ps_main", profile, &glsl, &errors);
  if (result == 0)
    result = vertex ? device->CreateVertexProgram(glsl, &program, &errors) : device->CreatePixelProgram(glsl, &program, &errors);
  if (result != 0) std::fprintf(stderr, "render bench: %s program: %s\n", profile, errors.c_str());
  return result == 0 ? program : GpuProgram{};
}

// A unit cube: 24 vertices with face normals and texture coordinates, 36 indices.
void CreateCube(Scene& s) {
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : axes) {
    const xkV3 normal{n[0], n[1], n[2]};
    // The in-plane axis u must not be parallel to the normal, or the cross product below would be
    // zero: faces along y take x, the others take y. For n = (1, 0, 0), u is (0, 1, 0) and v = n x
    // u is (0, 0, 1).
    const xkV3 u = std::fabs(n[1]) > 0.5f ? xkV3{1, 0, 0} : xkV3{0, 1, 0};
    const xkV3 v{normal.y * u.z - normal.z * u.y, normal.z * u.x - normal.x * u.z, normal.x * u.y - normal.y * u.x};
    const uint16_t base = uint16_t(vertices.size());
    // Bit 0 of k picks the side along u and bit 1 the side along v, so corners 0 to 3 are (-, -),
    // (+, -), (-, +) and (+, +); adding 0.5 turns the same numbers into texture coordinates from 0
    // to 1.
    for (int k = 0; k < 4; ++k) {
      const float a = (k & 1) ? 0.5f : -0.5f, b = (k & 2) ? 0.5f : -0.5f;
      vertices.push_back({0.5f * n[0] + a * u.x + b * v.x, 0.5f * n[1] + a * u.y + b * v.y,
                          0.5f * n[2] + a * u.z + b * v.z, n[0], n[1], n[2], a + 0.5f, b + 0.5f});
    }
    // The two triangles share the edge 1-2 and wind the same way, so culling keeps or drops a face
    // as a whole. base moves on by 4 for each face, as corners are not shared between faces: their
    // normals differ.
    for (uint16_t i : {0, 1, 2, 2, 1, 3}) indices.push_back(uint16_t(base + i));
  }
  void* data = nullptr;
  s.device->CreateVertexBuffer(uint32_t(vertices.size() * sizeof(Vertex)), kGpuUsageWriteOnly, &s.mesh.vertices);
  s.device->LockBuffer(s.mesh.vertices, 0, 0, 0, &data);
  std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
  s.device->UnlockBuffer(s.mesh.vertices);
  s.device->CreateIndexBuffer(uint32_t(indices.size() * 2), kGpuUsageWriteOnly, GpuFormat::Index16, &s.mesh.listIndices);
  s.device->LockBuffer(s.mesh.listIndices, 0, 0, 0, &data);
  std::memcpy(data, indices.data(), indices.size() * 2);
  s.device->UnlockBuffer(s.mesh.listIndices);
  // 36 indices; DrawRawFrame divides by 3 for its primitive count, 12 triangles a cube.
  s.mesh.listIndexCount = uint32_t(indices.size());
  s.mesh.listVertexCount = uint32_t(vertices.size());
  s.mesh.format = kFormat;
  s.mesh.stride = sizeof(Vertex);
}

void CreateTexture(Scene& s) {
  s.device->CreateTexture(64, 64, 1, 0, GpuFormat::A8R8G8B8, &s.texture);
  GpuSurface level;
  s.device->GetSurfaceLevel(s.texture, GpuCubeFace::PositiveX, 0, &level);
  GpuLockedRect locked;
  s.device->LockRect(level, nullptr, 0, &locked);
  // Rows are stepped by the locked pitch in bytes, which need not be 64 x 4. The parity of x / 8 +
  // y / 8 gives squares of 8 texels: (8, 0) sums to 1 and is light, (8, 8) sums to 2 and is dark.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
          ((x / 8 + y / 8) & 1) ? 0xFFE0C080 : 0xFF406080;
  s.device->UnlockRect(level);
}

// 40 x 25 cubes in front of a camera at the origin looking down +Z.
void PlaceMeshes(Scene& s) {
  // Mesh 41 is turned by 287 degrees and stands in column 1, row 1, at x = -29.6, y = -17.6. The
  // spacing of 1.6 is more than the 1.41 diagonal of a unit cube turned about Y, so neighbours
  // never touch.
  for (int i = 0; i < kMeshes; ++i) {
    xkM34 m;
    xk_M34_SetRotationY(&m, float(i * 7 % 360));
    m.t = {(float(i % 40) - 19.5f) * 1.6f, (float(i / 40) - 12.0f) * 1.6f, 60.0f};
    s.transforms.push_back(m);
  }
  xk_M44_SetPerspective(&s.viewProjection, 35.0f, 1.0f, 200.0f, float(kWidth) / float(kHeight));
}

// Builds the scene on the first call and returns the same one afterwards, since the benchmark
// library may enter a benchmark function several times while it settles the iteration count. A
// failure is remembered too: the scene then exists without a device, and later calls return null
// without trying again.
Scene* SetUp() {
  static Scene* scene = nullptr;
  if (scene) return scene->device ? scene : nullptr;
  scene = new Scene;
  int result = 0;
  auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
  if (!system) return nullptr;
  xk_Render_SetSystem(std::move(system));
  if (int code = xk_Display_Initialise(0, kWidth, kHeight, kWidth, kHeight, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr)) {
    std::fprintf(stderr, "render bench: display start failed with %d\n", code);
    return nullptr;
  }
  // Taken only for the device work below and let go on return; the benchmarks call SetUp first and
  // then take a lock of their own for the timed loop.
  RenderLockScope lock;
  scene->device = xk_Render_Device();
  scene->vertex = Program(scene->device, kVertexSource, "vs_2_0");
  scene->pixel = Program(scene->device, kPixelSource, "ps_2_0");
  // The device is cleared so that the test at the top reports this failure to later callers as
  // well.
  if (!scene->vertex.id || !scene->pixel.id) {
    scene->device = nullptr;
    return nullptr;
  }
  CreateCube(*scene);
  CreateTexture(*scene);
  PlaceMeshes(*scene);
  return scene;
}

// An opaque, textured material with one pass. The state objects are fetched once in the
// constructor, so ApplyPass costs only the applying. It borrows the scene, which must outlive it.
class BenchMaterial final : public RenderMaterial {
 public:
  explicit BenchMaterial(Scene* s) : m_scene(s) {
    xkAlphaDesc alpha{};
    // One and Zero with Add: the source replaces what is in the target, as the raw loop's picture
    // expects.
    alpha.blend = {uint32_t(GpuBlend::One), uint32_t(GpuBlend::Zero), uint32_t(GpuBlendOp::Add), 2, 1, -1, 0};
    alpha.colourWriteMask = 0xF;
    m_states.alpha = xk_AlphaState_Get(alpha);
    // The same depth test as DrawRawFrame sets by hand: test and write on, less or equal.
    m_states.depthStencil = xk_DepthStencilState_Get({{1, uint32_t(GpuCompare::LessEqual), 1}});
    xkSamplerDesc sampler;
    xk_SamplerDesc_SetDefaults(&sampler);
    m_states.samplers[0] = xk_SamplerState_Get(sampler);
    m_states.samplerCount = 1;
  }
  uint32_t Flags() const override { return 0; }
  uint32_t Flags2() const override { return 0; }
  uint32_t PassCount() const override { return 1; }
  // The arguments are ignored, so each mesh asks for the same states, programs and texture. After
  // the first mesh these are repeats, which is the case the caches are there for.
  bool ApplyPass(uint32_t, xkVertexFormat, bool, const void*) override {
    xk_PassStates_Apply(m_states);
    xk_SetVertexShaderCached(m_scene->vertex);
    xk_SetPixelShader(m_scene->pixel);
    xk_SetDeviceTextureCached(0, m_scene->texture);
    return true;
  }

 private:
  Scene* m_scene;
  PassStates m_states;
};

// Constant bytes the device uploaded per draw over the frames the benchmark ran.
void CountUploads(benchmark::State& state, IGpuDevice* device, const GpuDeviceStats& before) {
  const GpuDeviceStats after = device->GetStats();
  // The device's counters run on, so only differences count. With the glow on, its uploads and
  // draws are part of the average too, while the "draws" counter reports the mesh count and not
  // this number. The test for zero avoids a division by it.
  const uint64_t draws = after.draws - before.draws;
  state.counters["draws"] = kMeshes;
  state.counters["constant_bytes_per_draw"] = draws ? double(after.constantBytes - before.constantBytes) / double(draws) : 0.0;
}

// Both loops end the same way: the frame read back, so the GPU has finished it.
void FinishFrame(IGpuDevice* device) {
  // The buffer is new each frame, so its allocation and the copy are in the times of both loops
  // alike; this shared cost pulls their ratio towards 1.
  std::vector<uint8_t> pixels;
  uint32_t w, h;
  device->ReadRenderTarget(&pixels, &w, &h);
  benchmark::DoNotOptimize(pixels.data());
}

// The directional light of the engine's frames.
struct FrameLights {
  FrameLights() {
    xk_M34_SetIdentity(&matrix);
    // The third row carries the light's direction, the same vector as lightDirection in
    // DrawRawFrame; the two must be changed together.
    matrix.m[2][0] = 0.3f, matrix.m[2][1] = -0.5f, matrix.m[2][2] = 0.8f;
    light.reset(Lump_CreateDirectionalLight(&matrix, 0.0f));
  }
  xkM34 matrix;
  std::unique_ptr<Lump> light;
};

// One frame through the draw layer (caches, material passes, frame lights), the glow over it
// when asked for, read back.
void DrawEngineFrame(Scene* s, BenchMaterial& material, const FrameLights& lights, bool glow) {
  DrawObject object;
  xk_Render_BeginScene();
  xk_SetRenderTargets({}, {});
  xk_SetViewportRect(0, 0, kWidth, kHeight);
  xk_ClearTarget(true, true, 0xFF202830, 0, 1.0f);
  // Reset before each add, so that a frame's lights do not pile up on those of the frame before.
  xk_Lights_Reset();
  xk_Lights_Add(lights.matrix, lights.light.get());
  // 0x30 is 48, and 48 / 255 is about 0.19, the ambient the raw loop uploads.
  xk_SetAmbientColour(0xFF303030);
  for (const xkM34& t : s->transforms) {
    xk_SetTransformConstantsWith(&t, s->viewProjection);
    xk_DrawMeshWithMaterial(object, &s->mesh, &material, &t, false);
  }
  // Comes after the meshes, as the glow is laid over the finished picture. Its strength is not set
  // here: EngineFrame calls xk_Glow_SetParams once before the loop.
  if (glow) {
    xk_SetUtilityShaderConstants();
    xk_Glow_Render();
  }
  xk_Render_EndScene();
  FinishFrame(s->device);
}

// The same picture by the device calls alone, read back; the draw layer's caches do not see them.
void DrawRawFrame(Scene* s, GpuDeclaration declaration) {
  IGpuDevice* d = s->device;
  const xkV3 lightDirection{0.3f, -0.5f, 0.8f};
  const float lightColour[4] = {1.0f, 0.95f, 0.9f, 0.001f}, ambient[4] = {0.19f, 0.19f, 0.19f, 1.0f};
  d->SetRenderTarget(0, d->GetBackBuffer());
  d->SetDepthStencilSurface(d->GetAutoDepthStencil());
  d->SetViewport({0, 0, kWidth, kHeight, 0.0f, 1.0f});
  d->Clear(kGpuClearTarget | kGpuClearDepth, 0xFF202830, 1.0f, 0);
  // These go straight to the device and are set once a frame. The state cache still holds its own
  // idea of them, which is why callers release it around raw frames.
  d->SetRenderState(GpuRenderState::ZEnable, 1);
  d->SetRenderState(GpuRenderState::ZWriteEnable, 1);
  d->SetRenderState(GpuRenderState::ZFunc, uint32_t(GpuCompare::LessEqual));
  d->SetRenderState(GpuRenderState::CullMode, uint32_t(GpuCull::CounterClockwise));
  d->SetVertexProgram(s->vertex);
  d->SetPixelProgram(s->pixel);
  d->SetTexture(0, s->texture);
  d->SetVertexDeclaration(declaration);
  d->SetStreamSource(0, s->mesh.vertices, 0, s->mesh.stride);
  d->SetIndices(s->mesh.listIndices);
  d->SetVertexConstants(kVsAmbient, ambient, 1);
  d->SetVertexConstants(kVsLights, lightColour, 1);
  // Only what differs between meshes is sent inside the loop: four matrix registers and one light
  // direction, 5 x 16 = 80 bytes a mesh.
  for (const xkM34& t : s->transforms) {
    xkM44 wvp;
    xk_M34_MulM44ToM44(&wvp, t, s->viewProjection);
    d->SetVertexConstants(kVsWorldViewProjection, &wvp.m[0][0], 4);
    xkV3 local;
    // The shader takes the dot product with the untransformed normal, so the light is turned back
    // into the mesh's space instead of turning each normal into the world's.
    xk_M34_InverseRotateVector(&local, lightDirection, t);
    const float direction[4] = {local.x, local.y, local.z, 1};
    d->SetVertexConstants(kVsLights + 1, direction, 1);
    d->DrawIndexedPrimitive(GpuPrimitive::TriangleList, 0, 0, s->mesh.listIndexCount / 3);
  }
  FinishFrame(d);
}

void EngineFrame(benchmark::State& state) {
  Scene* s = SetUp();
  if (!s) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  BenchMaterial material(s);
  const FrameLights lights;
  const bool glow = state.range(0) != 0;
  // Asked before anything is timed, so a device without the glow's quad is reported as skipped.
  if (glow && !xk_Glow_Quad(0)) {
    state.SkipWithError("no glow on this device");
    return;
  }
  RenderLockScope lock;
  if (glow) xk_Glow_SetParams(0xFFFFFFFF, 1.0f, 1.0f, 1.0f);
  // Read after all set-up, so that only the frames of the loop are counted.
  const GpuDeviceStats before = s->device->GetStats();
  for (auto _ : state) DrawEngineFrame(s, material, lights, glow);
  CountUploads(state, s->device, before);
  // The last frame, for people to look at.
  std::vector<uint8_t> pixels;
  uint32_t w, h;
  // Both runs write the same file, so when glow 0 and glow 1 run in turn the picture left is the
  // one with the glow.
  if (s->device->ReadRenderTarget(&pixels, &w, &h) == kGpuOk)
    xk_Gpu_WritePng("render_bench_frame.png", pixels.data(), w, h);
}
BENCHMARK(EngineFrame)->ArgName("glow")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void MinimalFrame(benchmark::State& state) {
  Scene* s = SetUp();
  if (!s) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  IGpuDevice* d = s->device;
  RenderLockScope lock;
  const GpuDeclaration declaration = xk_VertexFormat_Entry(xk_VertexFormat_Register(kFormat))->declaration;
  // The caches do not see these calls: they are forgotten before and after.
  xk_StateCache_Release();
  const GpuDeviceStats before = d->GetStats();
  for (auto _ : state) DrawRawFrame(s, declaration);
  // The raw calls changed device state behind the caches. Left as they were, the caches could skip
  // a set the next engine frame needs.
  xk_StateCache_Release();
  CountUploads(state, d, before);
}
BENCHMARK(MinimalFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// Takes a copy, as nth_element reorders it. Needs at least one value; with an even count it gives
// the upper of the middle two, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
  return values[values.size() / 2];
}

// The draw layer's overhead: an engine frame and a raw frame drawn in turn, each timed by the
// wall clock, so that a change in the machine's load falls on both alike. The ratio is the median
// of each pair's; engine_ms and raw_ms are the medians of each kind's frames. The caches are
// forgotten before each engine frame, as the raw frame's calls bypass them.
void EngineOverRawLoop(benchmark::State& state) {
  Scene* s = SetUp();
  if (!s) {
    state.SkipWithError("no headless OpenGL device");
    return;
  }
  BenchMaterial material(s);
  const FrameLights lights;
  RenderLockScope lock;
  const GpuDeclaration declaration = xk_VertexFormat_Entry(xk_VertexFormat_Register(kFormat))->declaration;
  std::vector<double> engine, raw, ratios;
  const auto seconds = [](auto&& draw) {
    const auto start = std::chrono::steady_clock::now();
    draw();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    // Both releases stand outside the timed calls. The engine frame does pay for filling the
    // caches again, spread over its 1,000 meshes.
    xk_StateCache_Release();
    engine.push_back(seconds([&] { DrawEngineFrame(s, material, lights, false); }));
    xk_StateCache_Release();
    raw.push_back(seconds([&] { DrawRawFrame(s, declaration); }));
    ratios.push_back(engine.back() / raw.back());
    // Manual time counts only the two frames, so the releases and the bookkeeping stay out of the
    // result and out of the minimum time.
    state.SetIterationTime(engine.back() + raw.back());
  }
  xk_StateCache_Release();
  // The median of the ratios need not be the ratio of the medians: pairs of 12 / 10, 20 / 25 and
  // 15 / 12 ms give 1.2, while the medians 15 and 12 give 1.25.
  state.counters["ratio"] = Median(ratios);
  state.counters["engine_ms"] = Median(engine) * 1000.0;
  state.counters["raw_ms"] = Median(raw) * 1000.0;
}
BENCHMARK(EngineOverRawLoop)->Unit(benchmark::kMillisecond)->MinTime(6.0)->UseManualTime();

// Sets up and tears down its own system on the null back end, so no driver work is in the time. It
// replaces the current system, so it is registered after the benchmarks that use SetUp's scene.
void StateCacheHits(benchmark::State& state) {
  int result = 0;
  xk_Render_SetSystem(xk_Gpu_CreateSystem(GpuBackend::Null, GpuPresentation::Headless, &result));
  if (xk_Display_Initialise(0, 64, 64, 64, 64, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr) != 0) {
    state.SkipWithError("no null device");
    return;
  }
  // Puts the value in the cache first, so that the sets in the loop are all repeats.
  xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
  const StateCacheCounters before = xk_StateCache_Counters();
  for (auto _ : state) xk_RenderState_Set(GpuRenderState::CullMode, uint32_t(GpuCull::Clockwise));
  // Counts the sets the cache skipped and not the iterations, so a set that got through to the
  // device would lower the rate.
  state.SetItemsProcessed(int64_t(xk_StateCache_Counters().skipped - before.skipped));
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}
BENCHMARK(StateCacheHits);

void PassStateHits(benchmark::State& state) {
  int result = 0;
  xk_Render_SetSystem(xk_Gpu_CreateSystem(GpuBackend::Null, GpuPresentation::Headless, &result));
  if (xk_Display_Initialise(0, 64, 64, 64, 64, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr) != 0) {
    state.SkipWithError("no null device");
    return;
  }
  // An empty scene is enough: ApplyPass only hands on its programs and texture, and nothing is
  // drawn.
  Scene scene;
  BenchMaterial material(&scene);
  // The first pass fills the caches; the loop then times a whole pass of repeats, with one pass as
  // one item.
  material.ApplyPass(0, kFormat, false, nullptr);
  for (auto _ : state) material.ApplyPass(0, kFormat, false, nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()));
  xk_Display_Release();
  xk_Render_ReleaseSystem();
}
BENCHMARK(PassStateHits);

}  // namespace
}  // namespace XK
