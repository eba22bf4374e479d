// The local transform of a part kind that can skew (the graphic and the flip-book animation): a
// skew on either axis replaces the part's rotation.
#pragma once

#include "engine/maths/types.h"

namespace XK {

class CLubeMenuItemPart;

// out = T(-origin) S K T(position) x parent. K is the part's rotation when both skews are 0;
// otherwise its rows are (cos y, sin y) and (-sin x, cos x) for skew y and skew x in degrees,
// each the identity row for an angle of 0.
void xk_LubePart_SkewedTransform(const CLubeMenuItemPart& part, float skewX, float skewY, xkM23& out,
                                 const xkM23& parent);

}  // namespace XK
