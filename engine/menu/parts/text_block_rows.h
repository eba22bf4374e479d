// The script rows of a part that shows a text block (the text part and the line edit), in their
// order: each calls the block's method through the kind's OnText.
#pragma once

#include "engine/menu/parts/text_block.h"
#include "engine/script/lua_class.h"

#include <array>

namespace XK {

// Kind must offer a member template OnText that takes a block method as its template argument and
// forwards to its own LubeTextBlock. As the method is fixed at compile time, each row is an
// ordinary member pointer of Kind and needs no reference to a block. The return type states the
// row count: a surplus row fails to compile, but a missing one would leave an empty entry at the
// end, so change the number together with the list.
template <class Kind>
constexpr std::array<LuaMethodRow<Kind>, 26> xk_Lube_TextBlockRows()
{
    using Text = LubeTextBlock;
    // The outer braces are the std::array, the inner ones the array it holds. Two names, get_text
    // and get_text_displayed, share one method. ScriptSetKbText has no row here, so a kind that
    // wants it adds the row itself, as the text part does.
    return {{
        {"set_width_as_string_width", &Kind::template OnText<&Text::ScriptSetWidthAsStringWidth>},
        {"set_alpha_fading", &Kind::template OnText<&Text::ScriptSetAlphaFading>},
        {"set_text", &Kind::template OnText<&Text::ScriptSetText>},
        {"get_text", &Kind::template OnText<&Text::ScriptGetText>},
        {"get_text_displayed", &Kind::template OnText<&Text::ScriptGetText>},
        {"clear_text", &Kind::template OnText<&Text::ScriptClearText>},
        {"set_font", &Kind::template OnText<&Text::ScriptSetFont>},
        {"set_secondary_font", &Kind::template OnText<&Text::ScriptSetSecondaryFont>},
        {"is_text_changing", &Kind::template OnText<&Text::ScriptIsTextChanging>},
        {"set_text_alignment", &Kind::template OnText<&Text::ScriptSetTextAlignment>},
        {"set_scale_to_fit_x", &Kind::template OnText<&Text::ScriptSetScaleToFitX>},
        {"get_scale_to_fit_x", &Kind::template OnText<&Text::ScriptGetScaleToFitX>},
        {"set_scale_to_fit_xy", &Kind::template OnText<&Text::ScriptSetScaleToFitXY>},
        {"get_scale_to_fit_xy", &Kind::template OnText<&Text::ScriptGetScaleToFitXY>},
        {"set_blend_mode", &Kind::template OnText<&Text::ScriptSetBlendMode>},
        {"get_blend_mode", &Kind::template OnText<&Text::ScriptGetBlendMode>},
        {"set_scroll_text", &Kind::template OnText<&Text::ScriptSetScrollText>},
        {"set_num_lines_shown", &Kind::template OnText<&Text::ScriptSetNumLinesShown>},
        {"set_top_line", &Kind::template OnText<&Text::ScriptSetTopLine>},
        {"line_up", &Kind::template OnText<&Text::ScriptLineUp>},
        {"line_down", &Kind::template OnText<&Text::ScriptLineDown>},
        {"page_up", &Kind::template OnText<&Text::ScriptPageUp>},
        {"page_down", &Kind::template OnText<&Text::ScriptPageDown>},
        {"get_num_lines_shown", &Kind::template OnText<&Text::ScriptGetNumLinesShown>},
        {"get_top_line", &Kind::template OnText<&Text::ScriptGetTopLine>},
        {"get_total_num_line", &Kind::template OnText<&Text::ScriptGetTotalNumLine>},
    }};
}

}  // namespace XK
