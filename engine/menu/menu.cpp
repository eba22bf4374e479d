// Menus: construction, handlers, layout, update, drawing, transform and bounds.
#include "engine/menu/menu.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/handler_call.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/lube_table_local.h"

#include <algorithm>
#include <cmath>

namespace XK {

// The description is an absolute index on L, or 0 for none. Its fields are read before the
// initialise handler runs, so the handler finds them set and gets the table itself as its
// argument. Items are made separately by AddItems.
CLubeMenu::CLubeMenu(lua_State* L, int description, CLua& host, const char* scriptName)
    : m_host(&host), m_rootItem(std::make_unique<CLubeMenuItem>())
{
    // A row of -1 leaves the menu without handlers: each later lookup gives 0 and the call is
    // dropped.
    m_scriptRow = xk_LubeScript_Register(host.GetStack(), scriptName, kLubeScriptMenu);
    const bool given = description != 0 && lua_istable(L, description);
    if (given) {
        RootPart().PlaceAt(LubeFieldNumber(L, description, "x", 0.0f), LubeFieldNumber(L, description, "y", 0.0f));
        m_named = LubeFieldString(L, description, "name", &m_name);
    }
    RootPart().m_visible = 1;
    if (given) {
        m_debugView = LubeFieldTrue(L, description, "debug_view");
        m_visibleInStack = LubeFieldTrue(L, description, "is_visible_in_stack");
        m_activeInStack = LubeFieldTrue(L, description, "is_active_in_stack");
        m_verticalSpacing = LubeFieldInteger(L, description, "vertical_spacing", 0);
        m_horizontalSpacing = LubeFieldInteger(L, description, "horizontal_spacing", 0);
        m_freeFocus = LubeFieldTrue(L, description, "is_free_focus");
        m_mouseCapture = LubeFieldTrue(L, description, "is_mouse_capture");
        m_propertyWatched = LubeFieldString(L, description, "property_watch", &m_watchedProperty);
        m_stackCapture = LubeFieldTrue(L, description, "is_stack_capture");
    }
    {
        LubeCallStream stream(host);
        if (given) {
            // lua_xmove takes the value off L, so a copy is moved and the caller's table stays at
            // its index.
            lua_pushvalue(L, description);
            lua_xmove(L, stream.GetLuaState(), 1);
        }
        CallHandler(kMenuInitialise, stream);
    }
    // Makes the first Update run the refresh handlers.
    m_refreshPending = true;
}

CLubeMenu::~CLubeMenu()
{
    // The host forgets the menu before anything is torn down. The cast gives null when there is no
    // parent pane or the pane is no menu host.
    if (auto* host = dynamic_cast<ILubeMenuHost*>(m_parentPane))
        host->ForgetHostedMenu(this);
    // The menu owns its items through m_items; m_drawOrder holds the same pointers and must only
    // be cleared.
    for (CLubeMenuItem* item : m_items)
        delete item;
    m_items.clear();
    m_drawOrder.clear();
    m_rootItem.reset();
    m_handlerThread.reset();
}

void CLubeMenu::Show()
{
    RootPart().m_visible = 1;
}

void CLubeMenu::Hide()
{
    RootPart().m_visible = 0;
}

// Expects the handler's arguments on the stream already. Without a handler they are cleared away,
// so the stream does not keep them.
void CLubeMenu::CallHandler(int column, IStack& stream)
{
    const std::int32_t reference = xk_LubeScript_GetHandler(stream, m_scriptRow, column);
    if (reference == 0) {
        stream.Clear();
        return;
    }
    PushObject(stream, this);
    // The menu is pushed last but has to be the first argument: (description) becomes (menu,
    // description).
    stream.RotateTopToBottom(1);
    stream.CallReference(reference);
}

void CLubeMenu::Call(int column)
{
    LubeCallStream stream(*m_host);
    CallHandler(column, stream);
}

// Runs a handler that may suspend and go on over several updates. When the script lacks the
// handler, an earlier thread is left running.
void CLubeMenu::StartHandlerThread(int column)
{
    const std::int32_t reference = xk_LubeScript_GetHandler(m_host->GetStack(), m_scriptRow, column);
    if (reference == 0)
        return;
    // Ends the earlier thread before the new one is built; the assignment alone would build the
    // new one first.
    m_handlerThread.reset();
    m_handlerThread = std::make_unique<LubeHandlerThread>(*m_host);
    PushObject(m_handlerThread->GetStack(), this);
    m_handlerThread->Start(reference);
    // A handler that finishes without suspending is freed at once, so it does not count as a
    // transition.
    ReleaseFinishedThread();
}

void CLubeMenu::ReleaseFinishedThread()
{
    // Any status other than suspended counts as finished.
    if (m_handlerThread && m_handlerThread->GetStatus() != LubeHandlerThread::kSuspended)
        m_handlerThread.reset();
}

bool CLubeMenu::IsInTransition() const
{
    return m_prePopped || (m_handlerThread && m_handlerThread->GetStatus() == LubeHandlerThread::kSuspended);
}

// The items are pushed before the menu's own on_push starts. Clearing m_prePopped leaves
// IsInTransition to depend on the handler thread alone.
void CLubeMenu::PlayPush()
{
    m_prePopped = false;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->Push();
    StartHandlerThread(kMenuOnPush);
}

void CLubeMenu::PlayPop()
{
    m_prePopped = false;
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->Pop();
    StartHandlerThread(kMenuOnPop);
}

// Works in two passes: the first creates the items and fills in missing positions, the second
// reads the descriptions once all the items exist. It writes into the caller's entry tables. The
// selection is set anew, to null when the list yields no candidate.
void CLubeMenu::AddItems(lua_State* L, int list)
{
    const bool given = list != 0 && lua_istable(L, list);
    std::vector<CLubeMenuItem*> created;
    CLubeMenuItem* defaultItem = nullptr;
    bool firstFound = false;
    bool lastFound = false;
    const int count = given ? static_cast<int>(lua_objlen(L, list)) : 0;
    // The running position for entries that give none. With a vertical spacing of 40 and y = 100
    // on the first entry only, three entries get 100, 140 and 180.
    int x = 0;
    int y = 0;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, list, i);
        const int entry = lua_gettop(L);
        std::string script;
        // Entries that are no table or have no script string make no item. The second pass applies
        // the same test, which keeps its count in step with the created items.
        if (!lua_istable(L, entry) || !LubeFieldString(L, entry, "script", &script)) {
            lua_pop(L, 1);
            continue;
        }
        if (LubeFieldIsNil(L, entry, "y")) {
            // The position is stored in the entry itself, so ReadDescription is handed a table
            // that has it.
            lua_pushinteger(L, y);
            lua_setfield(L, entry, "y");
        } else {
            // An explicit position also becomes the base for the entries after it.
            y = LubeFieldInteger(L, entry, "y", y);
        }
        if (LubeFieldIsNil(L, entry, "x")) {
            lua_pushinteger(L, x);
            lua_setfield(L, entry, "x");
        } else {
            x = LubeFieldInteger(L, entry, "x", x);
        }
        // Names are cut to 255 characters before the item sees them.
        script.resize(std::min<std::size_t>(script.size(), 255));
        auto* item = new CLubeMenuItem(*this, script.c_str());
        m_items.push_back(item);
        created.push_back(item);
        if (LubeFieldTrue(L, entry, "is_input_listener")) {
            item->m_inputListener = 1;
            item->m_notFocusable = 1;
        }
        // The first entry marked as default wins; later marks are ignored.
        if (!defaultItem && LubeFieldTrue(L, entry, "is_default"))
            defaultItem = item;
        if (!firstFound && LubeFieldTrue(L, entry, "is_first")) {
            // Bit 1 marks the first item and bit 2 the last; an item with both marks holds 3.
            item->m_firstLast |= 1;
            firstFound = true;
        }
        if (!lastFound && LubeFieldTrue(L, entry, "is_last")) {
            item->m_firstLast |= 2;
            lastFound = true;
        }
        // An entry with spacing_skip does not advance the position, so the next one without
        // coordinates lands on the same spot.
        if (!LubeFieldTrue(L, entry, "spacing_skip")) {
            y += m_verticalSpacing;
            x += m_horizontalSpacing;
        }
        lua_pop(L, 1);
    }
    // Starts the draw order again from creation order, dropping any earlier arrangement.
    m_drawOrder = m_items;
    CLubeMenuItem* fallback = nullptr;
    std::size_t next = 0;
    for (int i = 1; i <= count && next < created.size(); ++i) {
        lua_rawgeti(L, list, i);
        const int entry = lua_gettop(L);
        if (lua_istable(L, entry) && LubeFieldString(L, entry, "script", nullptr)) {
            // Indexes only this call's items, so items added by an earlier call are not paired
            // with these entries.
            CLubeMenuItem* item = created[next++];
            item->ReadDescription(L, entry);
            if (!fallback && item->IsFocusable())
                fallback = item;
        }
        lua_pop(L, 1);
    }
    // A marked default is taken without asking whether it is focusable; otherwise the first
    // focusable item is selected.
    m_selectedItem = defaultItem ? defaultItem : fallback;
}

