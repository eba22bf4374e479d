/*
 * Turns the current stage description into a pixel program. Setters edit one global description in
 * place; applying it packs that description, the light record and a caller's value into a fixed
 * key, hashes the key and looks the hash up among the programs made so far. A miss goes to the
 * installed generator. The description stays as it is after a draw, so a caller that wants a clean
 * start has to reset it.
 */
#include "engine/render/pixel_shader_desc.h"

#include <cstring>
#include <unordered_map>

#include "engine/foundation/core/hash.h"
#include "engine/render/device_helpers.h"
#include "engine/render/shader_state.h"
#include "engine/render/state_cache.h"

namespace XK {
namespace {

constexpr uint32_t kLightRecordBytes = 28;

PixelShaderDesc g_desc{kPixelShaderDescReset, {}, {}};
std::unordered_map<uint64_t, GpuProgram> g_programs;
PixelShaderGenerator g_generator = nullptr;
GpuProgram g_depthOnly;
int32_t g_minimumLevel = -1;

// The word holds the set count in bits 20-23 and the stage count in bits 24-27: one set and two
// stages on the reset value give 0x22100002. The two writers do not mask n, so callers limit it
// first.
uint32_t SetCount() { return (g_desc.word >> 20) & 0xF; }
uint32_t StageCount() { return (g_desc.word >> 24) & 0xF; }
void SetSets(uint32_t n) { g_desc.word = (g_desc.word & ~0x00F00000u) | (n << 20); }
void SetStages(uint32_t n) { g_desc.word = (g_desc.word & ~0x0F000000u) | (n << 24); }

uint32_t Swap(uint32_t v) { return __builtin_bswap32(v); }

// The nine fields as (shift, width), from the top of the word down.
constexpr struct { uint32_t shift, width; } kFields[9] = {{27, 5}, {25, 2}, {20, 5}, {18, 2}, {13, 5},
                                                          {11, 2}, {8, 3},  {5, 3},  {3, 2}};

// The stage word's fields in reverse order from bit 0 upward.
uint32_t Repack(uint32_t stage) {
  // The first field moves to the bottom and the last to the top, each keeping its own bit order: a
  // stage of 0x08000000 (a = 1) becomes 1, and 0x8 (i = 1) becomes 0x08000000. The fields fill 29
  // bits; the stage's lowest three are dropped.
  uint32_t out = 0, at = 0;
  for (const auto& f : kFields) {
    out |= ((stage >> f.shift) & ((1u << f.width) - 1)) << at;
    at += f.width;
  }
  return out;
}

}  // namespace

const PixelShaderDesc& xk_PixelShaderDesc_Get() { return g_desc; }
void xk_PixelShaderDesc_Set(const PixelShaderDesc& desc) { g_desc = desc; }

bool xk_PixelShaderDesc_Reset() {
  g_desc = {kPixelShaderDescReset, {}, {}};
  return true;
}

bool xk_PixelShaderDesc_SetSetCount(uint32_t count) {
  if (count > 3) return false;
  SetSets(count);
  return true;
}

bool xk_PixelShaderDesc_SetTexCoordSet(uint32_t set, uint32_t low, uint32_t high) {
  if (set + 1 > 3) return false;
  // The count grows to include this set and is never lowered here. Writing set 1 first makes the
  // count 2, and set 0 enters the key with whatever byte it holds.
  if (set + 1 > SetCount()) SetSets(set + 1);
  // Low 2 and high 1 give 0x12; bits of either above the fourth are lost.
  g_desc.sets[set] = uint8_t((low & 0xF) | (high << 4));
  return true;
}

bool xk_PixelShaderDesc_SetStageCount(uint32_t count) {
  if (count > 8) return false;
  SetStages(count);
  return true;
}

void xk_PixelShaderDesc_ClearBits() { g_desc.word &= ~0xFF0u; }
// Replaces bits 12-15 alone: a value of 5 gives 0x5000 there.
void xk_PixelShaderDesc_SetField(uint32_t value) { g_desc.word = (g_desc.word & ~0xF000u) | (value & 0xF) << 12; }

bool xk_PixelShaderDesc_SetStage(uint32_t stage, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                                 uint32_t f, uint32_t g, uint32_t h, uint32_t i) {
  if (d >= 4 || f >= 4 || stage + 1 > 8) return false;
  const uint32_t values[9] = {a, b, c, d, e, f, g, h, i};
  // The lowest three bits belong to no field and are carried over; the rest of the word is
  // rebuilt. Values too wide for their field are cut, so an a of 33 is stored as 1.
  uint32_t word = g_desc.stages[stage] & 0x7;
  for (int k = 0; k < 9; ++k) word |= (values[k] & ((1u << kFields[k].width) - 1)) << kFields[k].shift;
  g_desc.stages[stage] = word;
  if (stage + 1 > StageCount()) SetStages(stage + 1);
  return true;
}

void xk_PixelShaderDesc_BuildKey(const void* lightRecord, uint64_t value, uint8_t key[kPixelShaderKeySize]) {
  // The whole record is hashed, so gaps and unused stages must be zero, or equal descriptions
  // would get different hashes. The zeroes also stand in for a null light record.
  std::memset(key, 0, kPixelShaderKeySize);
  const uint64_t swapped = __builtin_bswap64(value);
  std::memcpy(key, &swapped, 8);
  if (lightRecord) std::memcpy(key + 8, lightRecord, kLightRecordBytes);
  const uint32_t word = Swap(g_desc.word);
  std::memcpy(key + 36, &word, 4);
  // xk_PixelShaderDesc_Set can bring in a count up to 15; the limit keeps the stage words within
  // bytes 40-71, ahead of the sets at 72.
  const uint32_t stages = StageCount() > 8 ? 8 : StageCount();
  for (uint32_t s = 0; s < stages; ++s) {
    const uint32_t packed = Swap(Repack(g_desc.stages[s]));
    std::memcpy(key + 40 + 4 * s, &packed, 4);
  }
  const uint32_t sets = SetCount() > 3 ? 3 : SetCount();
  std::memcpy(key + 72, g_desc.sets, sets);
  // Being part of the key, a change of this byte leads to a separate program for the same
  // description.
  key[76] = xk_ShaderFeatureByte();
  key[77] = uint8_t(sets);
  key[78] = uint8_t(stages);
}

void xk_PixelShaderDesc_SetGenerator(PixelShaderGenerator generator) { g_generator = generator; }
void xk_PixelShaderDesc_SetDepthOnlyShader(GpuProgram program) { g_depthOnly = program; }

GpuProgram xk_PixelShaderDesc_FindOrCreate(const void* lightRecord, uint64_t value) {
  uint8_t key[kPixelShaderKeySize];
  xk_PixelShaderDesc_BuildKey(lightRecord, value, key);
  const uint64_t hash = xk_Hash_Block64(key);
  if (auto it = g_programs.find(hash); it != g_programs.end()) return it->second;
  if (!g_generator) return {};
  const GpuProgram program = g_generator(key, lightRecord, value, xk_GetShadowCaps());
  // A failed program is not stored, so the generator is asked again the next time the same key
  // comes up.
  if (program.id) g_programs.emplace(hash, program);
  return program;
}

bool xk_PixelShaderDesc_Apply(const void* lightRecord, uint64_t value) {
  // The override skips key and lookup altogether and leaves the description untouched for later
  // draws.
  if (xk_RenderOverrides().depthOnly) {
    xk_SetPixelShader(g_depthOnly);
    return true;
  }
  const GpuProgram program = xk_PixelShaderDesc_FindOrCreate(lightRecord, value);
  // On failure the pixel shader set before stays in place, so the caller has to check the result
  // before drawing.
  if (!program.id) return false;
  xk_SetPixelShader(program);
  return true;
}

uint32_t xk_PixelShaderDesc_MapSize() { return uint32_t(g_programs.size()); }
void xk_PixelShaderDesc_ClearMaps() { g_programs.clear(); }

void xk_SetMinimumPixelShaderLevel(int32_t level) { g_minimumLevel = level; }
int32_t xk_GetMinimumPixelShaderLevelSet() { return g_minimumLevel; }

}  // namespace XK
