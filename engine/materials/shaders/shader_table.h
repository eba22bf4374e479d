#pragma once
// The table of generated vertex programs. Each record holds the key it was made for (the layer
// sources, the vertex lights, the render-state word, the light key, the shader key, the vertex
// format and the pass flags), its program (none when the text did not compile) and its vertex
// declaration. Index 0 is an empty record that stands for "none". Records are only added, never
// evicted, until the device goes away.
//
// Render lock held.

#include <cstdint>

#include "engine/materials/shaders/shader_key.h"
#include "platform/gpu/gpu_types.h"

namespace XK {

struct LightSet;

struct xkShaderRecord {
  uint32_t sourcesLow = 0, sourcesHigh = 0;
  int32_t vertexLightCount = 0;
  uint32_t vertexLightKinds[2] = {};
  uint16_t renderState = 0;
  uint8_t lightKey[kShaderLightKeySize] = {};
  uint32_t keyLow = 0, keyHigh = 0;
  uint32_t format = 0;
  GpuProgram shader;
  uint32_t declaration = 0;
  uint8_t passFlags = 0;
};

// The record of an index, or null for 0 and indices past the end.
const xkShaderRecord* xk_ShaderRecord_Get(int index);
// The index of the first record equal to the given one in every key field, or 0.
int xk_ShaderRecord_Find(const xkShaderRecord& wanted);
// Appends a cleared record; returns its index.
int xk_ShaderCache_AddEmptyRecord();
int xk_ShaderCache_RecordCount();
// Empties the table and adds record 0 (the display's global vertex-constant set-up).
void xk_ShaderCache_Reset();

// The record for the current draw state and these inputs, generating and compiling a new one on
// a miss. The index, or 0 when no program could be made (the record stays, so the same key is
// never compiled again).
int xk_ShaderRecord_FindOrCreate(uint32_t format, const LightSet* lightSet, uint32_t sourcesLow, uint32_t sourcesHigh,
                                 const xkShaderKey& key);
// Sets the record's declaration and program where they differ from the current ones; index 0,
// indices past the end and records without a program or declaration set nothing.
void xk_ShaderRecord_Bind(int index);

// The program for a draw: a pre-transformed format selects one of the fixed screen programs and
// returns -1; otherwise cachedIndex is reused when its record still matches, else the table is
// searched. Returns the index now in use, 0 when no program could be made.
int xk_SetVertexShaderForFormat(bool withTranslation, const xkShaderKey& key, int cachedIndex, uint32_t format,
                                const LightSet* lightSet, uint32_t sourcesLow, uint32_t sourcesHigh);

// Forgets the fixed screen programs (their programs die with the vertex cache); 0.
int xk_Shaders_ReleaseAll();
// xk_Shaders_ReleaseAll, then empties the table and releases the program caches; 0.
int xk_ShaderCache_Shutdown();

}  // namespace XK
