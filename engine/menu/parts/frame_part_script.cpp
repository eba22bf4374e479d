// The script face of the frame part: the methods of "XK_LubeMIPFrame".
#include "engine/menu/parts/frame_part.h"

#include "engine/menu/parts/part_image.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPFrame;

const char* const Part::kLuaTypeName = "XK_LubeMIPFrame";

const LuaMethodRow<Part> Part::kLuaMethods[] = {
    {"get_part_id", &Part::ScriptGetPartId},
    {"set_part_id", &Part::ScriptSetPartId},
    {"set_origin", &Part::ScriptSetOrigin},
    {"set_origin_x", &Part::ScriptSetOriginX},
    {"set_origin_y", &Part::ScriptSetOriginY},
    {"get_origin", &Part::ScriptGetOrigin},
    {"set_normalised_origin", &Part::ScriptSetNormalisedOrigin},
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
    {"get_colour", &Part::ScriptGetColour},
    {"get_red", &Part::ScriptGetRed},
    {"get_green", &Part::ScriptGetGreen},
    {"get_blue", &Part::ScriptGetBlue},
    {"is_colour_changing", &Part::ScriptIsColourChanging},
    {"set_alpha", &Part::ScriptSetAlpha},
    {"get_alpha", &Part::ScriptGetAlpha},
    {"is_alpha_changing", &Part::ScriptIsAlphaChanging},
    {"set_rotation", &Part::ScriptSetRotation},
    {"rotate", &Part::ScriptRotate},
    {"is_rotating", &Part::ScriptIsRotating},
    {"get_rotation", &Part::ScriptGetRotation},
    {"set_visible", &Part::ScriptSetVisible},
    {"is_visible", &Part::ScriptIsVisible},
    {"hide", &Part::ScriptHide},
    {"show", &Part::ScriptShow},
    {"set_scale", &Part::ScriptSetScale},
    {"set_scale_x", &Part::ScriptSetScaleX},
    {"set_scale_y", &Part::ScriptSetScaleY},
    {"get_scale", &Part::ScriptGetScale},
    {"set_debug", &Part::ScriptSetDebug},
    {"set_border", &Part::ScriptSetBorder},
    {"set_fill", &Part::ScriptSetFill},
    {"set_tile_size", &Part::ScriptSetTileSize},
    {"get_tile_size", &Part::ScriptGetTileSize},
    {"set_tile_size_x", &Part::ScriptSetTileSizeX},
    {"set_tile_size_y", &Part::ScriptSetTileSizeY},
    {"set_blend_mode", &Part::ScriptSetBlendMode},
    {"get_blend_mode", &Part::ScriptGetBlendMode},
    {"set_uv", &Part::ScriptSetUv},
    {nullptr, nullptr},
};

int Part::SetFrameImage(IStack& stream, xkImage*& image)
{
    if (stream.Size() > 0 && stream.IsNil(1)) {
        stream.DropBottom(1);
        return 0;
    }
    const char* name = nullptr;
    stream.PopCString(name);
    xk_LubePart_ReleaseImage(image);
    image = xk_LubePart_LoadImage(name, true);
    PopTileSize(stream);
    return 0;
}

void Part::PopTileSize(IStack& stream)
{
    const int count = stream.Size();
    if (count != 1 && count != 2)
        return;
    float x = 0.0f;
    stream.PopScalar(x);
    float y = x;
    if (count == 2)
        stream.PopScalar(y);
    SetTileSize(x, y);
}

int Part::ScriptSetBorder(IStack& stream) { return SetFrameImage(stream, m_border); }

int Part::ScriptSetFill(IStack& stream) { return SetFrameImage(stream, m_fill); }

int Part::ScriptSetTileSize(IStack& stream)
{
    PopTileSize(stream);
    return 0;
}

int Part::ScriptGetTileSize(IStack& stream)
{
    stream.PushScalar(m_tileSizeX).PushScalar(m_tileSizeY);
    return 2;
}

int Part::ScriptSetTileSizeX(IStack& stream)
{
    stream.PopScalar(m_tileSizeX);
    return 0;
}

int Part::ScriptSetTileSizeY(IStack& stream)
{
    stream.PopScalar(m_tileSizeY);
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

int Part::ScriptSetUv(IStack& stream)
{
    xk_LubePart_PopFloats(stream, m_uv, 4);
    return 0;
}

}  // namespace XK
