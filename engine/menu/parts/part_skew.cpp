/*
 * Builds a part's local matrix and multiplies it by the parent's. With no skew the part's own
 * transform is used; otherwise the linear terms and the translation are both replaced.
 */
#include "engine/menu/parts/part_skew.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/menu_item_part.h"

#include <cmath>
#include <numbers>

namespace XK {

namespace {

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

}  // namespace

void xk_LubePart_SkewedTransform(const CLubeMenuItemPart& part, float skewX, float skewY, xkM23& out,
                                 const xkM23& parent)
{
    xkM23 local = part.LocalTransform();
    if (skewX != 0.0f || skewY != 0.0f) {
        const float a = skewY * kRadiansPerDegree, b = skewX * kRadiansPerDegree;
        const float k00 = skewY != 0.0f ? std::cos(a) : 1.0f, k01 = skewY != 0.0f ? std::sin(a) : 0.0f;
        const float k10 = skewX != 0.0f ? -std::sin(b) : 0.0f, k11 = skewX != 0.0f ? std::cos(b) : 1.0f;
        local.m00 = part.m_scale.x * k00;
        local.m01 = part.m_scale.x * k01;
        local.m10 = part.m_scale.y * k10;
        local.m11 = part.m_scale.y * k11;
        // The translation puts the origin on the part's position. With scale (2, 1), skew x 30,
        // origin (10, 0) and position (100, 50), m00 is 2 and tx is 80, so the origin's x maps to
        // 10 * 2 + 80 = 100.
        local.tx = part.m_position.x - (part.m_origin.x * local.m00 + part.m_origin.y * local.m10);
        local.ty = part.m_position.y - (part.m_origin.x * local.m01 + part.m_origin.y * local.m11);
    }
    xk_M23_Mul(&out, local, parent);
}

}  // namespace XK
