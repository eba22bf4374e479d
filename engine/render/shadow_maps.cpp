// Shadow-map images, their rendering and the per-frame light matrices.
#include "engine/render/shadow_maps.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/maths/matrix.h"
#include "engine/maths/matrix44.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"
#include "engine/scene/camera.h"
#include "engine/scene/light.h"
#include "engine/scene/lump.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/world.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {
namespace {

constexpr uint32_t kMinMapSize = 128;
constexpr float kMapDepthBias = 0.001f, kMapSlopeBias = 2.0f;

constexpr const char* kCasterVertex = R"(
float4 WvpRow0 : register(c11);
float4 WvpRow1 : register(c12);
float4 WvpRow2 : register(c13);
float4 WvpRow3 : register(c14);
struct VS_OUT { float4 pos : POSITION; float2 depth : TEXCOORD0; };
VS_OUT vs_main(float3 pos : POSITION)
{
  VS_OUT o;
  o.pos = pos.x * WvpRow0 + pos.y * WvpRow1 + pos.z * WvpRow2 + WvpRow3;
  o.depth = o.pos.zw;
  return o;
}
)";

constexpr const char* kCasterPixel = R"(
float4 ps_main(float2 depth : TEXCOORD0) : COLOR0
{
  float z = depth.x / depth.y;
  return float4(z, z, z, 1.0);
}
)";

GpuProgram g_casterVertex, g_casterPixel;

using Jobs = std::vector<TaskCompletion>;
std::unordered_map<const Light*, std::unique_ptr<Jobs>> g_jobs;

Jobs& LightJobs(const Light* light, size_t count) {
  std::unique_ptr<Jobs>& jobs = g_jobs[light];
  if (!jobs || jobs->size() != count) {
    if (jobs) xk_RenderJobs_WaitAll(*jobs);
    jobs = std::make_unique<Jobs>(count);
    for (TaskCompletion& record : *jobs) record.done = true;
  }
  return *jobs;
}

GpuProgram Compile(const char* source, bool vertex) {
  IGpuDevice* device = xk_Render_Device();
  std::string glsl, errors;
  GpuProgram program;
  if (!device || xk_Shader_TranslateHlsl(source, vertex ? "vs_main" : "ps_main", vertex ? "vs_2_0" : "ps_2_0", &glsl,
                                         &errors) != 0)
    return {};
  const int result =
      vertex ? device->CreateVertexProgram(glsl, &program, &errors) : device->CreatePixelProgram(glsl, &program, &errors);
  return result == kGpuOk ? program : GpuProgram{};
}

GpuSurface MapSurface(::xkImage* map) {
  GpuSurface surface;
  IGpuDevice* device = xk_Render_Device();
  if (!device || !map || !map->texture.id ||
      device->GetSurfaceLevel(map->texture, GpuCubeFace::PositiveX, 0, &surface) != kGpuOk)
    return {};
  return surface;
}

void Clear(::xkImage* map) {
  RenderLockScope lock;
  RenderingState* state = xk_ShadowMap_BeginRender(map, kMapDepthBias, kMapSlopeBias);
  xk_ShadowMap_EndRender(state);
}

} // namespace

::xkImage* xk_ShadowMap_Create(uint32_t width, uint32_t height, bool sixteenBit) {
  IGpuDevice* device = xk_Render_Device();
  if (!device) return nullptr;
  width = std::max(width, kMinMapSize);
  height = std::max(height, kMinMapSize);
  const bool depth = xk_ShadowDepthBits() > 0;
  const GpuFormat format = depth ? GpuFormat::D24S8 : sixteenBit ? GpuFormat::R16F : GpuFormat::R32F;
  GpuTexture texture;
  RenderLockScope lock;
  if (device->CreateTexture(width, height, 1, depth ? kGpuUsageDepthStencil : kGpuUsageRenderTarget, format,
                            &texture) != kGpuOk)
    return nullptr;
  ::xkImage* map = xk_Image_NewRecord(depth ? "ShadowDepth" : "ShadowColour");
  if (!map) {
    device->ReleaseTexture(texture);
    return nullptr;
  }
  map->width = int16_t(width);
  map->height = int16_t(height);
  map->deviceFormat = uint32_t(format);
  map->texture = texture;
  map->stateFlags |= XK_IMAGE_STATE_LOADED;
  map->userValue = 0;
  return map;
}

