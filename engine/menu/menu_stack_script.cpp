// The script methods of "XK_LubeMenuStack". Screens are 1-based in scripts.
#include "engine/menu/menu.h"
#include "engine/menu/script_numbers.h"
#include "engine/menu/menu_stack.h"

namespace XK {

// The same name stands in the script type list of part_kinds.cpp, whose row registers this class.
const char* const CLubeMenuStack::kLuaTypeName = "XK_LubeMenuStack";

namespace {

using Stack = CLubeMenuStack;
using Part = CLubeMenuItemPart;

}  // namespace

// Binds script names to methods, closed by the null row. The names pop and pop_menu cross over:
// pop runs PopMenu and pop_menu runs PopTop. The front and back names are aliases of top and
// bottom. Position, scale and alpha rows forward to the stack's root item, so they need it to
// exist: OnRootItem and OnRootPart go through the pointer without testing it.
const LuaMethodRow<CLubeMenuStack> CLubeMenuStack::kLuaMethods[] = {
    {"set_screen", &Stack::ScriptSetScreen},
    {"pop", &Stack::ScriptPop},
    {"push", &Stack::ScriptPush},
    {"pop_focus", &Stack::ScriptPopFocus},
    {"push_focus", &Stack::ScriptPushFocus},
    {"push_menu", &Stack::ScriptPushMenu},
    {"pop_menu", &Stack::ScriptPopMenu},
    {"pop_to", &Stack::ScriptPopTo},
    {"get_focus_menu", &Stack::ScriptGetFocusMenu},
    {"pop_all", &Stack::ScriptPopAll},
    {"enable_focus_while_popping", &Stack::ScriptEnableFocusWhilePopping},
    {"is_focus_while_popping", &Stack::ScriptIsFocusWhilePopping},
    {"refresh", &Stack::ScriptRefresh},
    {"clear", &Stack::ScriptClear},
    {"dump", &Stack::ScriptDump},
    {"bring_menu_to_top", &Stack::ScriptBringMenuToTop},
    {"bring_menu_to_front", &Stack::ScriptBringMenuToTop},
    {"send_menu_to_bottom", &Stack::ScriptSendMenuToBottom},
    {"send_menu_to_back", &Stack::ScriptSendMenuToBottom},
    {"get_stack_size", &Stack::ScriptGetStackSize},
    {"get_position", &Stack::OnRootPart<&Part::ScriptGetPosition>},
    {"set_position", &Stack::OnRootPart<&Part::ScriptSetPosition>},
    {"move", &Stack::OnRootPart<&Part::ScriptMove>},
    {"set_alpha", &Stack::OnRootItem<&CLubeMenuItem::ScriptSetAlpha>},
    {"set_scale", &Stack::OnRootPart<&Part::ScriptSetScale>},
    {"set_scale_x", &Stack::OnRootPart<&Part::ScriptSetScaleX>},
    {"set_scale_y", &Stack::OnRootPart<&Part::ScriptSetScaleY>},
    {"get_scale", &Stack::OnRootPart<&Part::ScriptGetScale>},
    {"pause", &Stack::ScriptPause},
    {"resume", &Stack::ScriptResume},
    {nullptr, nullptr},
};

// Scripts count screens from 1, so the number passes through xk_Lube_ScriptIndex before it is
// stored.
int CLubeMenuStack::ScriptSetScreen(IStack& stream)
{
    std::int32_t screen = 1;
    stream.PopS32(screen);
    m_screen = xk_Lube_ScriptIndex(screen);
    return 0;
}

int CLubeMenuStack::ScriptPop(IStack& stream)
{
    CLuaClass<CLubeMenu>::PushObject(stream, PopMenu());
    return 1;
}

int CLubeMenuStack::ScriptPush(IStack& stream)
{
    Push(xk_Lube_PopObjectOf<CLubeMenu>(stream));
    return 0;
}

int CLubeMenuStack::ScriptPopFocus(IStack&)
{
    PopFocus();
    return 0;
}

int CLubeMenuStack::ScriptPushFocus(IStack&)
{
    PushFocus();
    return 0;
}

int CLubeMenuStack::ScriptPushMenu(IStack& stream)
{
    PushMenu(xk_Lube_PopObjectOf<CLubeMenu>(stream));
    return 0;
}

int CLubeMenuStack::ScriptPopMenu(IStack& stream)
{
    CLuaClass<CLubeMenu>::PushObject(stream, PopTop());
    return 1;
}

int CLubeMenuStack::ScriptPopTo(IStack& stream)
{
    PopTo(xk_Lube_PopObjectOf<CLubeMenu>(stream));
    return 0;
}

// Answers through GetActiveFocus, so a paused stack hands over null even though m_focus still
// holds its menu.
int CLubeMenuStack::ScriptGetFocusMenu(IStack& stream)
{
    CLuaClass<CLubeMenu>::PushObject(stream, GetActiveFocus());
    return 1;
}

int CLubeMenuStack::ScriptPopAll(IStack&)
{
    PopAll();
    return 0;
}

int CLubeMenuStack::ScriptEnableFocusWhilePopping(IStack& stream)
{
    stream.PopBool(m_focusWhilePopping);
    return 0;
}

int CLubeMenuStack::ScriptIsFocusWhilePopping(IStack& stream)
{
    stream.PushBool(m_focusWhilePopping);
    return 1;
}

int CLubeMenuStack::ScriptRefresh(IStack&)
{
    MarkRefresh();
    return 0;
}

int CLubeMenuStack::ScriptClear(IStack&)
{
    Clear();
    return 0;
}

// The printing needs the raw Lua state, which only the concrete CLuaStack offers; the unchecked
// cast relies on the stream being one. False leaves out each menu's own listing.
int CLubeMenuStack::ScriptDump(IStack& stream)
{
    PrintStack(static_cast<CLuaStack&>(stream).GetLuaState(), false);
    return 0;
}

int CLubeMenuStack::ScriptBringMenuToTop(IStack& stream)
{
    BringToTop(xk_Lube_PopObjectOf<CLubeMenu>(stream));
    return 0;
}

int CLubeMenuStack::ScriptSendMenuToBottom(IStack& stream)
{
    SendToBottom(xk_Lube_PopObjectOf<CLubeMenu>(stream));
    return 0;
}

// Counts menus that are still popping too: three stacked and one whose pop handler is suspended
// give 4, and the number falls to 3 only when that menu leaves the popping list.
int CLubeMenuStack::ScriptGetStackSize(IStack& stream)
{
    stream.PushU32(static_cast<std::uint32_t>(m_menus.size() + m_popping.size()));
    return 1;
}

// Clears only the flag; the menus and m_focus stay as they are, which lets resume bring the same
// focus back.
int CLubeMenuStack::ScriptPause(IStack&)
{
    m_active = false;
    return 0;
}

// The flag does not nest, so one resume undoes any number of pauses.
int CLubeMenuStack::ScriptResume(IStack&)
{
    m_active = true;
    return 0;
}

}  // namespace XK
