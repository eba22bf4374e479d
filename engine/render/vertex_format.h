#pragma once
// Vertex format words. One 32-bit word describes every vertex the engine draws; from it
// follow the vertex size, a fixed-function FVF code and a device declaration with the
// matching input-declaration text of assembly vertex programs. Declarations are made once
// per distinct word and kept in a registry of 64 entries while the device lives; drawing
// selects one by its 1-based index through a one-entry cache.
//
// Word layout (stream 0 unless stated):
//   bits 0-1  position count A (12 bytes each; bit 0 gives the POSITION element)
//   bits 2-3  position count B (bit 2: a POSITION element; bit 3: two further ones)
//   bits 4-6  bone influences 1-4 (1-2: one UBYTE4N BLENDINDICES, 4 bytes; 3-4: two, 8 bytes)
//   bits 7-8  normal frame N (1 normal, 2 two normals, 3 normal tangent binormal)
//   bits 9-10 normal packing: 0 FLOAT3 (12 bytes), otherwise D3DCOLOR (4 bytes)
//   bits 11-12 colour count (4 bytes each)
//   bits 13-16 texture coordinate sets T (FLOAT2, or SHORT2 with bit 17)
//   bits 18-20 raw 16-bit words (no element)
//   bit 21 / 22 / 23  stream 1: instance matrix 4 x 4 / 4 x 3 (without 21) / instance colour
//
// Render lock held for registration and selection.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace XK {

using xkVertexFormat = uint32_t;

inline constexpr uint32_t kVertexFormatRegistrySize = 64;

uint32_t xk_VertexFormat_GetVertexSize(xkVertexFormat format);
uint32_t xk_VertexFormat_ToFVF(xkVertexFormat format);
// The element list (ended by kGpuDeclEnd) and the input-declaration text of a word.
void xk_VertexFormat_BuildDeclaration(xkVertexFormat format, std::vector<GpuVertexElement>* elements,
                                      std::string* text);

// 1-based index of the word's declaration, registering it on first use; 0 when the registry
// is full or the device refuses the declaration.
uint32_t xk_VertexFormat_Register(xkVertexFormat format);
// Registers and sets the declaration through the cache; returns the index (0: nothing set).
uint32_t xk_VertexFormat_Select(xkVertexFormat format);
void xk_SetVertexDeclarationCached(uint32_t index);

struct VertexFormatEntry {
  std::vector<GpuVertexElement> elements;  // end marker included
  GpuDeclaration declaration;
  std::string text;
  xkVertexFormat format;
  uint32_t textSize;  // bytes with the terminator
};
// The entry of a 1-based index, or null.
const VertexFormatEntry* xk_VertexFormat_Entry(uint32_t index);
uint32_t xk_VertexFormat_Count();
// Forgets every entry (the device is going away).
void xk_VertexFormat_ReleaseAll();

}  // namespace XK
