// The script method table of the bar, poly line and poly shape kinds: the part catalogue rows the
// three share, in their order, followed by the kind's own rows and the closing row.
#pragma once

#include "engine/script/lua_class.h"

#include <array>
#include <cstddef>

namespace XK {

// Joins the shared script methods with a kind's own rows in one array built at compile time. The
// shared rows are copied first, the own rows follow in the order given, and a null row closes the
// table so that a reader can stop without a count. Kind must offer each method named here, itself
// or through a base, or the template does not compile. The array is returned by value, so whoever
// keeps a pointer into it must store it where it outlives that use.
template <class Kind, std::size_t OwnCount>
constexpr auto xk_Lube_ShapePartRows(const std::array<LuaMethodRow<Kind>, OwnCount>& own)
{
    constexpr LuaMethodRow<Kind> kCommon[] = {
        {"get_part_id", &Kind::ScriptGetPartId},
        {"set_part_id", &Kind::ScriptSetPartId},
        {"set_origin", &Kind::ScriptSetOrigin},
        {"set_origin_x", &Kind::ScriptSetOriginX},
        {"set_origin_y", &Kind::ScriptSetOriginY},
        {"get_origin", &Kind::ScriptGetOrigin},
        {"set_position", &Kind::ScriptSetPosition},
        {"set_position_x", &Kind::ScriptSetPositionX},
        {"set_position_y", &Kind::ScriptSetPositionY},
        {"move", &Kind::ScriptMove},
        {"move_x", &Kind::ScriptMoveX},
        {"move_y", &Kind::ScriptMoveY},
        {"get_position", &Kind::ScriptGetPosition},
        {"set_velocity", &Kind::ScriptSetVelocity},
        {"get_velocity", &Kind::ScriptGetVelocity},
        {"is_moving", &Kind::ScriptIsMoving},
        {"set_size", &Kind::ScriptSetSize},
        {"set_width", &Kind::ScriptSetWidth},
        {"set_height", &Kind::ScriptSetHeight},
        {"set_scale", &Kind::ScriptSetScale},
        {"set_scale_x", &Kind::ScriptSetScaleX},
        {"set_scale_y", &Kind::ScriptSetScaleY},
        {"get_scale", &Kind::ScriptGetScale},
        {"get_size", &Kind::ScriptGetSize},
        {"is_sizing", &Kind::ScriptIsSizing},
        {"set_colour", &Kind::ScriptSetColour},
        {"set_red", &Kind::ScriptSetRed},
        {"set_green", &Kind::ScriptSetGreen},
        {"set_blue", &Kind::ScriptSetBlue},
        {"get_colour", &Kind::ScriptGetColour},
        {"get_red", &Kind::ScriptGetRed},
        {"get_green", &Kind::ScriptGetGreen},
        {"get_blue", &Kind::ScriptGetBlue},
        {"is_colour_changing", &Kind::ScriptIsColourChanging},
        {"set_alpha", &Kind::ScriptSetAlpha},
        {"get_alpha", &Kind::ScriptGetAlpha},
        {"is_alpha_changing", &Kind::ScriptIsAlphaChanging},
        {"set_rotation", &Kind::ScriptSetRotation},
        {"rotate", &Kind::ScriptRotate},
        {"is_rotating", &Kind::ScriptIsRotating},
        {"get_rotation", &Kind::ScriptGetRotation},
        {"set_rot_velocity", &Kind::ScriptSetRotVelocity},
        {"get_rot_velocity", &Kind::ScriptGetRotVelocity},
        {"set_visible", &Kind::ScriptSetVisible},
        {"is_visible", &Kind::ScriptIsVisible},
        {"hide", &Kind::ScriptHide},
        {"show", &Kind::ScriptShow},
        {"set_debug", &Kind::ScriptSetDebug},
    };
    // Counted from the list itself, 48 rows as it stands, so a new shared row needs no other
    // change.
    constexpr std::size_t kCommonCount = sizeof kCommon / sizeof kCommon[0];
    // With two own rows the size is 48 + 2 + 1 = 51. The empty braces give each row a value before
    // the loops run, which constant evaluation required before C++20.
    std::array<LuaMethodRow<Kind>, kCommonCount + OwnCount + 1> rows{};
    for (std::size_t i = 0; i < kCommonCount; ++i)
        rows[i] = kCommon[i];
    // Own rows start right behind the shared ones, at index 48; with none given the loop does not
    // run.
    for (std::size_t i = 0; i < OwnCount; ++i)
        rows[kCommonCount + i] = own[i];
    // The last index, 50 with two own rows; it has to stay last because it marks the end.
    rows[kCommonCount + OwnCount] = {nullptr, nullptr};
    return rows;
}

}  // namespace XK