void CLubeMenu::RunRefresh()
{
    if (!m_refreshPending)
        return;
    // Cleared before the handlers run, so a refresh they request is kept for the next Update.
    m_refreshPending = false;
    // A hidden menu skips its items' refresh but still runs its own handler below.
    if (RootPart().m_visible) {
        // An index with a fresh size check stays valid if a handler adds items to m_items, where
        // an iterator might not.
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_items[i]->m_refreshRequested = 0;
            m_items[i]->Call(kItemOnRefresh);
        }
    }
    Call(kMenuOnRefresh);
}

// The order matters to scripts: pending refreshes come first, then one step of a suspended push or
// pop handler, then on_update, and the items last.
void CLubeMenu::Update()
{
    RunRefresh();
    if (m_handlerThread) {
        if (m_handlerThread->GetStatus() == LubeHandlerThread::kSuspended)
            m_handlerThread->Continue();
        ReleaseFinishedThread();
    }
    Call(kMenuOnUpdate);
    m_rootItem->Update();
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->Update();
}

void CLubeMenu::DrawItem(CLubeMenuItem* item, const xkM23& world, std::uint32_t menuAlpha)
{
    // The item's alpha is combined with the menu's; a result of 0 skips its whole part tree.
    const std::uint32_t alpha = xk_Lube_Mul255(item->Root().AlphaByte(), menuAlpha);
    if (alpha != 0)
        item->Root().RenderTree(world, alpha, true);
}

