// The script face of the custom container: the methods of "XK_LubeMIPCustomContainer".
#include "engine/menu/parts/custom_container.h"

#include "engine/menu/menu_item.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPCustomContainer;

const char* const Part::kLuaTypeName = "XK_LubeMIPCustomContainer";

const LuaMethodRow<Part> Part::kLuaMethods[] = {
    {"get_part_id", &Part::ScriptGetPartId},
    {"set_part_id", &Part::ScriptSetPartId},
    {"set_origin", &Part::ScriptSetOrigin},
    {"set_origin_x", &Part::ScriptSetOriginX},
    {"set_origin_y", &Part::ScriptSetOriginY},
    {"set_normalised_origin", &Part::ScriptSetNormalisedOrigin},
    {"get_origin", &Part::ScriptGetOrigin},
    {"set_position", &Part::ScriptSetPosition},
    {"set_position_x", &Part::ScriptSetPositionX},
    {"set_position_y", &Part::ScriptSetPositionY},
    {"set_centred", &Part::ScriptSetCentred},
    {"move", &Part::ScriptMove},
    {"move_x", &Part::ScriptMoveX},
    {"move_y", &Part::ScriptMoveY},
    {"get_position", &Part::ScriptGetPosition},
    {"set_velocity", &Part::ScriptSetVelocity},
    {"get_velocity", &Part::ScriptGetVelocity},
    {"is_moving", &Part::ScriptIsMoving},
    {"set_size", &Part::ScriptSetSize},
    {"set_width", &Part::ScriptSetWidth},
    {"set_height", &Part::ScriptSetHeight},
    {"set_scale", &Part::ScriptSetScale},
    {"set_scale_x", &Part::ScriptSetScaleX},
    {"set_scale_y", &Part::ScriptSetScaleY},
    {"get_scale", &Part::ScriptGetScale},
    {"get_size", &Part::ScriptGetSize},
    {"is_sizing", &Part::ScriptIsSizing},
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
    {"set_content", &Part::ScriptSetContent},
    {"get_content", &Part::ScriptGetContent},
    {nullptr, nullptr},
};

// The size setter, then the part pivots about its centre while still covering (0, 0) to the size
// in its parent: a timed size change centres on the size it starts from.
int Part::ScriptSetCentred(IStack& stream)
{
    ScriptSetSize(stream);
    const float halfWidth = m_size.x * 0.5f, halfHeight = m_size.y * 0.5f;
    SetOrigin(halfWidth, halfHeight);
    PlaceAt(halfWidth, halfHeight);
    return 0;
}

int Part::ScriptSetContent(IStack& stream)
{
    SetContent(dynamic_cast<ILubeContent*>(xk_Lube_PopObject(stream)));
    return 0;
}

int Part::ScriptGetContent(IStack& stream)
{
    if (m_content)
        m_content->PushToScript(stream);
    else
        stream.PushNil();
    return 1;
}

}  // namespace XK
