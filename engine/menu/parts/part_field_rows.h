// Script methods that act on one field of a part kind through the part base's ScriptOnField, for
// setters whose logic many kinds share: a transitionable float, a bit of a flag byte, and the
// rows of fields several kinds have under the same name (the blend mode m_blendMode and the
// skews m_skewX and m_skewY).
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
int xk_LubePart_ScriptSetFlag(std::uint8_t& flags, std::uint8_t bit, IStack& stream);

template <std::uint8_t Bit>
int xk_LubePart_ScriptSetBit(CLubeMenuItemPart&, std::uint8_t& flags, IStack& stream)
{
    return xk_LubePart_ScriptSetFlag(flags, Bit, stream);
}

// The setter of a float field, at once or through a transition.
template <class Kind, float Kind::*Field>
inline constexpr int (Kind::*xk_Lube_TransitionedSetter)(IStack&) =
    &Kind::template ScriptOnField<Kind, Field, &xk_LubePart_ScriptSetTransitioned>;

// The setter of one bit of a flag byte from a bool.
template <class Kind, std::uint8_t Kind::*Field, std::uint8_t Bit>
inline constexpr int (Kind::*xk_Lube_FlagSetter)(IStack&) =
    &Kind::template ScriptOnField<Kind, Field, &xk_LubePart_ScriptSetBit<Bit>>;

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
        {"set_skew_x", xk_Lube_TransitionedSetter<Kind, &Kind::m_skewX>},
        {"set_skew_y", xk_Lube_TransitionedSetter<Kind, &Kind::m_skewY>},
    }};
}

}  // namespace XK
