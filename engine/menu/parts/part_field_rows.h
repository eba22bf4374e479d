// Script rows that several part kinds share, each acting on the kind's field of the same name
// through the part base's ScriptOnField: the blend mode (m_blendMode) and the skews (m_skewX,
// m_skewY).
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

#include <array>
#include <cstdint>

namespace XK {

// The actions of the rows: each takes the part, the field and the stream and answers how many
// values it pushed.
int xk_LubePart_ScriptSetBlendMode(CLubeMenuItemPart& part, std::int32_t& mode, IStack& stream);
int xk_LubePart_ScriptGetBlendMode(CLubeMenuItemPart& part, std::int32_t& mode, IStack& stream);
int xk_LubePart_ScriptSetTransitioned(CLubeMenuItemPart& part, float& value, IStack& stream);

// "set_blend_mode", "get_blend_mode".
template <class Kind>
constexpr std::array<LuaMethodRow<Kind>, 2> xk_Lube_BlendModeRows()
{
    return {{
        {"set_blend_mode",
         &Kind::template ScriptOnField<Kind, &Kind::m_blendMode, &xk_LubePart_ScriptSetBlendMode>},
        {"get_blend_mode",
         &Kind::template ScriptOnField<Kind, &Kind::m_blendMode, &xk_LubePart_ScriptGetBlendMode>},
    }};
}

// "set_skew_x", "set_skew_y", each transitionable.
template <class Kind>
constexpr std::array<LuaMethodRow<Kind>, 2> xk_Lube_SkewRows()
{
    return {{
        {"set_skew_x",
         &Kind::template ScriptOnField<Kind, &Kind::m_skewX, &xk_LubePart_ScriptSetTransitioned>},
        {"set_skew_y",
         &Kind::template ScriptOnField<Kind, &Kind::m_skewY, &xk_LubePart_ScriptSetTransitioned>},
    }};
}

}  // namespace XK
