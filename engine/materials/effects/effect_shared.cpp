// The shared-parameter effect, its pool and macro table, and the setters of the engine-wide values.
#include "engine/materials/effects/effect_shared.h"

#include <algorithm>
#include <cstdio>

#include "engine/foundation/log/log.h"
#include "engine/foundation/system/render_lock.h"
#include "engine/images/image.h"
#include "engine/materials/effects/effect_material.h"
#include "engine/materials/effects/effect_shared_local.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/shader_profile.h"

namespace XK {
namespace {

// Marks a parameter that no needs bit tracks; as 0xFF it fails the needsByte < 5 test in
// xk_EffectMaterial_CreateEffect.
constexpr uint8_t kNone = 0xFF;

// Indexed by SharedParam, so the rows must keep the order of that enum. Each row gives the name in
// the declaration, then the byte and bit in EffectMaterial::needs. In byte 3 only bits 0x01 to
// 0x08 are used, because 0x10 to 0x80 there hold the material flags; a new row must not take
// those.
constexpr SharedParamInfo kInfo[kSharedParamCount] = {
    {"matView", 0, 0x20},          {"matViewInverse", 0, 0x40},      {"matViewProjection", 0, 0x80},
    {"matProjection", 1, 0x01},    {"matProjectionInverse", 1, 0x02}, {"matWorld", 0, 0x01},
    {"matWorldView", 0, 0x02},     {"matWorldViewProjection", 0, 0x04}, {"matWorldInverse", 0, 0x08},
    {"matWorldInverseTranspose", 0, 0x10}, {"matShadow", 2, 0x80},  {"texColourBuffer", 2, 0x08},
    {"texNormalsBuffer", 2, 0x20}, {"texZBuffer", 2, 0x40},          {"texReflection", 2, 0x10},
    {"texShadowBuffer", 3, 0x01},  {"texGobo", 4, 0x01},             {"vecGoboInfo", 4, 0x02},
    {"vecShadowOffsets", 3, 0x02}, {"vecDynamicGamma", kNone, 0},    {"fScreenWidth", 1, 0x04},
    {"fScreenHeight", 1, 0x08},    {"fScreenWidth_recip", kNone, 0}, {"fScreenHeight_recip", kNone, 0},
    {"vecModelEyePos", 2, 0x01},   {"vecWorldEyePos", 4, 0x08},      {"colAmbient", 3, 0x04},
    {"vecLightDirModel", 1, 0x80}, {"vecLightDirWorld", 4, 0x04},    {"colLightColour", 1, 0x40},
    {"vecRandomValues", 3, 0x08},  {"fDeltaTime", 1, 0x10},          {"fOverallTime", 1, 0x20},
    {"PassNum", 2, 0x04},          {"numLights", 2, 0x02},           {"fFogValues", kNone, 0},
    {"fFogColour", kNone, 0},      {"iFogEnabled", kNone, 0},
};

// Names must match those in kInfo, since the handles are looked up by name; a mismatch would leave
// a handle of 0 and its setter without effect. matPreviousWorldView and texCubeMap are declared
// for effects but have no SharedParam, so no setter here reaches them.
const char kDeclaration[] = R"(const shared float4x4 matView : View;
const shared float4x4 matViewInverse : ViewInverse;
const shared float4x4 matViewProjection : ViewProjection;
const shared float4x4 matProjection : Projection;
const shared float4x4 matProjectionInverse : ProjectionInverse;
const shared float4x4 matWorld : World;
const shared float4x4 matWorldView : WorldView;
const shared float4x4 matPreviousWorldView;
const shared float4x4 matWorldViewProjection : WorldViewProjection;
const shared float4x4 matWorldInverse : WorldInverse;
const shared float4x4 matWorldInverseTranspose : WorldInverseTranspose;
const shared float4x4 matShadow;
const shared texture texColourBuffer;
const shared texture texNormalsBuffer;
const shared texture texZBuffer;
const shared texture texReflection;
const shared texture texShadowBuffer;
const shared texture texGobo;
const shared float4 vecGoboInfo;
const shared float4 vecShadowOffsets[10];
const shared float4 vecDynamicGamma;
const shared float fScreenWidth;
const shared float fScreenHeight;
const shared float fScreenWidth_recip;
const shared float fScreenHeight_recip;
const shared float3 vecModelEyePos;
const shared float3 vecWorldEyePos;
const shared float3 colAmbient;
const shared float4 vecLightDirModel[4];
const shared float4 vecLightDirWorld[4];
const shared float4 colLightColour[4];
const shared float4 vecRandomValues;
const shared texture texCubeMap;
const shared float fDeltaTime;
const shared float fOverallTime : Time;
const shared int PassNum;
const shared int numLights;
const shared float4 fFogValues;
const shared float4 fFogColour;
const shared int iFogEnabled;
technique sharedParams { pass p0 { } }
)";

EffectModule g_module;

// A null image gives an empty texture, which is how the clear functions below unbind a parameter.
GpuTexture TextureOf(const xkImage* image) { return image ? image->texture : GpuTexture{}; }

// False when the shared effect or the parameter's handle is missing, or when the effect refuses
// the texture.
bool SetSharedTexture(SharedParam p, const xkImage* image) {
  GpuEffectHandle h;
  GpuEffect* e = xk_Effect_SharedFor(p, &h);
  return e && e->SetTexture(h, TextureOf(image)) == kGpuOk;
}

// The count is in floats, not vectors: 3 for the ambient colour. Without a shared effect the
// values are dropped, so a caller that needs them later must store them itself.
void SetSharedFloats(SharedParam p, const float* values, uint32_t count) {
  GpuEffectHandle h;
  if (GpuEffect* e = xk_Effect_SharedFor(p, &h)) e->SetFloatArray(h, values, count);
}

}  // namespace