// Draws in m_drawOrder, but holds back the selected item and the dragged one so that they land on
// top, the dragged one last.
void CLubeMenu::Render(const xkM23& outer, std::uint32_t alpha)
{
    if (!RootPart().m_visible)
        return;
    const xkM23 world = GetTransform(&outer);
    const std::uint32_t menuAlpha = xk_Lube_Mul255(RootPart().AlphaByte(), alpha);
    // A selected item with a fixed order keeps its place in the loop instead of being raised.
    CLubeMenuItem* selected = m_selectedItem && !m_selectedItem->m_fixedOrder ? m_selectedItem : nullptr;
    for (std::size_t i = 0; i < m_drawOrder.size(); ++i) {
        CLubeMenuItem* item = m_drawOrder[i];
        if (item && item != selected && item != m_dragItem)
            DrawItem(item, world, menuAlpha);
    }
    if (selected && selected != m_dragItem)
        DrawItem(selected, world, menuAlpha);
    if (m_dragItem)
        DrawItem(m_dragItem, world, menuAlpha);
}

xkM23 CLubeMenu::OwnTransform() const
{
    const CLubeMenuItemPart& root = RootPart();
    // m_rotation is in degrees; the factor is pi / 180.
    const float radians = root.m_rotation * 0.017453292f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // The mirror goes into the x output only, so it flips the menu left to right about its
    // position.
    const float mirror = m_invertX ? -1.0f : 1.0f;
    // q -> p + X(S(R(q - o))), in row-vector form.
    xkM23 m;
    m.m00 = c * root.m_scale.x * mirror;
    m.m01 = s * root.m_scale.y;
    m.m10 = -s * root.m_scale.x * mirror;
    m.m11 = c * root.m_scale.y;
    // Chosen so that the origin lands on the position. With position x 100, origin x 10, scale 2
    // and no rotation, tx is 80 and the point 10 maps to 10 * 2 + 80 = 100.
    m.tx = root.m_position.x - (root.m_origin.x * m.m00 + root.m_origin.y * m.m10);
    m.ty = root.m_position.y - (root.m_origin.x * m.m01 + root.m_origin.y * m.m11);
    return m;
}

xkM23 CLubeMenu::GetTransform(const xkM23* outer) const
{
    xkM23 menu = OwnTransform();
    // The last test keeps a menu that is its own parent from recursing without end.
    if (m_applyParentTransform && m_parentMenu && m_parentMenu != this) {
        // The parent is asked without the outer transform, which is applied once, at the end.
        const xkM23 parent = m_parentMenu->GetTransform(nullptr);
        xkM23 combined;
        xk_M23_Mul(&combined, parent, menu);
        menu = combined;
    }
    if (!outer)
        return menu;
    xkM23 result;
    xk_M23_Mul(&result, menu, *outer);
    return result;
}

bool CLubeMenu::Counts(const CLubeMenuItem* item) const
{
    if (!item)
        return false;
    const CLubeMenuItemPart& root = item->Root();
    // An item at alpha 0 still counts while its alpha transition runs, so one that is fading in
    // already has its place in the bounds.
    return root.m_visible && (root.AlphaByte() != 0 || root.IsTransitionRunning(&root.m_colour[3]));
}

