// Menu items: construction, description, events and the per-frame update.
#include "engine/menu/menu_item.h"

#include "engine/foundation/time/clock.h"
#include "engine/menu/handler_call.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/lube_table_local.h"
#include "engine/menu/menu.h"

#include <algorithm>

namespace XK {

// Marks a walk of the part tree; parts removed during it are deleted when the outermost ends.
class CLubeMenuItem::TreeWalk {
public:
    // A counter, not a flag, because walks can nest: if a handler run inside Update leads to Mouse
    // on the same item, the count goes 1, 2, 1, and the inner end frees nothing.
    explicit TreeWalk(CLubeMenuItem& item) : m_item(item) { ++m_item.m_treeWalks; }
    ~TreeWalk()
    {
        if (--m_item.m_treeWalks == 0)
            m_item.m_discarded.clear();
    }
    // A copy would lower the count twice for one increment and free parts too early.
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;

private:
    CLubeMenuItem& m_item;
};

void CLubeMenuItem::DiscardPart(CLubeMenuItemPart* part)
{
    // Takes ownership either way, so the caller must not use the part afterwards. During a walk it
    // is parked, which keeps pointers held by tree steps still on the stack valid.
    if (m_treeWalks > 0)
        m_discarded.emplace_back(part);
    else
        delete part;
}

CLubeMenuItem::CLubeMenuItem(CLubeMenu& menu, const char* scriptName) : CLubeMenuItem()
{
    // The bare constructor has already made the root part. No handler runs during construction;
    // initialise waits for ReadDescription.
    m_menu = &menu;
    RegisterScript(menu.GetHost(), scriptName);
}

CLubeMenuItem::CLubeMenuItem(CLua& host, const char* scriptName) : CLubeMenuItem()
{
    RegisterScript(host, scriptName);
}

CLubeMenuItem::CLubeMenuItem() : m_root(std::make_unique<CLubeMenuItemPart>()) {}

CLubeMenuItem::~CLubeMenuItem() = default;

void CLubeMenuItem::RegisterScript(CLua& host, const char* scriptName)
{
    m_host = &host;
    m_scriptRow = xk_LubeScript_Register(host.GetStack(), scriptName, kLubeScriptItem);
    m_typeName = xk_LubeScript_GetName(host.GetStack(), m_scriptRow);
}

bool CLubeMenuItem::HasHandler(int column)
{
    return m_host && xk_LubeScript_GetHandler(m_host->GetStack(), m_scriptRow, column) != 0;
}

void CLubeMenuItem::CallHandler(int column, IStack& stream)
{
    const std::int32_t reference = m_host ? xk_LubeScript_GetHandler(stream, m_scriptRow, column) : 0;
    if (reference == 0) {
        // Drops the caller's arguments, so that code reading results afterwards does not take an
        // argument for one.
        stream.Clear();
        return;
    }
    // Each push is rotated below the arguments, so the menu goes first and the item last: (a, b)
    // becomes (menu, a, b), then (item, menu, a, b).
    CLuaClass<CLubeMenu>::PushObject(stream, m_menu);
    stream.RotateTopToBottom(1);
    PushObject(stream, this);
    stream.RotateTopToBottom(1);
    stream.CallReference(reference);
}

void CLubeMenuItem::Call(int column)
{
    if (!m_host)
        return;
    LubeCallStream stream(*m_host);
    CallHandler(column, stream);
}

void CLubeMenuItem::ReadDescription(lua_State* L, int table)
{
    // Without a table, size and position become 0 and the other fields keep their values, but
    // initialise still runs, with no description argument.
    const bool given = table != 0 && lua_istable(L, table);
    auto number = [&](const char* name) { return given ? LubeFieldNumber(L, table, name, 0.0f) : 0.0f; };
    m_defaultSize = {number("w"), number("h")};
    m_root->SetSize(m_defaultSize.x, m_defaultSize.y);
    m_defaultPosition = {number("x"), number("y")};
    if (given) {
        m_itemId = LubeFieldInteger(L, table, "id", -1);
        m_group = LubeFieldInteger(L, table, "group", -1);
        if (LubeFieldString(L, table, "tool_tip", &m_toolTip) && m_menu)
            m_menu->m_hasTooltips = true;
        lua_getfield(L, table, "navigation");
        if (lua_istable(L, -1)) {
            const int navigation = lua_gettop(L);
            const char* const names[4] = {"up", "down", "left", "right"};
            // The names stand in NavigationDirection order, and a missing one keeps its old value:
            // on a new item, { down = 5 } gives -2, 5, -2, -2.
            for (int d = 0; d < 4; ++d)
                m_navigation[d] = LubeFieldInteger(L, navigation, names[d], m_navigation[d]);
        }
        // lua_getfield pushes a value even when the field is missing, so this pop belongs outside
        // the test.
        lua_pop(L, 1);
        m_fixedOrder = LubeFieldTrue(L, table, "fixed_order");
        m_selectable = LubeFieldTrue(L, table, "is_selectable");
        bool visible = true;
        if (LubeFieldBool(L, table, "is_visible", &visible))
            m_root->m_visible = visible ? 1 : 0;
        m_debugView = LubeFieldTrue(L, table, "debug_view");
    }
    m_root->PlaceAt(m_defaultPosition.x, m_defaultPosition.y);
    if (!m_host)
        return;
    LubeCallStream stream(*m_host);
    if (given) {
        // lua_xmove pops what it moves, so a copy is moved and the caller's table stays at its
        // index.
        lua_pushvalue(L, table);
        lua_xmove(L, stream.GetLuaState(), 1);
    }
    CallHandler(kItemInitialise, stream);
}

void CLubeMenuItem::Push()
{
    Call(kItemOnPush);
}

void CLubeMenuItem::Pop()
{
    Call(kItemOnPop);
}

void CLubeMenuItem::Select()
{
    if (!m_enabled)
        return;
    // Set before the call, so the handler sees the new state. Selecting an already selected item
    // calls the handler again, unlike Enable, which ignores a repeat.
    m_selected = 1;
    Call(kItemOnSelect);
}

void CLubeMenuItem::Deselect()
{
    if (!m_enabled)
        return;
    m_selected = 0;
    Call(kItemOnDeselect);
}

void CLubeMenuItem::Activate()
{
    if (m_enabled)
        Call(kItemOnActivate);
}

void CLubeMenuItem::Deactivate()
{
    if (m_enabled)
        Call(kItemOnDeactivate);
}

void CLubeMenuItem::Enable()
{
    if (m_enabled)
        return;
    m_enabled = 1;
    Call(kItemOnEnable);
}

void CLubeMenuItem::Disable()
{
    if (!m_enabled)
        return;
    m_enabled = 0;
    Call(kItemOnDisable);
}

void CLubeMenuItem::SizeChanged()
{
    Call(kItemOnSize);
}

void CLubeMenuItem::SendPartEvent(std::uint32_t partId, const char* eventName)
{
    if (!m_host)
        return;
    LubeCallStream stream(*m_host);
    stream.PushU32(partId).PushCString(eventName);
    CallHandler(kItemOnEvent, stream);
}

bool CLubeMenuItem::InputOrMouseResult(IStack& stream)
{
    bool handled = false;
    // No result, a failed read and false all count as not handled.
    return stream.Size() > 0 && stream.PeekBool(0, &handled) && handled;
}

bool CLubeMenuItem::Input(ILubeInput* input)
{
    if (!m_enabled)
        return false;
    {
        // Parts come before the script's own handler, which runs only if none took the input. The
        // block ends the walk before that handler starts.
        TreeWalk walk(*this);
        if (m_root->HandleInputTree(input))
            return true;
    }
    if (!m_host)
        return false;
    LubeCallStream stream(*m_host);
    xk_LubeInput_Push(stream, input);
    CallHandler(kItemOnInput, stream);
    return InputOrMouseResult(stream);
}

bool CLubeMenuItem::Mouse(float x, float y, ILubeInput* input)
{
    if (!m_enabled)
        return false;
    float localX = 0.0f;
    float localY = 0.0f;
    // Only a failed conversion stops here; a point outside the root's bounds still goes on to the
    // parts and the handler, in local coordinates.
    if (!m_root->ToLocalPoint(x, y, localX, localY))
        return false;
    {
        TreeWalk walk(*this);
        if (m_root->HitTestTree(localX, localY, input))
            return true;
    }
    if (!m_host)
        return false;
    LubeCallStream stream(*m_host);
    xk_LubeInput_Push(stream, input);
    stream.PushScalar(localX).PushScalar(localY);
    CallHandler(kItemOnMouse, stream);
    return InputOrMouseResult(stream);
}

bool CLubeMenuItem::Contains(float x, float y) const
{
    float localX = 0.0f;
    float localY = 0.0f;
    if (!m_root->ToLocalPoint(x, y, localX, localY))
        return false;
    return localX >= 0.0f && localX <= m_root->m_size.x && localY >= 0.0f && localY <= m_root->m_size.y;
}

const char* CLubeMenuItem::GetToolTipText()
{
    const char* text = m_root->GetText();
    return text ? text : m_toolTip.c_str();
}

void CLubeMenuItem::Update()
{
    if (m_refreshRequested) {
        // Cleared before the call, so a refresh requested by the handler itself is kept for the
        // next update.
        m_refreshRequested = 0;
        if (m_menu)
            Call(kItemOnRefresh);
    }
    // Read before the tree update, which may finish the sizing; read afterwards, the last step
    // would not be reported through on_size.
    const bool sizing = m_root->IsSizing();
    {
        TreeWalk walk(*this);
        m_root->UpdateTree();
    }
    if (sizing)
        SizeChanged();
    // Negative frame times count as 0: unclamped, -5 would wrap a timer at 3 round to 4294967294.
    m_timer += static_cast<std::uint32_t>(std::max(xk_Time_RawFrameMs(), 0));
    if (HasHandler(kItemOnEvent)) {
        TreeWalk walk(*this);
        m_root->PostUpdateTree(this);
    }
    // Runs last, so the handler sees this frame's parts and timer; an item without a menu gets no
    // such call.
    if (m_menu)
        Call(kItemOnUpdate);
}

CLuaClassBase* xk_Lube_PopObject(IStack& stream)
{
    // The cast is unchecked, so the stream must really be a CLuaStack.
    return xk_Lua_PopObject(static_cast<CLuaStack&>(stream));
}

}  // namespace XK