EffectModule& xk_Effect_Module() { return g_module; }

const SharedParamInfo& xk_Effect_SharedParamInfo(SharedParam p) { return kInfo[int(p)]; }
const char* xk_Effect_SharedDeclaration() { return kDeclaration; }

// The handle is written even when the result is null, so callers must test the returned pointer
// before using it.
GpuEffect* xk_Effect_SharedFor(SharedParam p, GpuEffectHandle* handle) {
  *handle = g_module.handles[int(p)];
  return g_module.shared && *handle ? g_module.shared.get() : nullptr;
}

// Stays non-null after a failed compile of the shared effect, because the pool is made first;
// xk_Effect_CompileFile tests only the pool.
GpuEffectPool* xk_Effect_Pool() { return g_module.pool.get(); }
GpuEffect* xk_Effect_SharedEffect() { return g_module.shared.get(); }
GpuEffectHandle xk_Effect_SharedHandle(SharedParam p) { return g_module.handles[int(p)]; }

// The profile levels are read when the table is first built and then stay fixed until
// xk_Effect_ReleaseShared clears it. A pixel level of 2 gives SUPPORTED_PIXEL_SHADER_VERSION the
// text "(2)", which effect files can compare with PIXEL_SHADER_VERSION_2_a. The returned reference
// is to the module's own table.
const std::vector<GpuEffectMacro>& xk_Effect_MacroTable() {
  if (!g_module.macros.empty()) return g_module.macros;
  static const char* const kFixed[][2] = {
      {"DEBUG_SAFE_VS_2_0", "vs_2_0"},       {"DEBUG_SAFE_VS_2_a", "vs_2_a"},     {"DEBUG_SAFE_VS_2_b", "vs_2_b"},
      {"DEBUG_SAFE_VS_3_0", "vs_3_0"},       {"DEBUG_SAFE_PS_2_0", "ps_2_0"},     {"DEBUG_SAFE_PS_2_a", "ps_2_a"},
      {"DEBUG_SAFE_PS_2_b", "ps_2_b"},       {"DEBUG_SAFE_PS_3_0", "ps_3_0"},     {"PIXEL_SHADER_VERSION_2", "(0)"},
      {"PIXEL_SHADER_VERSION_2_b", "(1)"},   {"PIXEL_SHADER_VERSION_2_a", "(2)"}, {"PIXEL_SHADER_VERSION_3", "(3)"},
      {"VERTEX_SHADER_VERSION_2", "(0)"},    {"VERTEX_SHADER_VERSION_2_b", "(1)"}, {"VERTEX_SHADER_VERSION_2_a", "(2)"},
      {"VERTEX_SHADER_VERSION_3", "(3)"},    {"XK_USAGE_TOOL", "(0)"}};
  for (const auto& [name, definition] : kFixed) g_module.macros.push_back({name, definition});
  g_module.macros.push_back({"SUPPORTED_PIXEL_SHADER_VERSION", "(" + std::to_string(xk_Shader_GetPixelProfileLevel()) + ")"});
  g_module.macros.push_back({"SUPPORTED_VERTEX_SHADER_VERSION", "(" + std::to_string(xk_Shader_GetVertexProfileLevel()) + ")"});
  return g_module.macros;
}

