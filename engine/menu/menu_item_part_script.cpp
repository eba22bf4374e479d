// The script methods every part kind shares. Setters take their values, then an optional time in
// seconds and an optional transition kind (linear when only a time is given).
#include "engine/menu/menu_item_part.h"
#include "engine/menu/script_numbers.h"

#include "engine/script/stack.h"

#include <cmath>

namespace XK {

namespace {

// Script calls are turned into changes and queries on a part: arguments are popped from the stack
// in order, applied through the native setters or a transition, and the return value is the number
// of results pushed. Setters read their values first and the optional time and kind after them, so
// the order of the pops is part of the script interface. Placement getters push the live floats,
// even midway through a transition, while colour getters push bytes of the packed colour.
// Single-channel colour setters must therefore repack it themselves when no transition will do so.
struct SetterArgs {
    std::int32_t kind = kTransitionNone;
    std::int32_t duration = 0;
};

SetterArgs ReadArgs(IStack& stream)
{
    SetterArgs args;
    // This must run after the caller has popped its own values, because the time and the kind
    // follow them on the stack.
    CTransitionManager::ReadTransitionArgs(stream, args.kind, args.duration);
    return args;
}

float PopFloat(IStack& stream)
{
    // Starting from 0 gives a defined result even if the pop writes nothing.
    float value = 0.0f;
    stream.PopScalar(value);
    return value;
}

}  // namespace

int CLubeMenuItemPart::ScriptSetAxis(IStack& stream, float* target)
{
    // Value and timing are popped in separate statements because C++ does not fix the order in
    // which function arguments are evaluated. The target is the address of the float, which is
    // also the key its transition is looked up by.
    const float value = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    SetOrTransition(args.duration, target, value, args.kind);
    return 0;
}

int CLubeMenuItemPart::ScriptMoveAxis(IStack& stream, float* target)
{
    const float delta = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // StartTransition is given a distance to travel, where SetOrTransition in ScriptSetAxis is
    // given the final value. The two also take the target and the duration in opposite order.
    StartTransition(target, args.duration, delta, args.kind);
    return 0;
}

int CLubeMenuItemPart::ScriptGetPartId(IStack& stream)
{
    stream.PushU32(m_partId);
    return 1;
}

int CLubeMenuItemPart::ScriptSetPartId(IStack& stream)
{
    // The new id is not compared with other parts' ids and does not move the process-wide counter.
    // FindPart matches the new id from now on.
    stream.PopU32(m_partId);
    return 0;
}

int CLubeMenuItemPart::ScriptSetOrigin(IStack& stream)
{
    const float x = PopFloat(stream);
    const float y = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    SetOrigin(x, y, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptSetOriginX(IStack& stream)
{
    return ScriptSetAxis(stream, &m_origin.x);
}

int CLubeMenuItemPart::ScriptSetOriginY(IStack& stream)
{
    return ScriptSetAxis(stream, &m_origin.y);
}

int CLubeMenuItemPart::ScriptSetNormalisedOrigin(IStack& stream)
{
    const float fx = PopFloat(stream);
    const float fy = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // The fractions are multiplied by the size at this moment: 0.5 and 0.5 on the default 10 by 10
    // part give the origin (5, 5). A later resize does not move the origin, so a script that wants
    // it centred must call this again.
    SetOrigin(fx * m_size.x, fy * m_size.y, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptGetOrigin(IStack& stream)
{
    // The order of the pushes is the order of the script's results, x before y, and the returned
    // count must match them.
    stream.PushScalar(m_origin.x).PushScalar(m_origin.y);
    return 2;
}

int CLubeMenuItemPart::ScriptSetPosition(IStack& stream)
{
    const float x = PopFloat(stream);
    const float y = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    SetPosition(x, y, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptSetPositionX(IStack& stream)
{
    return ScriptSetAxis(stream, &m_position.x);
}

int CLubeMenuItemPart::ScriptSetPositionY(IStack& stream)
{
    return ScriptSetAxis(stream, &m_position.y);
}

int CLubeMenuItemPart::ScriptGetPosition(IStack& stream)
{
    stream.PushScalar(m_position.x).PushScalar(m_position.y);
    return 2;
}

int CLubeMenuItemPart::ScriptMove(IStack& stream)
{
    const float dx = PopFloat(stream);
    const float dy = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // Each axis gets its own transition with the same time and kind, so they run side by side but
    // can be stopped or replaced separately.
    StartTransition(&m_position.x, args.duration, dx, args.kind);
    StartTransition(&m_position.y, args.duration, dy, args.kind);
    return 0;
}

int CLubeMenuItemPart::ScriptMoveX(IStack& stream)
{
    return ScriptMoveAxis(stream, &m_position.x);
}

int CLubeMenuItemPart::ScriptMoveY(IStack& stream)
{
    return ScriptMoveAxis(stream, &m_position.y);
}

// A time of 0 gives a never-ending velocity; another time a linear run of velocity / 1000 over
// that time, skipping components of 0.
void CLubeMenuItemPart::SetVelocityAxis(float* target, float perSecond, std::int32_t duration)
{
    // The old transition goes first so that the new velocity replaces it. With a time given and a
    // velocity of 0, this stop is all that happens.
    StopTransition(target);
    if (duration == 0) {
        // Script velocities are per second and are passed on per millisecond: 50 becomes 0.05.
        StartTransition(target, 0, perSecond / 1000.0f, kTransitionVelocity);
        return;
    }
    if (perSecond != 0.0f)
        StartTransition(target, duration, perSecond / 1000.0f, kTransitionLinear);
}

int CLubeMenuItemPart::ScriptSetVelocity(IStack& stream)
{
    const float vx = PopFloat(stream);
    const float vy = PopFloat(stream);
    const float seconds = PopFloat(stream);
    // The time is converted once and shared by both axes, so they take the same branch in
    // SetVelocityAxis.
    const std::int32_t duration = xk_Lube_ScriptMilliseconds(seconds);
    SetVelocityAxis(&m_position.x, vx, duration);
    SetVelocityAxis(&m_position.y, vy, duration);
    return 0;
}

int CLubeMenuItemPart::ScriptGetVelocity(IStack& stream)
{
    // An axis with no running transition reports 0. Movement started by ScriptMove is reported
    // too, since the lookup goes by the float and not by the kind of transition.
    stream.PushScalar(TransitionRate(&m_position.x)).PushScalar(TransitionRate(&m_position.y));
    return 2;
}

int CLubeMenuItemPart::ScriptIsMoving(IStack& stream)
{
    stream.PushBool(IsMoving());
    return 1;
}

int CLubeMenuItemPart::ScriptSetSize(IStack& stream)
{
    const float width = PopFloat(stream);
    const float height = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    SetSize(width, height, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptSetWidth(IStack& stream)
{
    // Width and height have separate transitions, so changing one leaves a running change of the
    // other alone.
    return ScriptSetAxis(stream, &m_size.x);
}

int CLubeMenuItemPart::ScriptSetHeight(IStack& stream)
{
    return ScriptSetAxis(stream, &m_size.y);
}

int CLubeMenuItemPart::ScriptGetSize(IStack& stream)
{
    stream.PushScalar(m_size.x).PushScalar(m_size.y);
    return 2;
}

int CLubeMenuItemPart::ScriptIsSizing(IStack& stream)
{
    stream.PushBool(IsSizing());
    return 1;
}

int CLubeMenuItemPart::ScriptSetScale(IStack& stream)
{
    const float x = PopFloat(stream);
    const float y = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    SetScale(x, y, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptSetScaleX(IStack& stream)
{
    return ScriptSetAxis(stream, &m_scale.x);
}

int CLubeMenuItemPart::ScriptSetScaleY(IStack& stream)
{
    return ScriptSetAxis(stream, &m_scale.y);
}

int CLubeMenuItemPart::ScriptGetScale(IStack& stream)
{
    stream.PushScalar(m_scale.x).PushScalar(m_scale.y);
    return 2;
}

int CLubeMenuItemPart::ScriptSetColour(IStack& stream)
{
    const float red = PopFloat(stream);
    const float green = PopFloat(stream);
    const float blue = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // SetColour leaves the alpha float alone and repacks the four channels together.
    SetColour(red, green, blue, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptSetRed(IStack& stream)
{
    const int results = ScriptSetAxis(stream, &m_colour[0]);
    // ScriptSetAxis changes only the float. Without a transition nothing else would refresh the
    // packed colour, so it is done here; with one, UpdateTree repacks as it advances.
    if (!IsTransitionRunning(&m_colour[0]))
        PackColour();
    return results;
}

int CLubeMenuItemPart::ScriptSetGreen(IStack& stream)
{
    const int results = ScriptSetAxis(stream, &m_colour[1]);
    // As for red, an immediate change must reach the packed colour here.
    if (!IsTransitionRunning(&m_colour[1]))
        PackColour();
    return results;
}

int CLubeMenuItemPart::ScriptSetBlue(IStack& stream)
{
    const int results = ScriptSetAxis(stream, &m_colour[2]);
    // The same rule holds for blue: repack now unless a transition is left running.
    if (!IsTransitionRunning(&m_colour[2]))
        PackColour();
    return results;
}

int CLubeMenuItemPart::ScriptSetAlpha(IStack& stream)
{
    const float alpha = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // No repacking is needed here, as SetAlpha does it when the value is set at once.
    SetAlpha(alpha, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptGetColour(IStack& stream)
{
    // These bytes are clamped and cut to whole numbers, so a red set to 300 reads back as 255 and
    // 127.9 as 127. The shift binds tighter than the mask, so each byte is moved down before it is
    // isolated.
    stream.PushU32(m_packedColour >> 16 & 0xFF).PushU32(m_packedColour >> 8 & 0xFF).PushU32(m_packedColour & 0xFF);
    return 3;
}

int CLubeMenuItemPart::ScriptGetRed(IStack& stream)
{
    stream.PushU32(m_packedColour >> 16 & 0xFF);
    return 1;
}

int CLubeMenuItemPart::ScriptGetGreen(IStack& stream)
{
    stream.PushU32(m_packedColour >> 8 & 0xFF);
    return 1;
}

int CLubeMenuItemPart::ScriptGetBlue(IStack& stream)
{
    stream.PushU32(m_packedColour & 0xFF);
    return 1;
}

int CLubeMenuItemPart::ScriptGetAlpha(IStack& stream)
{
    // The byte lies within 0 to 255, so the cast to a signed number keeps its value.
    stream.PushS32(static_cast<std::int32_t>(AlphaByte()));
    return 1;
}

int CLubeMenuItemPart::ScriptIsColourChanging(IStack& stream)
{
    // One moving channel is enough for true. Alpha is left out and has its own query.
    stream.PushBool(IsTransitionRunning(&m_colour[0]) || IsTransitionRunning(&m_colour[1]) ||
                    IsTransitionRunning(&m_colour[2]));
    return 1;
}

int CLubeMenuItemPart::ScriptIsAlphaChanging(IStack& stream)
{
    stream.PushBool(IsTransitionRunning(&m_colour[3]));
    return 1;
}

int CLubeMenuItemPart::ScriptSetRotation(IStack& stream)
{
    const float degrees = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // Direction 0 lets SetRotation choose the shorter way, so the angle read back later may differ
    // from the one given by a full turn.
    SetRotation(degrees, 0, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptRotate(IStack& stream)
{
    const float delta = PopFloat(stream);
    const SetterArgs args = ReadArgs(stream);
    // Passing the sign of the delta as the direction makes SetRotation settle on exactly the sum.
    // From 30, a delta of -90 goes down to -60 and not up to 300, and a delta of 450 makes more
    // than one full turn to 480. The sum starts from the present angle, even if a rotation is
    // still running.
    SetRotation(m_rotation + delta, delta < 0.0f ? -1 : 1, args.kind, args.duration);
    return 0;
}

int CLubeMenuItemPart::ScriptGetRotation(IStack& stream)
{
    // The angle is not brought back into 0 to 360; after turning from 350 to 10 the short way it
    // reads 370.
    stream.PushScalar(m_rotation);
    return 1;
}

int CLubeMenuItemPart::ScriptIsRotating(IStack& stream)
{
    stream.PushBool(IsTransitionRunning(&m_rotation));
    return 1;
}

int CLubeMenuItemPart::ScriptSetRotVelocity(IStack& stream)
{
    const float perSecond = PopFloat(stream);
    float seconds = 0.0f;
    // The time is optional. Without it seconds stays 0, which SetVelocityAxis takes as turning
    // without end.
    if (stream.Size() != 0)
        stream.PopScalar(seconds);
    SetVelocityAxis(&m_rotation, perSecond, xk_Lube_ScriptMilliseconds(seconds));
    return 0;
}

int CLubeMenuItemPart::ScriptGetRotVelocity(IStack& stream)
{
    stream.PushScalar(TransitionRate(&m_rotation));
    return 1;
}

int CLubeMenuItemPart::ScriptSetVisible(IStack& stream)
{
    // The flag starts as false, so a pop that writes nothing hides the part.
    bool visible = false;
    stream.PopBool(visible);
    m_visible = visible ? 1 : 0;
    return 0;
}

int CLubeMenuItemPart::ScriptIsVisible(IStack& stream)
{
    // This is the part's own flag only. It can be true while a hidden ancestor keeps the part from
    // being drawn.
    stream.PushBool(m_visible != 0);
    return 1;
}

int CLubeMenuItemPart::ScriptShow(IStack&)
{
    // Children need no change: their own flags were kept while this part was hidden and count
    // again once RenderTree passes it.
    m_visible = 1;
    return 0;
}

int CLubeMenuItemPart::ScriptHide(IStack&)
{
    // Hiding stops drawing for the part and its subtree, but UpdateTree still runs their
    // transitions.
    m_visible = 0;
    return 0;
}

int CLubeMenuItemPart::ScriptSetDebug(IStack& stream)
{
    bool debug = false;
    stream.PopBool(debug);
    // Only this part is marked; SetChildrenDebug is the call that reaches the direct children.
    m_debug = debug ? 1 : 0;
    return 0;
}

}  // namespace XK
