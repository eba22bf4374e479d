#include "engine/menu/parts/graphic_quad.h"

#include <utility>

namespace XK {

namespace {

// The visible span of one side of length size, cut at from and to (part units), and the
// fractions of the side where it starts and ends.
struct Side {
    float from = 0.0f, to = 0.0f;
    float fractionFrom = 0.0f, fractionTo = 1.0f;
};

Side CropSide(float size, float cutFrom, float cutTo)
{
    Side side{0.0f, size, 0.0f, 1.0f};
    if (cutFrom > 0.0f) {
        side.from = cutFrom;
        side.fractionFrom = cutFrom / size;
    }
    if (cutTo < size) {
        side.to = cutTo;
        side.fractionTo = cutTo / size;
    }
    return side;
}

}  // namespace

LubeGraphicQuad xk_LubeGraphic_BuildQuad(float width, float height, const float crop[4], const float uv[4],
                                         std::uint8_t flags)
{
    const Side x = CropSide(width, crop[0] * width, crop[2] * width);
    const Side y = CropSide(height, crop[1] * height, crop[3] * height);
    float us = uv[0] + (uv[2] - uv[0]) * x.fractionFrom, ue = uv[0] + (uv[2] - uv[0]) * x.fractionTo;
    float vs = uv[1] + (uv[3] - uv[1]) * y.fractionFrom, ve = uv[1] + (uv[3] - uv[1]) * y.fractionTo;
    if (flags & kGraphicFlipX)
        std::swap(us, ue);
    if (flags & kGraphicFlipY)
        std::swap(vs, ve);
    return {{{x.from, y.from}, {x.to, y.from}, {x.from, y.to}, {x.to, y.to}},
            {{us, vs}, {ue, vs}, {us, ve}, {ue, ve}}};
}

}  // namespace XK
