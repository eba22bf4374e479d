#pragma once
// Shadow copies of the device state: every render state, sampler state, texture binding,
// program and constant register the engine sets goes through here, and a value equal to the
// one the device already holds costs no device call. On top, the current blend, alpha,
// depth-stencil and sampler objects (state_objects.h) are compared by pointer.
//
// All of it is engine-wide and used under the render lock. A device reset forgets it all
// (xk_StateCache_Release), so every first set afterwards reaches the device.

#include <cstdint>

#include "platform/gpu/gpu_types.h"

struct xkImage;

namespace XK {

struct xkAlphaState;
struct xkBlendState;
struct xkDepthStencilState;
struct xkSamplerState;

inline constexpr uint32_t kStateUnknown = 0xFFFFFFFFu;
inline constexpr uint32_t kStageCount = 16;

// Vertex-shader constant registers shared by the draw layer, 2D drawing and the shaders.
enum VsRegister : uint32_t {
  kVsUtility = 0,           // c0-c2: utility vectors of the generated shaders
  kVsScreen = 3,            // (2 / target width, 2 / target height, -0.5, 1)
  kVsCamera = 4,            // c4-c7: camera matrix of the active viewport
  kVsDrawCommand = 8,       // 2D drawing (global window)
  kVsWorld = 8,             // c8-c10: world matrix rows, transposed 3 x 4
  kVsWorldViewProjection = 11,  // c11-c14
  kVsDepthWorld = 15,       // c15-c17: world-view rows of depth-only and captured draws
  kVsAmbient = 18,
  kVsWorldOrigin = 19,      // the world origin in the drawn object's space
  kVsFlatColour = 20,
  kVsMaterial = 21,         // c21, c22
  kVsFog = 24,
  kVsClipPlane = 25,
  kVsTexelSize = 26,
  kVsLights = 30,           // c30 + 3i .. c32 + 3i for frame light i
  kVsLightMatrices = 42,    // c42 + 4k
  kVsBones = 74,            // bone palette, 2 registers per bone
};

// Special-pass switches the renderer sets. Under depthOnly every cached render-state set
// forces blending off, depth writes on and the depth test to "less".
struct RenderOverrides {
  uint8_t depthOnly = 0;
  uint8_t shadowMapViewport = 0;
  uint8_t renderTargetViewport = 0;
  uint32_t shadowMapSize = 0;           // the viewport size under shadowMapViewport
  uint32_t targetWidth = 0, targetHeight = 0;  // ... and under renderTargetViewport
  uint8_t depthOnlyAllMaterials = 0;  // depth-only passes also draw materials that cast no shadows
  uint8_t secondaryList = 0;          // shadow receivers are gathered into the secondary list
};
RenderOverrides& xk_RenderOverrides();
// The render mode word: 1 while materials draw normally (the glow runs only then); the
// materials set 2 to have every material rebuilt.
int32_t& xk_RenderMode();

// Added to the stage numbers of material textures and samplers; reset after every pass.
struct StageBases {
  uint32_t texture = 0;
  uint32_t sampler = 0;
};
StageBases& xk_StageBases();

// Device calls the caches have let through and held back (statistics and benchmarks).
struct StateCacheCounters {
  uint64_t sent = 0;
  uint64_t skipped = 0;
};
StateCacheCounters& xk_StateCache_Counters();

// Render states. Each direct setter first forgets the current state objects.
void xk_RenderState_Set(GpuRenderState state, uint32_t value);
uint32_t xk_RenderState_Get(GpuRenderState state);  // cached word, kStateUnknown when unknown
void xk_SetDepthStates(uint32_t zEnable, uint32_t zWrite, uint32_t zFunc);
// Nothing at all when op is 0x7FFFFFFF (keep).
void xk_SetBlendFunction(uint32_t source, uint32_t op, uint32_t destination);
void xk_RenderState_ApplyAlphaTest(const xkAlphaState* alpha);
void xk_RenderState_ApplyBlend(const xkBlendState* blend);
void xk_RenderState_ApplyDepthStencil(const xkDepthStencilState* depthStencil);

// Samplers and textures.
void xk_SamplerState_Apply(uint32_t sampler, const xkSamplerState* object);
// The same, under the name and argument order the material code uses.
inline void xk_SetSamplerStateCached(const xkSamplerState* object, uint32_t sampler) {
  xk_SamplerState_Apply(sampler, object);
}
void xk_SetSamplerState(uint32_t sampler, GpuSamplerState type, uint32_t value);
// Binds a device texture at stage + the texture stage base (nothing at 16 or more).
void xk_SetDeviceTextureCached(uint32_t stage, GpuTexture texture);
// The image's device texture (none for null) at stage + the texture stage base.
void xk_SetTextureCached(uint32_t stage, const xkImage* image);
GpuTexture xk_BoundTexture(uint32_t deviceStage);
// Fetch4 mask, one bit per sampler (device_helpers.h switches it).
uint32_t& xk_Fetch4Mask();

// One material pass's states, as the material system applies them.
struct PassStates {
  const xkSamplerState* samplers[kStageCount] = {};
  uint32_t samplerCount = 0;
  const xkAlphaState* alpha = nullptr;
  uint32_t alphaRef = 0;
  const xkDepthStencilState* depthStencil = nullptr;
};
void xk_PassStates_Apply(const PassStates& pass);

// Programs.
void xk_SetVertexShaderCached(GpuProgram program);
void xk_SetPixelShader(GpuProgram program);
GpuProgram xk_CurrentPixelShader();
GpuProgram xk_CurrentVertexShader();
// Current vertex declaration index of the registry (vertex_format.h); -1 unknown.
int32_t& xk_CurrentDeclarationIndex();

// Constants: compared as a block with the shadow; a difference sends the whole block.
void xk_SetVSConstantsCached(uint32_t firstRegister, const float* data, uint32_t count);
void xk_SetPSConstantsCached(uint32_t firstRegister, const float* data, uint32_t count);
// One pixel register through the same cache.
inline void xk_SetPSConstant(uint32_t reg, const float value[4]) { xk_SetPSConstantsCached(reg, value, 1); }
// The same through an aligned copy of at most 4 registers.
void xk_SetVSConstantsCopied(uint32_t firstRegister, const float* data, uint32_t count);
// One register of the global window (slot = register); nothing before the window exists.
void xk_SetGlobalVSConstant(uint32_t slot, const float value[4]);
// 0, 21 (too few registers for 30 bones) or 14 (no memory).
int xk_GlobalVSConstants_Init();
void xk_GlobalVSConstants_Clear();
uint32_t xk_GlobalVSConstants_Count();

// Forgets every cached word and constant (all unknown) and releases cached depth surfaces.
void xk_RenderState_InvalidateCache();
// Before a device reset: also the current objects, programs, textures and samplers.
void xk_StateCache_Release();
// At device shut-down: the pixel-shader maps, then as the invalidation.
void xk_Device_ReleaseStateObjects();
// Default sampler objects; makes the pixel-constant shadow.
void xk_RenderState_CreateDefaults();

}  // namespace XK
