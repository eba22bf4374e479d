// Shadow-map images, their binding for a shadow draw and the caster programs.
#include "engine/render/shadow_maps.h"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>

#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/render_device.h"
#include "engine/render/render_targets.h"
#include "engine/render/state_cache.h"
#include "platform/gpu/shader/hlsl_translate.h"

namespace XK {
namespace {

// Lower bound for each side on its own: a request for 100 x 300 makes a map of 128 x 300.
constexpr uint32_t kMinMapSize = 128;

constexpr uint32_t kMaxInfluences = 4;

// The caster vertex program: rigid, or skinned by 1 to 4 bone influences a vertex read from the
// palette at c74 (a rotation and a translation register a bone, the index byte already doubled).
std::string CasterVertexSource(uint32_t influences) {
  // Skin expects the index byte scaled to 0..1 and rounds it back: byte 6 arrives as 6/255,
  // becomes 6.5 and truncates to 6, which reads the rotation quaternion at c80 and the translation
  // at c81. The 174 registers hold 87 such pairs.
  std::string s = R"(
float4 WvpRow0 : register(c11);
float4 WvpRow1 : register(c12);
float4 WvpRow2 : register(c13);
float4 WvpRow3 : register(c14);
float4 Bones[174] : register(c74);
struct VS_OUT { float4 pos : POSITION; float2 depth : TEXCOORD0; };
float3 Skin(float index, float3 p)
{
  int i = (int)(index * 255.0 + 0.5);
  float4 q = Bones[i];
  return p + 2.0 * cross(q.xyz, cross(q.xyz, p) + q.w * p) + Bones[i + 1].xyz;
}
)";
  // The vertex layout differs by count. One influence has just an index in b0.x; two pack weights
  // in b0.xy and indices in b0.zw; three and four share the last form, with weights in b0 and
  // indices in b1. Weights are used as stored, without normalising.
  switch (influences) {
  case 0: s += "VS_OUT vs_main(float3 pos : POSITION)\n{\n  float3 p = pos;\n"; break;
  case 1: s += "VS_OUT vs_main(float3 pos : POSITION, float4 b0 : BLENDINDICES0)\n{\n  float3 p = Skin(b0.x, pos);\n"; break;
  case 2:
    s += "VS_OUT vs_main(float3 pos : POSITION, float4 b0 : BLENDINDICES0)\n{\n"
         "  float3 p = Skin(b0.z, pos) * b0.x + Skin(b0.w, pos) * b0.y;\n";
    break;
  default:
    s += "VS_OUT vs_main(float3 pos : POSITION, float4 b0 : BLENDINDICES0, float4 b1 : BLENDINDICES1)\n{\n"
         "  float3 p = Skin(b1.x, pos) * b0.x + Skin(b1.y, pos) * b0.y + Skin(b1.z, pos) * b0.z + Skin(b1.w, pos) * b0.w;\n";
    break;
  }
  // Position is taken with w = 1, so the fourth row is added whole. Clip z and w go out separately
  // and the pixel program divides them: z 3 and w 4 give a depth of 0.75.
  return s + R"(  VS_OUT o;
  o.pos = p.x * WvpRow0 + p.y * WvpRow1 + p.z * WvpRow2 + WvpRow3;
  o.depth = o.pos.zw;
  return o;
}
)";
}

constexpr const char* kCasterPixel = R"(
float4 ps_main(float2 depth : TEXCOORD0) : COLOR0
{
  float z = depth.x / depth.y;
  return float4(z, z, z, 1.0);
}
)";

// One vertex program for each influence count from 0 to 4, compiled on first use.
GpuProgram g_casterVertex[kMaxInfluences + 1], g_casterPixel;
// Keyed by the image's address, so an entry has to go with its map; otherwise a new image at the
// same address would inherit its stamps and still map.
std::unordered_map<const ::xkImage*, ShadowMapKeep> g_keeps;

// Gives an empty program when there is no device or when translation or creation fails; the error
// text is dropped.
GpuProgram Compile(const std::string& source, bool vertex) {
  IGpuDevice* device = xk_Render_Device();
  std::string glsl, errors;
  GpuProgram program;
  if (!device || xk_Shader_TranslateHlsl(source.c_str(), vertex ? "vs_main" : "ps_main", vertex ? "vs_2_0" : "ps_2_0", &glsl,
                                         &errors) != 0)
    return {};
  const int result =
      vertex ? device->CreateVertexProgram(glsl, &program, &errors) : device->CreatePixelProgram(glsl, &program, &errors);
  return result == kGpuOk ? program : GpuProgram{};
}

GpuSurface MapSurface(const ::xkImage* map) {
  GpuSurface surface;
  IGpuDevice* device = xk_Render_Device();
  if (!device || !map || !map->texture.id ||
      device->GetSurfaceLevel(map->texture, GpuCubeFace::PositiveX, 0, &surface) != kGpuOk)
    return {};
  return surface;
}

} // namespace

::xkImage* xk_ShadowMap_Create(uint32_t width, uint32_t height, bool sixteenBit) {
  IGpuDevice* device = xk_Render_Device();
  if (!device) return nullptr;
  width = std::max(width, kMinMapSize);
  height = std::max(height, kMinMapSize);
  const bool depth = xk_ShadowDepthBits() > 0;
  // Depth sampling wins over the sixteenBit choice, which matters just for the colour formats.
  const GpuFormat format = depth ? GpuFormat::D24S8 : sixteenBit ? GpuFormat::R16F : GpuFormat::R32F;
  GpuTexture texture;
  RenderLockScope lock;
  if (device->CreateTexture(width, height, 1, depth ? kGpuUsageDepthStencil : kGpuUsageRenderTarget, format,
                            &texture) != kGpuOk)
    return nullptr;
  ::xkImage* map = xk_Image_NewRecord(depth ? "ShadowDepth" : "ShadowColour");
  // The record takes over the texture, so without a record the texture has to be released here.
  if (!map) {
    device->ReleaseTexture(texture);
    return nullptr;
  }
  map->width = int16_t(width);
  map->height = int16_t(height);
  map->deviceFormat = uint32_t(format);
  map->texture = texture;
  map->stateFlags |= XK_IMAGE_STATE_LOADED;
  // Starts without the cleared-and-empty mark, so a new map whose first frame is empty still gets
  // its clear.
  map->userValue = 0;
  return map;
}

