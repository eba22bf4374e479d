#include "engine/menu/parts/animation_part.h"

#include "engine/foundation/time/clock.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/part_opcodes.h"

#include <cmath>
#include <numbers>

namespace XK {

namespace {

constexpr int kOpcodeShow = 8;
constexpr int kOpcodeHide = 9;
constexpr int kOpcodeStop = 110;
constexpr int kOpcodePlay = 111;

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

}  // namespace

CLubeMenuItemPart* xk_Lube_CreateAnimation(CLubeMenuItem&) { return new CLubeMIPAnimation; }

void CLubeMIPAnimation::ExecuteOpcode(int opcode, IStack& stream)
{
    static const LubeOpcodeIndex kIndex = xk_Lube_BuildOpcodeIndex<CLubeMIPAnimation>();
    if (opcode == kOpcodeHide)
        xk_Lube_RunOpcode(*this, kIndex, kOpcodeStop, stream);
    xk_Lube_RunOpcode(*this, kIndex, opcode, stream);
    if (opcode == kOpcodeShow)
        xk_Lube_RunOpcode(*this, kIndex, kOpcodePlay, stream);
}

void CLubeMIPAnimation::GetLocalTransform(xkM23& out, const xkM23& parent)
{
    if (m_skewX == 0.0f && m_skewY == 0.0f) {
        CLubeMenuItemPart::GetLocalTransform(out, parent);
        return;
    }
    // T(-origin) S K T(position): a skew replaces the rotation. K's rows are (cos a, sin a) and
    // (-sin b, cos b) for skew y = a and skew x = b, each the identity row for an angle of 0.
    const float a = m_skewY * kRadiansPerDegree, b = m_skewX * kRadiansPerDegree;
    const float k00 = m_skewY != 0.0f ? std::cos(a) : 1.0f, k01 = m_skewY != 0.0f ? std::sin(a) : 0.0f;
    const float k10 = m_skewX != 0.0f ? -std::sin(b) : 0.0f, k11 = m_skewX != 0.0f ? std::cos(b) : 1.0f;
    xkM23 local;
    local.m00 = m_scale.x * k00;
    local.m01 = m_scale.x * k01;
    local.m10 = m_scale.y * k10;
    local.m11 = m_scale.y * k11;
    local.tx = m_position.x - (m_origin.x * local.m00 + m_origin.y * local.m10);
    local.ty = m_position.y - (m_origin.x * local.m01 + m_origin.y * local.m11);
    xk_M23_Mul(&out, local, parent);
}

void CLubeMIPAnimation::Update() { Step(xk_Time_RawFrameMs()); }

void CLubeMIPAnimation::Step(std::int32_t frameMs)
{
    if (m_animation && m_animation->m_playing) {
        m_animation->Advance(frameMs);
        if (m_animation->m_playing)
            return;
    }
    if (m_loopsLeft > 0)
        --m_loopsLeft;
    if (m_loopsLeft != 0)
        Restart();
}

void CLubeMIPAnimation::Restart()
{
    if (m_animation)
        m_animation->Restart();
}

void CLubeMIPAnimation::Render(const xkM23& world, std::uint32_t alpha)
{
    if (!m_animation)
        return;
    LubeAnimationTarget target;
    target.width = m_size.x;
    target.height = m_size.y;
    target.world = world;
    target.colour = m_packedColour;
    target.inheritedAlpha = int(alpha);
    m_animation->Render(target);
}

}  // namespace XK
