#pragma once
// The image map's own codings: run-length, tree code and predictive bit code. Each decoder reads
// at most `size` input bytes and writes at most `count` outputs, every `stride`-th byte of `out`
// (out holds count x stride bytes). A decoder returns the outputs written; output it could not
// produce keeps its previous bytes. Pure functions, any thread.

#include <cstddef>
#include <cstdint>

// A little-endian 32-bit word, as the image map stores every field.
inline uint32_t xk_ImageMap_ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Control byte c, n = c & 0x7F: with 0x80 n literal items follow, else one item repeated n times.
// Items are itemBytes long (1, or 4 for A, R, G, B pixels); count and stride are in items.
size_t xk_ImageMap_DecodeRle(const uint8_t* in, size_t size, uint8_t* out, size_t count, size_t itemBytes,
                             size_t stride);

// Tree-coded data ("BTTB" header, a tree of values, then the symbol bits).
size_t xk_ImageMap_DecodeTree(const uint8_t* in, size_t size, uint8_t* out, size_t count, size_t stride);

// Predictive bit code over rows of rowLength samples.
size_t xk_ImageMap_DecodePredictive(const uint8_t* in, size_t size, uint8_t* out, size_t count, size_t stride,
                                    size_t rowLength);
