#pragma once
// The pixel-stage description a pass fills before it asks for a generated pixel program: which
// textures are looked up and how stages in the style of fixed-function texture stages combine
// them.
//
// Header word: bits 0-3 vertex-colour scale (0 doubles the vertex colour), 4-7 alpha source kind
// (non-zero writes the working alpha over the colour's; kind 4 names a texture), 8-11 its texture,
// 12-15 colour source kind, 16-19 its texture, 20-23 layer count (4 used at most), 24-27
// operation count (15 at most). Layer byte: bits 0-3 coordinate slot, 4-7 sampler. Operation
// word: bits 3-4 destination (0 stage colour, 1 out colour, 2 alpha), 5-7 operator (1 +, 2 -,
// 3 *, 4 /, 5 copy, 6 lerp), 8-10 lerp component (1 r, 2 g, 3 b, 4 a, 6 rgba), source A kind
// 27-31 and index 25-26, B 20-24 and 18-19, C 13-17 and 11-12 (C kind 0: none).

#include <cstdint>

namespace XK {

struct xkPixelState {
  uint32_t header = 0;
  uint8_t layers[4] = {};
  uint32_t operations[15] = {};

  uint32_t LayerCount() const { return header >> 20 & 0xF; }
  uint32_t OperationCount() const { return header >> 24 & 0xF; }
};

// Source kinds of an operation.
enum PixelSourceKind : uint32_t {
  XK_PSRC_STAGE_COLOUR = 1,
  XK_PSRC_OUT_COLOUR = 2,
  XK_PSRC_OUT_ALPHA = 3,
  XK_PSRC_TEXTURE = 4,
  XK_PSRC_DIFFUSE = 5,
  XK_PSRC_SPECULAR = 6,
  XK_PSRC_LAYER_ALPHA = 9,
  XK_PSRC_CONSTANT_0 = 10,  // 10-16: 0, 0.25, 0.5, 0.75, 1, 2, 4
};

// One operation word from its fields.
constexpr uint32_t xk_PixelOp(uint32_t destination, uint32_t op, uint32_t component, uint32_t aKind, uint32_t aIndex,
                              uint32_t bKind = 0, uint32_t bIndex = 0, uint32_t cKind = 0, uint32_t cIndex = 0) {
  return destination << 3 | op << 5 | component << 8 | cIndex << 11 | cKind << 13 | bIndex << 18 | bKind << 20 |
         aIndex << 25 | aKind << 27;
}

// The global description the pass fills (render lock held).
xkPixelState& xk_PixelState();

}  // namespace XK
