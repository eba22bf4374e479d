#pragma once
// The five stream counts of a vertex-format word as the model code reads and writes them.
#include <cstdint>

namespace XK {

struct VertexFormatCounts {
  int positions;  // bits 2-3
  int bonePairs;  // bits 4-6
  int normals;    // bits 7-8 (3: normal, tangent, binormal)
  int colours;    // bits 11-12
  int texSets;    // bits 13-16
};

inline VertexFormatCounts xk_VertexFormat_Counts(uint32_t word) {
  return {int(word >> 2 & 3), int(word >> 4 & 7), int(word >> 7 & 3), int(word >> 11 & 3), int(word >> 13 & 15)};
}

inline uint32_t xk_VertexFormat_FromCounts(const VertexFormatCounts& c) {
  return uint32_t(c.positions) << 2 | uint32_t(c.bonePairs) << 4 | uint32_t(c.normals) << 7 |
         uint32_t(c.colours) << 11 | uint32_t(c.texSets) << 13;
}

} // namespace XK
