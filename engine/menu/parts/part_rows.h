// A part kind's script method table: the rows of the part base's catalogue that the kind offers,
// in the catalogue's order, then the kind's own rows, then the closing row.
//
// A kind names what it offers by groups of catalogue rows (LubePartRowGroup) and builds its table
// once, at compile time:
//     constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(ownRows...);
//     const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();
// Scripts and the opcode index find a row by its name, and no name stands twice in a kind's table,
// so where a row stands in it changes nothing a caller sees.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace XK {

// Groups of catalogue rows, one bit each.
enum LubePartRowGroup : std::uint32_t {
    kPartRowsId = 1u << 0,                 // get_part_id, set_part_id
    kPartRowsOrigin = 1u << 1,             // set_origin, set_origin_x, set_origin_y, get_origin
    kPartRowsNormalisedOrigin = 1u << 2,   // set_normalised_origin
    kPartRowsPosition = 1u << 3,           // set_position, set_position_x, set_position_y, get_position
    kPartRowsMove = 1u << 4,               // move, move_x, move_y
    kPartRowsVelocity = 1u << 5,           // set_velocity, get_velocity, is_moving
    kPartRowsSize = 1u << 6,               // set_size
    kPartRowsSizeAxes = 1u << 7,           // set_width, set_height
    kPartRowsSizeState = 1u << 8,          // get_size, is_sizing
    kPartRowsScale = 1u << 9,              // set_scale, set_scale_x, set_scale_y, get_scale
    kPartRowsColour = 1u << 10,            // set_colour
    kPartRowsChannels = 1u << 11,          // set_red, set_green, set_blue, get_colour
    kPartRowsChannelGetters = 1u << 12,    // get_red, get_green, get_blue
    kPartRowsColourChanging = 1u << 13,    // is_colour_changing
    kPartRowsAlpha = 1u << 14,             // set_alpha
    kPartRowsAlphaState = 1u << 15,        // get_alpha, is_alpha_changing
    kPartRowsRotation = 1u << 16,          // set_rotation
    kPartRowsRotate = 1u << 17,            // rotate, is_rotating, get_rotation
    kPartRowsRotVelocity = 1u << 18,       // set_rot_velocity, get_rot_velocity
    kPartRowsVisibility = 1u << 19,        // set_visible, is_visible, hide, show
    kPartRowsDebug = 1u << 20,             // set_debug
    kPartRowsAll = (1u << 21) - 1,
};

struct LubePartCatalogueRow {
    const char* name;
    std::uint32_t group;
    int (CLubeMenuItemPart::*method)(IStack& stream);
};

