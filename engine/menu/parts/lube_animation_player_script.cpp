// The script face of the menu animation player: the methods of "XK_LubeMIPLubeAnimationPlayer".
#include "engine/menu/parts/lube_animation_player.h"

#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPLubeAnimationPlayer;

const char* const Part::kLuaTypeName = "XK_LubeMIPLubeAnimationPlayer";

const LuaMethodRow<Part> Part::kLuaMethods[] = {
    {"get_part_id", &Part::ScriptGetPartId},
    {"set_part_id", &Part::ScriptSetPartId},
    {"set_position", &Part::ScriptSetPosition},
    {"set_position_x", &Part::ScriptSetPositionX},
    {"set_position_y", &Part::ScriptSetPositionY},
    {"move", &Part::ScriptMove},
    {"move_x", &Part::ScriptMoveX},
    {"move_y", &Part::ScriptMoveY},
    {"get_position", &Part::ScriptGetPosition},
    {"set_velocity", &Part::ScriptSetVelocity},
    {"get_velocity", &Part::ScriptGetVelocity},
    {"is_moving", &Part::ScriptIsMoving},
    {"set_scale", &Part::ScriptSetScale},
    {"set_scale_x", &Part::ScriptSetScaleX},
    {"set_scale_y", &Part::ScriptSetScaleY},
    {"get_scale", &Part::ScriptGetScale},
    {"get_size", &Part::ScriptGetSize},
    {"is_sizing", &Part::ScriptIsSizing},
    {"set_alpha", &Part::ScriptSetAlpha},
    {"get_alpha", &Part::ScriptGetAlpha},
    {"is_alpha_changing", &Part::ScriptIsAlphaChanging},
    {"set_rotation", &Part::ScriptSetRotation},
    {"rotate", &Part::ScriptRotate},
    {"is_rotating", &Part::ScriptIsRotating},
    {"get_rotation", &Part::ScriptGetRotation},
    {"set_rot_velocity", &Part::ScriptSetRotVelocity},
    {"get_rot_velocity", &Part::ScriptGetRotVelocity},
    {"set_visible", &Part::ScriptSetVisible},
    {"is_visible", &Part::ScriptIsVisible},
    {"hide", &Part::ScriptHide},
    {"show", &Part::ScriptShow},
    {"set_debug", &Part::ScriptSetDebug},
    {"load", &Part::ScriptLoad},
    {"play", &Part::ScriptPlay},
    {"stop", &Part::ScriptStop},
    {"get_status", &Part::ScriptGetStatus},
    {"set_projectile_parms", &Part::ScriptSetProjectileParms},
    {"get_screen_position", &Part::ScriptGetScreenPosition},
    {nullptr, nullptr},
};

int Part::ScriptLoad(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    Load(name);
    return 0;
}

int Part::ScriptPlay(IStack& stream)
{
    std::int32_t layer = 0, fallback = 0, count = 0;
    stream.PopS32(layer).PopS32(fallback).PopS32(count);
    Play(layer, fallback, std::uint32_t(count));
    return 0;
}

int Part::ScriptStop(IStack&)
{
    Stop();
    return 0;
}

int Part::ScriptGetStatus(IStack& stream)
{
    stream.PushBool(IsPlaying());
    return 1;
}

int Part::ScriptSetProjectileParms(IStack& stream)
{
    stream.PopScalar(m_flightX).PopScalar(m_flightY).PopScalar(m_flightTime);
    if (stream.Size() == 0) {
        m_lob = 0;
    } else if (stream.IsNil(1)) {
        stream.DropBottom(1);
    } else {
        bool lob = false;
        stream.PopBool(lob);
        m_lob = lob ? 1 : 0;
    }
    m_flightSet = 1;
    return 0;
}

}  // namespace XK