void xk_ShadowMap_Release(::xkImage* map) {
  // Null is accepted, which also ends the recursion below when a map has no still map.
  if (!map) return;
  {
    RenderLockScope lock;
    if (IGpuDevice* device = xk_Render_Device(); device && map->texture.id) device->ReleaseTexture(map->texture);
    map->texture = {};
  }
  ::xkImage* still = nullptr;
  if (auto it = g_keeps.find(map); it != g_keeps.end()) {
    // The still map's pointer is taken out before the entry that holds it is erased.
    still = it->second.still;
    g_keeps.erase(it);
  }
  xk_ShadowMap_Release(still);
  xk_Image_Destroy(map);
}

bool xk_ShadowMap_IsDepth(const ::xkImage* map) { return map && map->deviceFormat == uint32_t(GpuFormat::D24S8); }
uint32_t& xk_ShadowMap_Flags(::xkImage* map) { return map->userValue; }
// Makes an empty record on first request. The reference stays valid while other maps gain or lose
// records, until this map is released.
ShadowMapKeep& xk_ShadowMap_Keep(const ::xkImage* map) { return g_keeps[map]; }

bool xk_ShadowMap_Copy(const ::xkImage* from, ::xkImage* to) {
  IGpuDevice* device = xk_Render_Device();
  // A null map gives false, which the render task relies on when its still map could not be made.
  if (!device || !from || !to || from->width != to->width || from->height != to->height ||
      from->deviceFormat != to->deviceFormat)
    return false;
  RenderLockScope lock;
  const GpuSurface source = MapSurface(from), destination = MapSurface(to);
  return source.id && destination.id && device->CopyRect(source, nullptr, destination, nullptr, false) == kGpuOk;
}

RenderingState* xk_ShadowMap_BeginRender(::xkImage* map, float depthBias, float slopeBias, bool clear) {
  // The record is allocated here and deleted by xk_ShadowMap_EndRender, so each begin needs its
  // end. A null map gets an empty target and the display's render size.
  auto* state = new RenderingState{MapSurface(map), xk_ShadowMap_IsDepth(map)};
  const uint32_t width = map ? uint32_t(map->width) : uint32_t(xk_Display().renderWidth);
  const uint32_t height = map ? uint32_t(map->height) : uint32_t(xk_Display().renderHeight);
  if (state->depthImage) {
    // Depth goes to the map itself, so the colour output lands in a dummy target of the same size.
    xk_SetRenderTarget(0, xk_GetDummyRenderTarget(width, height));
    xk_SetDepthStencilTarget(state->target);
    // The state takes the float's bit pattern, not its rounded value: a bias of 2.0 is passed as
    // 0x40000000.
    xk_RenderState_Set(GpuRenderState::DepthBias, std::bit_cast<uint32_t>(depthBias));
    xk_RenderState_Set(GpuRenderState::SlopeScaleDepthBias, std::bit_cast<uint32_t>(slopeBias));
  } else {
    xk_SetRenderTarget(0, state->target);
    xk_SetDepthStencilTarget(xk_GetDepthSurfaceForSize(width, height, {0, 0}));
  }
  xk_SetViewportRect(0, 0, int32_t(width), int32_t(height));
  xk_RenderState_Set(GpuRenderState::ColorWriteEnable, 0xF);
  // Both kinds of map start at the far depth: a depth map has its depth set to 1.0, a colour map
  // is also filled with white, which reads as 1.0.
  if (clear) xk_ClearTarget(!state->depthImage, true, 0xFFFFFFFF, 0, 1.0f);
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
  // For one frame with casters followed by two empty ones the answers are Draw, Clear, Nothing.
  if (*mapFlags & XK_SHADOW_MAP_CLEARED_EMPTY) return ShadowSplitWork::Nothing;
  *mapFlags |= XK_SHADOW_MAP_CLEARED_EMPTY;
  return ShadowSplitWork::Clear;
}

void xk_ShadowPass_SetPrograms(uint32_t influences) {
  // Counts above 4 share the last slot, which fits because CasterVertexSource gives them the same
  // text as 4. A failed compile leaves the slot's id at 0, so the next call tries again.
  GpuProgram& vertex = g_casterVertex[std::min(influences, kMaxInfluences)];
  if (!vertex.id) vertex = Compile(CasterVertexSource(influences), true);
  if (!g_casterPixel.id) g_casterPixel = Compile(kCasterPixel, false);
  xk_SetVertexShaderCached(vertex);
  xk_SetPixelShader(g_casterPixel);
}

void xk_ShadowPass_ReleasePrograms() {
  IGpuDevice* device = xk_Render_Device();
  for (GpuProgram& vertex : g_casterVertex)
    if (device && vertex.id) device->ReleaseProgram(vertex);
  if (device && g_casterPixel.id) device->ReleaseProgram(g_casterPixel);
  // The slots are emptied even without a device, so the next draw compiles anew instead of binding
  // a stale id.
  for (GpuProgram& vertex : g_casterVertex) vertex = {};
  g_casterPixel = {};
}

} // namespace XK