// In the menu's own coordinates, starting from 0, so the bounds always take in the menu's zero
// point: items at 50 and 80 give 0, one at -20 gives -20. With no counted item the answer is 0.
float CLubeMenu::GetLeft() const
{
    float left = 0.0f;
    for (const CLubeMenuItem* item : m_items) {
        if (Counts(item))
            left = std::min(left, item->Root().m_position.x - item->Root().m_origin.x);
    }
    return left;
}

float CLubeMenu::GetTop() const
{
    float top = 0.0f;
    for (const CLubeMenuItem* item : m_items) {
        if (Counts(item))
            top = std::min(top, item->Root().m_position.y - item->Root().m_origin.y);
    }
    return top;
}

// An item at position 100 with origin 10 and width 50 ends at 140. The item's own scale and
// rotation are not taken into account.
float CLubeMenu::GetRight() const
{
    float right = 0.0f;
    for (const CLubeMenuItem* item : m_items) {
        if (Counts(item))
            right = std::max(right, item->Root().m_position.x - item->Root().m_origin.x + item->Root().m_size.x);
    }
    return right;
}

float CLubeMenu::GetBottom() const
{
    float bottom = 0.0f;
    for (const CLubeMenuItem* item : m_items) {
        if (Counts(item))
            bottom = std::max(bottom, item->Root().m_position.y - item->Root().m_origin.y + item->Root().m_size.y);
    }
    return bottom;
}

void CLubeMenu::ReAnchor()
{
    RootPart().ApplyScreenAnchor();
    // An anchored menu carries its items along; they are anchored one by one only when the menu
    // has no anchor.
    if (RootPart().m_screenAnchor != kScreenAnchorNone)
        return;
    for (CLubeMenuItem* item : m_items) {
        if (item)
            item->Root().ApplyScreenAnchor();
    }
}

// When several items share an id, the earliest in m_items is found.
CLubeMenuItem* CLubeMenu::FindItemById(std::int32_t id) const
{
    for (CLubeMenuItem* item : m_items) {
        if (item && item->m_itemId == id)
            return item;
    }
    return nullptr;
}

// Counts from 0, with -1 for an item not in this menu, whereas Dump prints indices from 1.
int CLubeMenu::IndexOf(const CLubeMenuItem* item) const
{
    const auto at = std::find(m_items.begin(), m_items.end(), item);
    return at == m_items.end() ? -1 : static_cast<int>(at - m_items.begin());
}

void CLubeMenu::Dump(lua_State* L)
{
    LubeCallStream out(L);
    // Each output line is collected as arguments on the stream, handed to the script's global
    // print and then cleared for the next.
    auto print = [&out] {
        out.CallGlobalFunction("print");
        out.Clear();
    };
    out.PushCString("Menu : ").PushCString(m_named ? m_name.c_str() : "");
    print();
    out.PushCString("  type : ").PushCString(xk_LubeScript_GetName(out, m_scriptRow));
    print();
    const CLubeMenuItemPart& root = RootPart();
    out.PushCString("  origin   : ").PushScalar(root.m_origin.x).PushCString(",").PushScalar(root.m_origin.y);
    print();
    out.PushCString("  position : ").PushScalar(root.m_position.x).PushCString(",").PushScalar(root.m_position.y);
    print();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const CLubeMenuItem* item = m_items[i];
        if (!item)
            continue;
        const CLubeMenuItemPart& part = item->Root();
        // Five flag columns, a tab and the terminator. Unset flags stay blank to keep the columns
        // aligned: a visible, enabled and selected item shows "ve  *".
        char flags[7] = "     \t";
        flags[0] = part.m_visible ? 'v' : ' ';
        flags[1] = item->m_enabled ? 'e' : ' ';
        flags[2] = item->m_selectable ? 's' : ' ';
        flags[3] = item->m_fixedOrder ? 'f' : ' ';
        flags[4] = item == m_selectedItem ? '*' : ' ';
        const float left = part.m_position.x - part.m_origin.x;
        const float top = part.m_position.y - part.m_origin.y;
        out.PushCString(" ").PushCString(flags).PushCString("IDX:").PushU32(static_cast<std::uint32_t>(i + 1));
        out.PushCString("ID:").PushS32(item->m_itemId).PushCString(item->GetTypeName()).PushCString("RECT:");
        out.PushScalar(left).PushScalar(top).PushScalar(left + part.m_size.x).PushScalar(top + part.m_size.y);
        print();
    }
    out.PushCString("Item Flags : \n").PushCString(" v - visible\n").PushCString(" e - enabled\n");
    out.PushCString(" s - selectable\n").PushCString(" f - fixed order\n").PushCString(" * - selected item\n");
    print();
}

}  // namespace XK
