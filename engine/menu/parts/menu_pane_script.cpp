// The menu pane's script methods ("XK_LubeMIPMenuContainer"). The pane has no colour, alpha or
// rotation setters.
#include "engine/menu/parts/menu_pane.h"

#include "engine/menu/lube_script_registry.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPPane;

const char* const Part::kLuaTypeName = "XK_LubeMIPMenuContainer";

namespace {

// Starting from every group and clearing bits means that a group added to the catalogue later
// reaches the pane unless it is named here. Clearing kPartRowsRotate takes out the getters
// is_rotating and get_rotation as well as rotate.
constexpr std::uint32_t kGroups =
    kPartRowsAll & ~(kPartRowsNormalisedOrigin | kPartRowsColour | kPartRowsChannels | kPartRowsChannelGetters |
        kPartRowsAlpha | kPartRowsRotation | kPartRowsRotate | kPartRowsRotVelocity);
// The count must match the list: with fewer rows than seven an empty one is left over, which
// xk_Lube_PartRows rejects at compile time.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(std::array<LuaMethodRow<Part>, 7>{{
    {"set_menu", &Part::ScriptSetMenu},
    {"get_menu", &Part::ScriptGetMenu},
    {"show_focus", &Part::ScriptShowFocus},
    {"hide_focus", &Part::ScriptHideFocus},
    {"do_push", &Part::ScriptDoPush},
    {"do_pop", &Part::ScriptDoPop},
    {"send_message", &Part::ScriptSendMessage},
}});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

int Part::ScriptSetMenu(IStack& stream)
{
    // A nil argument is dropped without an error and leaves the hosted menu as it was; it does not
    // empty the pane.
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
    // The arguments are cleared so that none stays behind when the method answers zero results.
    if (!m_hostedMenu) {
        stream.Clear();
        return 0;
    }
    // The handler works on the caller's own stream, so the size is read after the call and
    // whatever the stream then holds goes back to the script.
    m_hostedMenu->CallHandler(kMenuOnMessage, stream);
    return stream.Size();
}

}  // namespace XK