// Without a device nothing is created, so a later call can try again.
bool xk_Effect_CreateShared() {
  IGpuDevice* device = xk_Shaders_Device();
  if (!device) return false;
  // An existing pool means creation was already tried: further calls report that outcome and do
  // not compile again until xk_Effect_ReleaseShared drops the pool.
  if (g_module.pool) return g_module.shared != nullptr;
  RenderLockScope lock;
  g_module.pool = std::make_unique<GpuEffectPool>();
  GpuEffectOptions options;
  options.macros = xk_Effect_MacroTable();
  options.pool = g_module.pool.get();
  int result = 0;
  std::string errors;
  g_module.shared = GpuEffect::Create(device, kDeclaration, options, &result, &errors);
  if (!g_module.shared) {
    xk_Log_Printf("EFFECT: [shared parameters] compile failed (%d): %s", result, errors.c_str());
    return false;
  }
  g_module.states = xk_Effect_CreateEngineStates();
  // Filled in kInfo order, so SharedParam indexes both tables; a name the effect does not know
  // leaves 0, which xk_Effect_SharedFor treats as missing.
  for (int i = 0; i < kSharedParamCount; ++i) g_module.handles[i] = g_module.shared->GetParameterByName(0, kInfo[i].name);
  return true;
}

// Drops the GPU objects, macros and handles but keeps the stored values, such as matrices, fog and
// screen size. Effects compiled into the pool should be gone by now, as
// xk_EffectMaterials_ReleaseAll arranges. Zeroed handles and the null effect make later setters
// skip their uploads.
void xk_Effect_ReleaseShared() {
  RenderLockScope lock;
  g_module.shared.reset();
  g_module.pool.reset();
  g_module.states.reset();
  g_module.macros.clear();
  for (GpuEffectHandle& h : g_module.handles) h = 0;
}

// Sends the width and its reciprocal together so they cannot disagree: 1280 gives 0.00078125. A
// width of 0 gives a reciprocal of 0 instead of dividing by zero. EffectSlot has no entry for the
// screen size, so both are uploaded directly.
void xk_Effect_SetScreenWidth(float width) {
  g_module.screenWidth = width;
  const float recip = width != 0.0f ? 1.0f / width : 0.0f;
  SetSharedFloats(SharedParam::ScreenWidth, &width, 1);
  SetSharedFloats(SharedParam::ScreenWidthRecip, &recip, 1);
}

// Works as for the width; a height of 720 gives a reciprocal of about 0.00139.
void xk_Effect_SetScreenHeight(float height) {
  g_module.screenHeight = height;
  const float recip = height != 0.0f ? 1.0f / height : 0.0f;
  SetSharedFloats(SharedParam::ScreenHeight, &height, 1);
  SetSharedFloats(SharedParam::ScreenHeightRecip, &recip, 1);
}

