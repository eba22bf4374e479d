// The menu pane's script methods ("XK_LubeMIPMenuContainer"). The pane has no colour, alpha or
// rotation setters.
#include "engine/menu/parts/menu_pane.h"

#include "engine/menu/lube_script_registry.h"
#include "engine/menu/menu_item.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPPane;

const char* const Part::kLuaTypeName = "XK_LubeMIPMenuContainer";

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
    {"set_scale", &Part::ScriptSetScale},
    {"set_scale_x", &Part::ScriptSetScaleX},
    {"set_scale_y", &Part::ScriptSetScaleY},
    {"get_scale", &Part::ScriptGetScale},
    {"get_size", &Part::ScriptGetSize},
    {"is_sizing", &Part::ScriptIsSizing},
    {"get_alpha", &Part::ScriptGetAlpha},
    {"is_alpha_changing", &Part::ScriptIsAlphaChanging},
    {"is_colour_changing", &Part::ScriptIsColourChanging},
    {"set_visible", &Part::ScriptSetVisible},
    {"is_visible", &Part::ScriptIsVisible},
    {"hide", &Part::ScriptHide},
    {"show", &Part::ScriptShow},
    {"set_debug", &Part::ScriptSetDebug},
    {"set_menu", &Part::ScriptSetMenu},
    {"get_menu", &Part::ScriptGetMenu},
    {"show_focus", &Part::ScriptShowFocus},
    {"hide_focus", &Part::ScriptHideFocus},
    {"do_push", &Part::ScriptDoPush},
    {"do_pop", &Part::ScriptDoPop},
    {"send_message", &Part::ScriptSendMessage},
    {nullptr, nullptr},
};

int Part::ScriptSetMenu(IStack& stream)
{
    if (stream.Size() > 0 && stream.IsNil(1)) {
        stream.DropBottom(1);
        return 0;
    }
    CLubeMenu* menu = xk_Lube_PopObjectOf<CLubeMenu>(stream);
    if (!menu)
        stream.Error("Invalid object reference passed to C++");
    if (!SetMenu(*menu))
        stream.Error("A menu pane cannot show its own menu");
    return 0;
}

int Part::ScriptGetMenu(IStack& stream)
{
    CLuaClass<CLubeMenu>::PushObject(stream, m_hostedMenu);
    return 1;
}

int Part::ScriptShowFocus(IStack&)
{
    ShowFocus();
    return 0;
}

int Part::ScriptHideFocus(IStack&)
{
    HideFocus();
    return 0;
}

int Part::ScriptDoPush(IStack&)
{
    if (m_hostedMenu)
        m_hostedMenu->PlayPush();
    return 0;
}

int Part::ScriptDoPop(IStack&)
{
    if (m_hostedMenu)
        m_hostedMenu->PlayPop();
    return 0;
}

int Part::ScriptSendMessage(IStack& stream)
{
    if (!m_hostedMenu) {
        stream.Clear();
        return 0;
    }
    m_hostedMenu->CallHandler(kMenuOnMessage, stream);
    return stream.Size();
}

}  // namespace XK
