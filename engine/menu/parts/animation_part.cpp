/*
 * Runs a flip-book part from frame to frame: it carries out opcodes, advances the animation and
 * draws it. Update passes the frame time to Step, which restarts a finished run while m_loopsLeft
 * is not zero. The script methods set that counter and Step counts it down.
 */
#include "engine/menu/parts/animation_part.h"

#include "engine/foundation/time/clock.h"
#include "engine/menu/part_opcodes.h"
#include "engine/menu/parts/part_skew.h"

namespace XK {

namespace {

constexpr int kOpcodeShow = 8;
constexpr int kOpcodeHide = 9;
constexpr int kOpcodeStop = 110;
constexpr int kOpcodePlay = 111;

}  // namespace

CLubeMenuItemPart* xk_Lube_CreateAnimation(CLubeMenuItem&) { return new CLubeMIPAnimation; }

void CLubeMIPAnimation::ExecuteOpcode(int opcode, IStack& stream)
{
    static const LubeOpcodeIndex kIndex = xk_Lube_BuildOpcodeIndex<CLubeMIPAnimation>();
    // Stop and play take nothing from the stream, so the arguments of hide or show stay intact for
    // their own method.
    if (opcode == kOpcodeHide)
        xk_Lube_RunOpcode(*this, kIndex, kOpcodeStop, stream);
    xk_Lube_RunOpcode(*this, kIndex, opcode, stream);
    if (opcode == kOpcodeShow)
        xk_Lube_RunOpcode(*this, kIndex, kOpcodePlay, stream);
}

void CLubeMIPAnimation::GetLocalTransform(xkM23& out, const xkM23& parent)
{
    xk_LubePart_SkewedTransform(*this, m_skewX, m_skewY, out, parent);
}

void CLubeMIPAnimation::Update() { Step(xk_Time_RawFrameMs()); }

void CLubeMIPAnimation::Step(std::int32_t frameMs)
{
    if (m_animation && m_animation->m_playing) {
        m_animation->Advance(frameMs);
        if (m_animation->m_playing)
            return;
    }
    // After play_loop(3) the counter goes 3, 2, 1, 0 and the run restarts at 2 and 1, which makes
    // three runs. A negative counter is never lowered, so it repeats without end.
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