void xk_Effect_SetFrameStep(float seconds) {
  g_module.frameStep = seconds;
  // The slot is uploaded from the module's stored value, so the store has to come first; the time,
  // fog and gamma setters keep the same order.
  xk_Effect_UploadSlot(EffectSlot::FrameStep);
}

void xk_Effect_SetOverallTime(float seconds) {
  g_module.overallTime = seconds;
  xk_Effect_UploadSlot(EffectSlot::OverallTime);
}

void xk_Effect_SetFogValues(float a, float b, float c, float d) {
  const float v[4] = {a, b, c, d};
  std::copy(v, v + 4, g_module.fogValues);
  xk_Effect_UploadSlot(EffectSlot::FogValues);
}

void xk_Effect_SetFogColour(float r, float g, float b, float a) {
  const float v[4] = {r, g, b, a};
  std::copy(v, v + 4, g_module.fogColour);
  xk_Effect_UploadSlot(EffectSlot::FogColour);
}

void xk_Effect_SetFogEnabled(uint8_t enabled) {
  // Any non-zero argument is stored as 1.
  g_module.fogEnabled = enabled ? 1 : 0;
  xk_Effect_UploadSlot(EffectSlot::FogEnabled);
}

// Goes straight to the shared effect with no copy in the module, so a call made before the shared
// effect exists leaves nothing to upload later.
void xk_Effect_SetAmbient(float r, float g, float b) {
  const float v[3] = {r, g, b};
  SetSharedFloats(SharedParam::Ambient, v, 3);
}

void xk_Effect_SetDynamicGamma(float a, float b, float c, float d) {
  const float v[4] = {a, b, c, d};
  std::copy(v, v + 4, g_module.gamma);
  xk_Effect_UploadSlot(EffectSlot::DynamicGamma);
}

// Only stores the count; sending it to the effect takes an upload of EffectSlot::LightCount.
void xk_Effect_SetLightCount(uint32_t count) { g_module.lightCount = count; }

namespace {
// Each array holds four lights of four floats, so index 2 fills elements 8 to 11. An index outside
// 0 to 3 is ignored, which keeps the write inside the 16 floats.
void StoreLight(float* array, int index, float a, float b, float c, float d) {
  if (index < 0 || index > 3) return;
  float* at = array + index * 4;
  at[0] = a, at[1] = b, at[2] = c, at[3] = d;
}
}  // namespace

// The three light setters change stored values only, so several lights can be written before their
// slot is uploaded once.
void xk_Effect_SetLightDirWorld(int index, float x, float y, float z, float w) { StoreLight(g_module.lightDirWorld, index, x, y, z, w); }
void xk_Effect_SetLightDirModel(int index, float x, float y, float z, float w) { StoreLight(g_module.lightDirModel, index, x, y, z, w); }
void xk_Effect_SetLightColour(int index, float r, float g, float b, float a) { StoreLight(g_module.lightColours, index, r, g, b, a); }

bool xk_Effect_SetColourBuffer(const xkImage* image) { return SetSharedTexture(SharedParam::ColourBuffer, image); }
bool xk_Effect_SetNormalsBuffer(const xkImage* image) { return SetSharedTexture(SharedParam::NormalsBuffer, image); }
bool xk_Effect_SetZBuffer(const xkImage* image) { return SetSharedTexture(SharedParam::ZBuffer, image); }
void xk_Effect_ClearReflection() { SetSharedTexture(SharedParam::Reflection, nullptr); }

void xk_Effect_ClearShadowBuffer() {
  // The module only borrows this image, so the pointer is forgotten, not released.
  g_module.shadowImage = nullptr;
  SetSharedTexture(SharedParam::ShadowBuffer, nullptr);
}

}  // namespace XK
