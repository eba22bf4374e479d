#pragma once
// The pixel-program stage description: callers describe the texture stages they want (a
// description word, up to three texture-coordinate set bytes, up to eight stage words), then
// ask for the pixel program of the current description. It is keyed by an 80-byte record's
// 64-bit FNV-1 hash; a program not yet made comes from the shader generator, which the shader
// system installs.
//
// Engine-wide; render lock held.

#include <cstdint>

#include "platform/gpu/gpu_types.h"

namespace XK {

struct ShadowCaps;

inline constexpr uint32_t kPixelShaderKeySize = 80;
inline constexpr uint32_t kPixelShaderDescReset = 0x20000002;

struct PixelShaderDesc {
  uint32_t word;
  uint8_t sets[3];
  uint32_t stages[8];
};
const PixelShaderDesc& xk_PixelShaderDesc_Get();
// Replaces the whole description (a material pass restoring the one it was built with).
void xk_PixelShaderDesc_Set(const PixelShaderDesc& desc);

bool xk_PixelShaderDesc_Reset();
bool xk_PixelShaderDesc_SetSetCount(uint32_t count);
bool xk_PixelShaderDesc_SetTexCoordSet(uint32_t set, uint32_t low, uint32_t high);
bool xk_PixelShaderDesc_SetStageCount(uint32_t count);
void xk_PixelShaderDesc_ClearBits();
void xk_PixelShaderDesc_SetField(uint32_t value);
// Fields from the top of the word: a (5 bits, 27-31), b (2, 25-26), c (5, 20-24), d (2, 18-19),
// e (5, 13-17), f (2, 11-12), g (3, 8-10), h (3, 5-7), i (2, 3-4). False when d or f is 4 or
// more, or the stage count cannot grow to stage + 1; the description is then unchanged.
bool xk_PixelShaderDesc_SetStage(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                                 uint32_t f, uint32_t g, uint32_t h, uint32_t i);

// The key record of the current description.
void xk_PixelShaderDesc_BuildKey(const void* lightRecord, uint64_t value, uint8_t key[kPixelShaderKeySize]);

// Writes and compiles the program of a key; none on failure.
using PixelShaderGenerator = GpuProgram (*)(const uint8_t* key, const void* lightRecord, uint64_t value,
                                            const ShadowCaps& caps);
void xk_PixelShaderDesc_SetGenerator(PixelShaderGenerator generator);
// The program set instead of any description under the depth-only override.
void xk_PixelShaderDesc_SetDepthOnlyShader(GpuProgram program);

// lightRecord: the first 28 bytes of the drawn object's light set-up record (null: zeroes).
GpuProgram xk_PixelShaderDesc_FindOrCreate(const void* lightRecord, uint64_t value);
bool xk_PixelShaderDesc_Apply(const void* lightRecord, uint64_t value);
// Programs made so far (tests, statistics); emptied at device shut-down.
uint32_t xk_PixelShaderDesc_MapSize();
void xk_PixelShaderDesc_ClearMaps();

// The pixel-state names the materials' layer emulation uses for the same description: a layer is
// a texture-coordinate set, an operation a stage word, and the pixel shader the one found or made.
inline bool xk_PixelState_SetLayer(uint32_t layer, uint32_t low, uint32_t high) {
  return xk_PixelShaderDesc_SetTexCoordSet(layer, low, high);
}
inline bool xk_PixelState_SetOperationCount(uint32_t count) { return xk_PixelShaderDesc_SetStageCount(count); }
inline bool xk_PixelState_SetOperation(uint32_t operation, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                                       uint32_t f, uint32_t g, uint32_t h, uint32_t i) {
  return xk_PixelShaderDesc_SetStage(operation, a, b, c, d, e, f, g, h, i);
}
inline GpuProgram xk_PixelState_GetPixelShader(const void* lightRecord, uint64_t value) {
  return xk_PixelShaderDesc_FindOrCreate(lightRecord, value);
}

// The minimum pixel-program level the application accepts (0 ps_2_0 .. 3 ps_3_0, -1 none).
void xk_SetMinimumPixelShaderLevel(int32_t level);
int32_t xk_GetMinimumPixelShaderLevelSet();

}  // namespace XK
