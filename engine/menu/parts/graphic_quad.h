// The quad of a graphic part: its box cropped to fractions of itself, with the image's texture
// rectangle cut at the same fractions and flipped as the part's flags say.
#pragma once

#include "engine/maths/types.h"

#include <cstdint>

namespace XK {

// Graphic part flags.
enum : std::uint8_t { kGraphicFlipX = 0x1, kGraphicFlipY = 0x2, kGraphicFolly = 0x4 };

struct LubeGraphicQuad {
    xkV2 corners[4];        // top-left, top-right, bottom-left, bottom-right, in the part's units
    xkV2 textureCoords[4];  // the same corners
};

// crop: x0, y0, x1, y1 as fractions of width and height (a fraction outside 0..1 draws the whole
// side); uv: u0, v0, u1, v1.
LubeGraphicQuad xk_LubeGraphic_BuildQuad(float width, float height, const float crop[4], const float uv[4],
                                         std::uint8_t flags);

}  // namespace XK