void xk_ShadowMap_Release(::xkImage* map) {
  if (!map) return;
  {
    RenderLockScope lock;
    if (IGpuDevice* device = xk_Render_Device(); device && map->texture.id) device->ReleaseTexture(map->texture);
    map->texture = {};
  }
  xk_Image_Destroy(map);
}

bool xk_ShadowMap_IsDepth(const ::xkImage* map) { return map && map->deviceFormat == uint32_t(GpuFormat::D24S8); }
uint32_t& xk_ShadowMap_Flags(::xkImage* map) { return map->userValue; }

RenderingState* xk_ShadowMap_BeginRender(::xkImage* map, float depthBias, float slopeBias) {
  auto* state = new RenderingState{MapSurface(map), xk_ShadowMap_IsDepth(map)};
  const uint32_t width = map ? uint32_t(map->width) : uint32_t(xk_Display().renderWidth);
  const uint32_t height = map ? uint32_t(map->height) : uint32_t(xk_Display().renderHeight);
  if (state->depthImage) {
    xk_SetRenderTarget(0, xk_GetDummyRenderTarget(width, height));
    xk_SetDepthStencilTarget(state->target);
    xk_RenderState_Set(GpuRenderState::DepthBias, std::bit_cast<uint32_t>(depthBias));
    xk_RenderState_Set(GpuRenderState::SlopeScaleDepthBias, std::bit_cast<uint32_t>(slopeBias));
  } else {
    xk_SetRenderTarget(0, state->target);
    xk_SetDepthStencilTarget(xk_GetDepthSurfaceForSize(width, height, {0, 0}));
  }
  xk_SetViewportRect(0, 0, int32_t(width), int32_t(height));
  xk_RenderState_Set(GpuRenderState::ColorWriteEnable, 0xF);
  xk_ClearTarget(!state->depthImage, true, 0xFFFFFFFF, 0, 1.0f);
  return state;
}

void xk_ShadowMap_EndRender(RenderingState* state) {
  if (state && state->depthImage) xk_ResetDepthBias();
  xk_SetRenderTargets({}, {});
  delete state;
}

ShadowSplitWork xk_Shadow_SplitWork(bool empty, uint32_t* mapFlags) {
  if (!empty) {
    *mapFlags &= ~XK_SHADOW_MAP_CLEARED_EMPTY;
    return ShadowSplitWork::Draw;
  }
  if (*mapFlags & XK_SHADOW_MAP_CLEARED_EMPTY) return ShadowSplitWork::Nothing;
  *mapFlags |= XK_SHADOW_MAP_CLEARED_EMPTY;
  return ShadowSplitWork::Clear;
}

void xk_ShadowPass_SetPrograms() {
  if (!g_casterVertex.id) g_casterVertex = Compile(kCasterVertex, true);
  if (!g_casterPixel.id) g_casterPixel = Compile(kCasterPixel, false);
  xk_SetVertexShaderCached(g_casterVertex);
  xk_SetPixelShader(g_casterPixel);
}

void xk_ShadowPass_ReleasePrograms() {
  IGpuDevice* device = xk_Render_Device();
  for (GpuProgram* p : {&g_casterVertex, &g_casterPixel}) {
    if (device && p->id) device->ReleaseProgram(*p);
    *p = {};
  }
}

RenderShadowTask::RenderShadowTask(const std::vector<Lump*>& casters, const std::vector<Lump*>& receivers,
                                   ::xkImage* map, Lump* lightLump, World* world, const xkM44& viewProjection,
                                   Lump* camera, int split, TaskCompletion* job, uint32_t frameStamp)
    : Task(job, kTaskInOrder), m_casters(casters), m_receivers(receivers), m_map(map), m_light(lightLump),
      m_world(world), m_viewProjection(viewProjection), m_camera(camera), m_split(split), m_frameStamp(frameStamp) {}

