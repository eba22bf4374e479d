// The script face of the tile part: the methods of "XK_LubeMIPTile".
#include "engine/menu/parts/tile_part.h"

#include "engine/menu/parts/part_script_args.h"
#include "engine/menu/parts/tile_grid.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPTile;

const char* const Part::kLuaTypeName = "XK_LubeMIPTile";

const LuaMethodRow<Part> Part::kLuaMethods[] = {
    {"get_part_id", &Part::ScriptGetPartId},
    {"set_part_id", &Part::ScriptSetPartId},
    {"set_origin", &Part::ScriptSetOrigin},
    {"set_origin_x", &Part::ScriptSetOriginX},
    {"set_origin_y", &Part::ScriptSetOriginY},
    {"get_origin", &Part::ScriptGetOrigin},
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
    {"set_size", &Part::ScriptSetSize},
    {"set_width", &Part::ScriptSetWidth},
    {"set_height", &Part::ScriptSetHeight},
    {"get_size", &Part::ScriptGetSize},
    {"is_sizing", &Part::ScriptIsSizing},
    {"set_colour", &Part::ScriptSetColour},
    {"set_red", &Part::ScriptSetRed},
    {"set_green", &Part::ScriptSetGreen},
    {"set_blue", &Part::ScriptSetBlue},
    {"set_alpha", &Part::ScriptSetAlpha},
    {"get_colour", &Part::ScriptGetColour},
    {"get_alpha", &Part::ScriptGetAlpha},
    {"is_alpha_changing", &Part::ScriptIsAlphaChanging},
    {"is_colour_changing", &Part::ScriptIsColourChanging},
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
    {"set_image", &Part::ScriptSetImage},
    {"set_tile_uv", &Part::ScriptSetTileUv},
    {"set_tile_alignment", &Part::ScriptSetTileAlignment},
    {"set_flip_x", &Part::ScriptSetFlipX},
    {"set_flip_y", &Part::ScriptSetFlipY},
    {"set_blend_mode", &Part::ScriptSetBlendMode},
    {"get_blend_mode", &Part::ScriptGetBlendMode},
    {nullptr, nullptr},
};

int Part::ScriptSetImage(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    SetImage(name);
    return 0;
}

int Part::ScriptSetTileUv(IStack& stream)
{
    xk_LubePart_PopFloats(stream, m_tileUv, 4);
    return 0;
}

int Part::ScriptSetTileAlignment(IStack& stream)
{
    stream.PopS32(m_tileAlignment);
    return 0;
}

int Part::ScriptSetFlipX(IStack& stream)
{
    xk_LubePart_PopFlag(stream, m_flags, kTileFlipX);
    return 0;
}

int Part::ScriptSetFlipY(IStack& stream)
{
    xk_LubePart_PopFlag(stream, m_flags, kTileFlipY);
    return 0;
}

int Part::ScriptSetBlendMode(IStack& stream)
{
    xk_LubePart_PopBlendMode(stream, m_blendMode);
    return 0;
}

int Part::ScriptGetBlendMode(IStack& stream)
{
    stream.PushS32(m_blendMode);
    return 1;
}

}  // namespace XK
