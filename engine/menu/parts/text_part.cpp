// The text part's factory and its script methods ("XK_LubeMIPText").
#include "engine/menu/parts/text_part.h"

namespace XK {

using Part = CLubeMIPText;
using Text = LubeTextBlock;

const char* const Part::kLuaTypeName = "XK_LubeMIPText";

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
    {"set_scale", &Part::ScriptSetScale},
    {"set_scale_x", &Part::ScriptSetScaleX},
    {"set_scale_y", &Part::ScriptSetScaleY},
    {"get_scale", &Part::ScriptGetScale},
    {"set_width_as_string_width", &Part::OnText<&Text::ScriptSetWidthAsStringWidth>},
    {"set_alpha_fading", &Part::OnText<&Text::ScriptSetAlphaFading>},
    {"set_colour", &Part::ScriptSetColour},
    {"set_red", &Part::ScriptSetRed},
    {"set_green", &Part::ScriptSetGreen},
    {"set_blue", &Part::ScriptSetBlue},
    {"set_alpha", &Part::ScriptSetAlpha},
    {"get_colour", &Part::ScriptGetColour},
    {"get_alpha", &Part::ScriptGetAlpha},
    {"is_alpha_changing", &Part::ScriptIsAlphaChanging},
    {"is_colour_changing", &Part::ScriptIsColourChanging},
    {"set_visible", &Part::ScriptSetVisible},
    {"is_visible", &Part::ScriptIsVisible},
    {"hide", &Part::ScriptHide},
    {"show", &Part::ScriptShow},
    {"set_debug", &Part::ScriptSetDebug},
    {"set_text", &Part::OnText<&Text::ScriptSetText>},
    {"get_text", &Part::OnText<&Text::ScriptGetText>},
    {"get_text_displayed", &Part::OnText<&Text::ScriptGetText>},
    {"clear_text", &Part::OnText<&Text::ScriptClearText>},
    {"set_font", &Part::OnText<&Text::ScriptSetFont>},
    {"set_secondary_font", &Part::OnText<&Text::ScriptSetSecondaryFont>},
    {"is_text_changing", &Part::OnText<&Text::ScriptIsTextChanging>},
    {"set_text_alignment", &Part::OnText<&Text::ScriptSetTextAlignment>},
    {"set_scale_to_fit_x", &Part::OnText<&Text::ScriptSetScaleToFitX>},
    {"get_scale_to_fit_x", &Part::OnText<&Text::ScriptGetScaleToFitX>},
    {"set_scale_to_fit_xy", &Part::OnText<&Text::ScriptSetScaleToFitXY>},
    {"get_scale_to_fit_xy", &Part::OnText<&Text::ScriptGetScaleToFitXY>},
    {"set_blend_mode", &Part::OnText<&Text::ScriptSetBlendMode>},
    {"get_blend_mode", &Part::OnText<&Text::ScriptGetBlendMode>},
    {"set_scroll_text", &Part::OnText<&Text::ScriptSetScrollText>},
    {"set_num_lines_shown", &Part::OnText<&Text::ScriptSetNumLinesShown>},
    {"set_top_line", &Part::OnText<&Text::ScriptSetTopLine>},
    {"line_up", &Part::OnText<&Text::ScriptLineUp>},
    {"line_down", &Part::OnText<&Text::ScriptLineDown>},
    {"page_up", &Part::OnText<&Text::ScriptPageUp>},
    {"page_down", &Part::OnText<&Text::ScriptPageDown>},
    {"get_num_lines_shown", &Part::OnText<&Text::ScriptGetNumLinesShown>},
    {"get_top_line", &Part::OnText<&Text::ScriptGetTopLine>},
    {"get_total_num_line", &Part::OnText<&Text::ScriptGetTotalNumLine>},
    {"set_kb_text", &Part::OnText<&Text::ScriptSetKbText>},
    {nullptr, nullptr},
};

CLubeMenuItemPart* xk_Lube_CreateText(CLubeMenuItem&)
{
    return new CLubeMIPText;
}

}  // namespace XK