inline constexpr LubePartCatalogueRow kLubePartCatalogue[] = {
    {"get_part_id", kPartRowsId, &CLubeMenuItemPart::ScriptGetPartId},
    {"set_part_id", kPartRowsId, &CLubeMenuItemPart::ScriptSetPartId},
    {"set_origin", kPartRowsOrigin, &CLubeMenuItemPart::ScriptSetOrigin},
    {"set_origin_x", kPartRowsOrigin, &CLubeMenuItemPart::ScriptSetOriginX},
    {"set_origin_y", kPartRowsOrigin, &CLubeMenuItemPart::ScriptSetOriginY},
    {"set_normalised_origin", kPartRowsNormalisedOrigin, &CLubeMenuItemPart::ScriptSetNormalisedOrigin},
    {"get_origin", kPartRowsOrigin, &CLubeMenuItemPart::ScriptGetOrigin},
    {"set_position", kPartRowsPosition, &CLubeMenuItemPart::ScriptSetPosition},
    {"set_position_x", kPartRowsPosition, &CLubeMenuItemPart::ScriptSetPositionX},
    {"set_position_y", kPartRowsPosition, &CLubeMenuItemPart::ScriptSetPositionY},
    {"move", kPartRowsMove, &CLubeMenuItemPart::ScriptMove},
    {"move_x", kPartRowsMove, &CLubeMenuItemPart::ScriptMoveX},
    {"move_y", kPartRowsMove, &CLubeMenuItemPart::ScriptMoveY},
    {"get_position", kPartRowsPosition, &CLubeMenuItemPart::ScriptGetPosition},
    {"set_velocity", kPartRowsVelocity, &CLubeMenuItemPart::ScriptSetVelocity},
    {"get_velocity", kPartRowsVelocity, &CLubeMenuItemPart::ScriptGetVelocity},
    {"is_moving", kPartRowsVelocity, &CLubeMenuItemPart::ScriptIsMoving},
    {"set_size", kPartRowsSize, &CLubeMenuItemPart::ScriptSetSize},
    {"set_width", kPartRowsSizeAxes, &CLubeMenuItemPart::ScriptSetWidth},
    {"set_height", kPartRowsSizeAxes, &CLubeMenuItemPart::ScriptSetHeight},
    {"set_scale", kPartRowsScale, &CLubeMenuItemPart::ScriptSetScale},
    {"set_scale_x", kPartRowsScale, &CLubeMenuItemPart::ScriptSetScaleX},
    {"set_scale_y", kPartRowsScale, &CLubeMenuItemPart::ScriptSetScaleY},
    {"get_scale", kPartRowsScale, &CLubeMenuItemPart::ScriptGetScale},
    {"get_size", kPartRowsSizeState, &CLubeMenuItemPart::ScriptGetSize},
    {"is_sizing", kPartRowsSizeState, &CLubeMenuItemPart::ScriptIsSizing},
    {"set_colour", kPartRowsColour, &CLubeMenuItemPart::ScriptSetColour},
    {"set_red", kPartRowsChannels, &CLubeMenuItemPart::ScriptSetRed},
    {"set_green", kPartRowsChannels, &CLubeMenuItemPart::ScriptSetGreen},
    {"set_blue", kPartRowsChannels, &CLubeMenuItemPart::ScriptSetBlue},
    {"get_colour", kPartRowsChannels, &CLubeMenuItemPart::ScriptGetColour},
    {"get_red", kPartRowsChannelGetters, &CLubeMenuItemPart::ScriptGetRed},
    {"get_green", kPartRowsChannelGetters, &CLubeMenuItemPart::ScriptGetGreen},
    {"get_blue", kPartRowsChannelGetters, &CLubeMenuItemPart::ScriptGetBlue},
    {"is_colour_changing", kPartRowsColourChanging, &CLubeMenuItemPart::ScriptIsColourChanging},
    {"set_alpha", kPartRowsAlpha, &CLubeMenuItemPart::ScriptSetAlpha},
    {"get_alpha", kPartRowsAlphaState, &CLubeMenuItemPart::ScriptGetAlpha},
    {"is_alpha_changing", kPartRowsAlphaState, &CLubeMenuItemPart::ScriptIsAlphaChanging},
    {"set_rotation", kPartRowsRotation, &CLubeMenuItemPart::ScriptSetRotation},
    {"rotate", kPartRowsRotate, &CLubeMenuItemPart::ScriptRotate},
    {"is_rotating", kPartRowsRotate, &CLubeMenuItemPart::ScriptIsRotating},
    {"get_rotation", kPartRowsRotate, &CLubeMenuItemPart::ScriptGetRotation},
    {"set_rot_velocity", kPartRowsRotVelocity, &CLubeMenuItemPart::ScriptSetRotVelocity},
    {"get_rot_velocity", kPartRowsRotVelocity, &CLubeMenuItemPart::ScriptGetRotVelocity},
    {"set_visible", kPartRowsVisibility, &CLubeMenuItemPart::ScriptSetVisible},
    {"is_visible", kPartRowsVisibility, &CLubeMenuItemPart::ScriptIsVisible},
    {"hide", kPartRowsVisibility, &CLubeMenuItemPart::ScriptHide},
    {"show", kPartRowsVisibility, &CLubeMenuItemPart::ScriptShow},
    {"set_debug", kPartRowsDebug, &CLubeMenuItemPart::ScriptSetDebug},
};

// How many catalogue rows the groups hold.
constexpr std::size_t xk_Lube_PartRowCount(std::uint32_t groups)
{
    std::size_t count = 0;
    for (const LubePartCatalogueRow& row : kLubePartCatalogue)
        count += (row.group & groups) != 0 ? 1 : 0;
    return count;
}

// The kind's table: the catalogue rows of the groups, then each list of own rows in turn, then
// the closing row.
template <class Kind, std::uint32_t Groups, std::size_t... OwnCounts>
constexpr auto xk_Lube_PartRows(const std::array<LuaMethodRow<Kind>, OwnCounts>&... own)
{
    std::array<LuaMethodRow<Kind>, xk_Lube_PartRowCount(Groups) + (OwnCounts + ... + 0) + 1> rows{};
    std::size_t next = 0;
    for (const LubePartCatalogueRow& row : kLubePartCatalogue) {
        if ((row.group & Groups) != 0)
            rows[next++] = {row.name, row.method};
    }
    ((void)[&] {
        for (const LuaMethodRow<Kind>& row : own) {
            // An own list longer than its rows would end the table early.
            if (!row.name)
                throw "an own row of a part kind's method table is empty";
            rows[next++] = row;
        }
    }(), ...);
    rows[next] = {nullptr, nullptr};
    // Scripts take the last row of a name and the opcode index the first: a kind's names must
    // differ, which a table built at compile time checks here.
    for (std::size_t i = 0; i < next; ++i) {
        for (std::size_t j = i + 1; j < next; ++j) {
            if (std::string_view(rows[i].name) == rows[j].name)
                throw "a name stands twice in a part kind's method table";
        }
    }
    return rows;
}

}  // namespace XK
