/*
 * Finds the vertex program for a draw by comparing a full key, built partly from the arguments and
 * partly from the global draw state, so that state must be set before a lookup. A draw tries the
 * index it was given, then a linear search, and generates a program only when both miss. Callers
 * keep indices; the records live in one growing vector.
 */
#include "engine/materials/shaders/light_key.h"
#include "engine/materials/shaders/shader_table.h"

#include <cstring>
#include <vector>

#include "engine/materials/shaders/screen_shaders.h"
#include "engine/materials/shaders/shader_compile.h"
#include "engine/materials/shaders/shader_device.h"
#include "engine/materials/shaders/vertex_shader.h"

namespace XK {
namespace {

// Starts with the empty record, so index 0 is taken even before the first reset. Adding a record
// may move the storage, so a record pointer holds only until the next add or reset.
std::vector<xkShaderRecord> g_records(1);

// The key fields of the current draw state with these inputs.
xkShaderRecord Wanted(uint32_t format, const LightSet* lightSet, uint32_t sourcesLow, uint32_t sourcesHigh,
                      const xkShaderKey& key) {
  xkShaderRecord r;
  r.sourcesLow = sourcesLow;
  r.sourcesHigh = sourcesHigh;
  const xkVertexLights& lights = xk_VertexLights();
  r.vertexLightCount = lights.count;
  std::memcpy(r.vertexLightKinds, lights.kinds, sizeof r.vertexLightKinds);
  r.renderState = xk_VertexRenderState();
  // Without a light set the key bytes stay zero, so such draws match one another.
  if (lightSet) std::memcpy(r.lightKey, lightSet->header, sizeof r.lightKey);
  r.keyLow = key.low;
  r.keyHigh = key.high;
  r.format = format;
  r.passFlags = xk_PassOutputFlags();
  return r;
}

// Cheapest and most telling fields first.
bool Matches(const xkShaderRecord& a, const xkShaderRecord& b) {
  // The program and the declaration are left out: they are results of the key, not part of it.
  return a.renderState == b.renderState && a.sourcesLow == b.sourcesLow && a.sourcesHigh == b.sourcesHigh &&
         a.vertexLightKinds[0] == b.vertexLightKinds[0] && a.vertexLightKinds[1] == b.vertexLightKinds[1] &&
         a.vertexLightCount == b.vertexLightCount && a.format == b.format && a.passFlags == b.passFlags &&
         a.keyLow == b.keyLow && a.keyHigh == b.keyHigh && std::memcmp(a.lightKey, b.lightKey, sizeof a.lightKey) == 0;
}

}  // namespace

const xkShaderRecord* xk_ShaderRecord_Get(int index) {
  return index > 0 && size_t(index) < g_records.size() ? &g_records[size_t(index)] : nullptr;
}

int xk_ShaderRecord_Find(const xkShaderRecord& wanted) {
  // Skips record 0, whose cleared fields would match an all-zero key, and whose index means "not
  // found".
  for (size_t i = 1; i < g_records.size(); ++i)
    if (Matches(g_records[i], wanted)) return int(i);
  return 0;
}

int xk_ShaderCache_AddEmptyRecord() {
  g_records.emplace_back();
  return int(g_records.size()) - 1;
}

int xk_ShaderCache_RecordCount() { return int(g_records.size()); }

void xk_ShaderCache_Reset() {
  // Indices handed out earlier become stale here and may later name different records.
  g_records.clear();
  xk_ShaderCache_AddEmptyRecord();
}

int xk_ShaderRecord_FindOrCreate(uint32_t format, const LightSet* lightSet, uint32_t sourcesLow, uint32_t sourcesHigh,
                                 const xkShaderKey& key) {
  xkShaderRecord wanted = Wanted(format, lightSet, sourcesLow, sourcesHigh, key);
  if (int found = xk_ShaderRecord_Find(wanted)) return found;
  const int index = xk_ShaderCache_AddEmptyRecord();
  wanted.declaration = xk_Shaders_RegisterVertexFormat(format);
  xkLayerCoordSources sources;
  sources.words[0] = sourcesLow;
  sources.words[1] = sourcesHigh;
  wanted.shader = xk_VertexShader_Generate(format, key, lightSet, sources);
  g_records[size_t(index)] = wanted;
  return wanted.shader.id ? index : 0;
}

void xk_ShaderRecord_Bind(int index) {
  const xkShaderRecord* r = xk_ShaderRecord_Get(index);
  if (!r || !r->shader.id || !r->declaration) return;
  xk_Shaders_SetVertexDeclaration(r->declaration);
  xk_Shaders_SetVertexProgram(r->shader);
}

int xk_SetVertexShaderForFormat(bool withTranslation, const xkShaderKey& key, int cachedIndex, uint32_t format,
                                const LightSet* lightSet, uint32_t sourcesLow, uint32_t sourcesHigh) {
  if (format & 3) return xk_ScreenShaders_Select(withTranslation, format, cachedIndex);
  // Neither value names a program in the table: 0 is the empty record and -1 the answer for screen
  // programs.
  if (cachedIndex != 0 && cachedIndex != -1) {
    const xkShaderRecord* r = xk_ShaderRecord_Get(cachedIndex);
    // The render state is compared first so that the whole key is gathered only when this cheap
    // test passes.
    if (r && r->renderState == xk_VertexRenderState() &&
        Matches(*r, Wanted(format, lightSet, sourcesLow, sourcesHigh, key))) {
      xk_ShaderRecord_Bind(cachedIndex);
      return cachedIndex;
    }
  }
  const int index = xk_ShaderRecord_FindOrCreate(format, lightSet, sourcesLow, sourcesHigh, key);
  xk_ShaderRecord_Bind(index);
  return index;
}

int xk_Shaders_ReleaseAll() {
  xk_ScreenShaders_Release();
  return 0;
}

int xk_ShaderCache_Shutdown() {
  xk_Shaders_ReleaseAll();
  // The table is emptied before the caches go, so no record is left holding a program they have
  // released.
  xk_ShaderCache_Reset();
  xk_ShaderCaches_Release();
  return 0;
}

}  // namespace XK