bool RenderShadowTask::Run() {
  switch (xk_Shadow_SplitWork(m_casters.empty() && m_receivers.empty(), &xk_ShadowMap_Flags(m_map))) {
  case ShadowSplitWork::Nothing: return true;
  case ShadowSplitWork::Clear: Clear(m_map); return true;
  case ShadowSplitWork::Draw: break;
  }
  RenderLockScope lock;
  xkM34 view;
  xk_M34_InvertOrthonormal(&view, m_light->world);
  ShadowSceneCapture capture(m_viewProjection, view, m_camera ? m_camera : m_light, m_world, m_frameStamp);
  xk_Frustum_FromMatrix(m_viewProjection, &capture.frustum);
  capture.eyeFront = capture.eyeBack = m_light->world.t;
  RenderingState* state = xk_ShadowMap_BeginRender(m_map, kMapDepthBias, kMapSlopeBias);
  for (Lump* lump : m_casters) capture.CaptureLump(lump);
  for (const CaptureItem& item : capture.lists[kCaptureOpaque]) xk_DrawShadowCasterItem(item, capture);
  xk_ShadowMap_EndRender(state);
  return true;
}

void xk_DrawShadowCasterItem(const CaptureItem& item, const SceneCaptureBase& capture) {
  CaptureItem copy = item;
  if (item.renderer) {
    item.renderer->RenderSorted(capture.camera, &copy, 0);
    return;
  }
  if (!item.lump || !item.lump->object || !xk_LumpObject_AsModel(item.lump->object)) return;
  xk_ShaderStateWord() &= uint16_t(~kShaderStateNoMaterialTint);
  RenderView view{capture.projection, capture.view, capture.camera, XK_RENDER_VIEW_SHADOW_PASS};
  item.lump->object->Render(&view, &copy);
}

void xk_Light_UpdateShadowMaps(Light* light) {
  if (!Light::HasShadowMaps(light) || !light->lump) return;
  xkM34 inverse;
  xk_M34_InvertOrthonormal(&inverse, light->lump->world);
  xkM44 ortho, viewProjection;
  xk_M44_SetOrthographic(&ortho, light->boxWidth, light->boxHeight, light->nearZ, light->range);
  xk_M34_MulM44ToM44(&viewProjection, inverse, ortho);
  const float width = float(std::max(light->mapWidth, kMinMapSize)), height = float(std::max(light->mapHeight, kMinMapSize));
  const xkM44 bias{{{0.5f, 0, 0, 0}, {0, -0.5f, 0, 0}, {0, 0, 1, 0}, {0.5f + 0.5f / width, 0.5f + 0.5f / height, 0, 1}}};
  xkM44 lookup;
  xk_M44_Mul(&lookup, viewProjection, bias);
  // Kept as it is: the vertex programs read its rows as the world-view-projection's.
  if (light->lightMatrices.empty() || light->textureMatrices.empty()) return;
  light->lightMatrices[0] = viewProjection;
  light->textureMatrices[0] = lookup;
  if (!Light::CastsShadows(light) || Light::HasSplitShadowMaps(light) || !light->world) return;
  Jobs& jobs = LightJobs(light, 1);
  xk_RenderJobs_WaitAll(jobs);
  xk_Task_Queue(new RenderShadowTask(light->world->shadowCasters, light->world->shadowReceivers, reinterpret_cast<::xkImage*>(light->shadowMaps[0]),
                                     light->lump, light->world, viewProjection, nullptr, 0, &jobs[0],
                                     xk_World_FrameStamp()));
}

void xk_Light_WaitShadowJobs(Light* light) {
  auto it = g_jobs.find(light);
  if (it == g_jobs.end()) return;
  xk_RenderJobs_WaitAll(*it->second);
  g_jobs.erase(it);
}

void xk_RenderJobs_WaitAll(std::vector<TaskCompletion>& records) {
  for (TaskCompletion& record : records)
    if (!record.done) xk_Task_Wait(&record);
}

} // namespace XK
