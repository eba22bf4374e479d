// The script methods of "XK_LubeMenu". Ids name the first item of the item list with that id; an
// unknown id does nothing and drops the further arguments.
#include "engine/menu/menu.h"

#include "engine/menu/handler_call.h"
#include "engine/menu/lube_script_registry.h"

#include <algorithm>

namespace XK {

// Binds a menu to Lua through a table of script names and handlers that pop arguments in order,
// act, and return the number of results pushed. Two lists matter: m_items gives indices, groups
// and stepping order, while m_drawOrder decides which item is in front, and reordering one leaves
// the other alone. Indices seen by scripts here start at 1. Selection calls pass through
// SelectItem and the search methods of the menu, and many item and group calls find their targets
// by id or group and then use the item's own methods or fields.
const char* const CLubeMenu::kLuaTypeName = "XK_LubeMenu";

namespace {

using Menu = CLubeMenu;
using Item = CLubeMenuItem;
using Part = CLubeMenuItemPart;

// Pops one integer as a value, so it can be used inside an expression. It gives 0 if the pop
// stores nothing.
std::int32_t PopS32(IStack& stream)
{
    std::int32_t value = 0;
    stream.PopS32(value);
    return value;
}

// For a trailing argument that scripts may omit: an empty stream gives false.
bool PopOptionalBool(IStack& stream)
{
    bool value = false;
    if (stream.Size() > 0)
        stream.PopBool(value);
    return value;
}

}  // namespace

// OnRoot rows run a part method on the menu's root, OnRootItem rows an item method on the root
// item, and OnItemById rows take an id first. Which one a row uses matters: set_item_size runs the
// item's ScriptSetSize and so reaches SizeChanged, which the part's method alone would miss. The
// null row ends the table.
const LuaMethodRow<CLubeMenu> CLubeMenu::kLuaMethods[] = {
    {"show", &Menu::ScriptShow},
    {"hide", &Menu::ScriptHide},
    {"is_visible", &Menu::ScriptIsVisible},
    {"add_item", &Menu::ScriptAddItem},
    {"add_items", &Menu::ScriptAddItems},
    {"get_item_count", &Menu::ScriptGetItemCount},
    {"get_group_count", &Menu::ScriptGetGroupCount},
    {"get_item_by_index", &Menu::ScriptGetItemByIndex},
    {"get_item_by_id", &Menu::ScriptGetItemById},
    {"get_group_item_by_index", &Menu::ScriptGetGroupItemByIndex},
    {"get_selected_item", &Menu::ScriptGetSelectedItem},
    {"get_item_index", &Menu::ScriptGetItemIndex},
    {"get_group_item_index", &Menu::ScriptGetGroupItemIndex},
    {"get_group_start_index", &Menu::ScriptGetGroupStartIndex},
    {"bring_item_to_front", &Menu::ScriptBringItemToFront},
    {"send_item_to_back", &Menu::ScriptSendItemToBack},
    {"bring_item_to_group_front", &Menu::ScriptBringItemToGroupFront},
    {"send_item_to_group_back", &Menu::ScriptSendItemToGroupBack},
    {"get_frontmost_item", &Menu::ScriptGetFrontmostItem},
    {"get_backmost_item", &Menu::ScriptGetBackmostItem},
    {"activate_selected_item", &Menu::ScriptActivateSelectedItem},
    {"activate_item", &Menu::ScriptActivateItem},
    {"activate_item_by_id", &Menu::ScriptActivateItemById},
    {"stealth_activate_item_by_id", &Menu::ScriptStealthActivateItemById},
    {"stealth_activate_item", &Menu::ScriptStealthActivateItem},
    {"select_item", &Menu::ScriptSelectItem},
    {"select_item_by_id", &Menu::ScriptSelectItemById},
    {"select_item_by_index", &Menu::ScriptSelectItemByIndex},
    {"select_previous_item", &Menu::ScriptSelectPreviousItem},
    {"select_next_item", &Menu::ScriptSelectNextItem},
    {"set_selection_wrapping", &Menu::ScriptSetSelectionWrapping},
    {"get_previous_item", &Menu::ScriptGetPreviousItem},
    {"get_next_item", &Menu::ScriptGetNextItem},
    {"select_previous_group_item", &Menu::ScriptSelectPreviousGroupItem},
    {"select_next_group_item", &Menu::ScriptSelectNextGroupItem},
    {"get_previous_group_item", &Menu::ScriptGetPreviousGroupItem},
    {"get_next_group_item", &Menu::ScriptGetNextGroupItem},
    {"select_left_item", &Menu::ScriptSelectDirection<kNavigateLeft>},
    {"select_right_item", &Menu::ScriptSelectDirection<kNavigateRight>},
    {"select_up_item", &Menu::ScriptSelectDirection<kNavigateUp>},
    {"select_down_item", &Menu::ScriptSelectDirection<kNavigateDown>},
    {"show_item", &Menu::ScriptShowItem},
    {"hide_item", &Menu::ScriptHideItem},
    {"refresh_item", &Menu::ScriptRefreshItem},
    {"enable_item", &Menu::ScriptEnableItem},
    {"disable_item", &Menu::ScriptDisableItem},
    {"send_message", &Menu::ScriptSendMessage},
    {"send_item_message", &Menu::ScriptSendItemMessage},
    {"send_group_message", &Menu::ScriptSendGroupMessage},
    {"item_event", &Menu::ScriptItemEvent},
    {"set_screen_anchor", &Menu::ScriptSetScreenAnchor},
    {"get_position_x", &Menu::ScriptGetPositionX},
    {"get_position_y", &Menu::ScriptGetPositionY},
    {"get_position", &Menu::OnRoot<&Part::ScriptGetPosition>},
    {"set_position", &Menu::OnRootItem<&Item::OnRoot<&Part::ScriptSetPosition>>},
    {"move", &Menu::OnRoot<&Part::ScriptMove>},
    {"is_moving", &Menu::OnRoot<&Part::ScriptIsMoving>},
    {"get_bounds", &Menu::ScriptGetBounds},
    {"get_left", &Menu::ScriptGetLeft},
    {"get_right", &Menu::ScriptGetRight},
    {"get_top", &Menu::ScriptGetTop},
    {"get_bottom", &Menu::ScriptGetBottom},
    {"get_width", &Menu::ScriptGetWidth},
    {"get_height", &Menu::ScriptGetHeight},
    {"set_scale", &Menu::OnRoot<&Part::ScriptSetScale>},
    {"set_scale_x", &Menu::OnRoot<&Part::ScriptSetScaleX>},
    {"set_scale_y", &Menu::OnRoot<&Part::ScriptSetScaleY>},
    {"get_scale", &Menu::OnRoot<&Part::ScriptGetScale>},
    {"set_rotation", &Menu::OnRoot<&Part::ScriptSetRotation>},
    {"rotate", &Menu::OnRoot<&Part::ScriptRotate>},
    {"is_rotating", &Menu::OnRoot<&Part::ScriptIsRotating>},
    {"get_rotation", &Menu::OnRoot<&Part::ScriptGetRotation>},
    {"set_rot_velocity", &Menu::OnRoot<&Part::ScriptSetRotVelocity>},
    {"get_rot_velocity", &Menu::OnRoot<&Part::ScriptGetRotVelocity>},
    {"get_origin", &Menu::OnRoot<&Part::ScriptGetOrigin>},
    {"set_origin", &Menu::ScriptSetOrigin},
    {"deactivate_group", &Menu::ScriptDeactivateGroup},
    {"enable_group", &Menu::ScriptEnableGroup},
    {"disable_group", &Menu::ScriptDisableGroup},
    {"hide_group", &Menu::ScriptHideGroup},
    {"show_group", &Menu::ScriptShowGroup},
    {"group_is_visible", &Menu::ScriptGroupIsVisible},
    {"refresh", &Menu::ScriptRefresh},
    {"drag_start", &Menu::ScriptDragStart},
    {"drag_stop", &Menu::ScriptDragStop},
    {"drag_abort", &Menu::ScriptDragAbort},
    {"is_drag_active", &Menu::ScriptIsDragActive},
    {"get_drag_item", &Menu::ScriptGetDragItem},
    {"set_parent", &Menu::ScriptSetParent},
    {"get_parent", &Menu::ScriptGetParent},
    {"get_parent_pane", &Menu::ScriptGetParentPane},
    {"apply_parent_transform", &Menu::ScriptApplyParentTransform},
    {"set_invert_x", &Menu::ScriptSetInvertX},
    {"is_in_transition", &Menu::ScriptIsInTransition},
    {"set_active_in_stack", &Menu::ScriptSetActiveInStack},
    {"is_active_in_stack", &Menu::ScriptIsActiveInStack},
    {"set_alpha", &Menu::OnRootItem<&Item::ScriptSetAlpha>},
    {"play_push", &Menu::ScriptPlayPush},
    {"play_pop", &Menu::ScriptPlayPop},
    {"get_name", &Menu::ScriptGetName},
    {"set_debug", &Menu::ScriptSetDebug},
    {"debug", &Menu::ScriptSetDebug},
    {"dump", &Menu::ScriptDump},
    {"set_item_alpha", &Menu::OnItemById<&Item::ScriptSetAlpha>},
    {"set_item_size", &Menu::OnItemById<&Item::ScriptSetSize>},
    {"set_item_scale", &Menu::OnItemById<&Item::OnRoot<&Part::ScriptSetScale>>},
    {"set_item_origin", &Menu::OnItemRootById<&Part::ScriptSetOrigin>},
    {"set_item_width", &Menu::OnItemById<&Item::ScriptSetWidth>},
    {"set_item_height", &Menu::OnItemById<&Item::ScriptSetHeight>},
    {"set_item_position", &Menu::OnItemById<&Item::OnRoot<&Part::ScriptSetPosition>>},
    {"set_item_position_x", &Menu::OnItemById<&Item::OnRoot<&Part::ScriptSetPositionX>>},
    {"set_item_position_y", &Menu::OnItemById<&Item::OnRoot<&Part::ScriptSetPositionY>>},
    {nullptr, nullptr},
};

template <int (CLubeMenuItem::*Method)(IStack&)>
int CLubeMenu::OnItemById(IStack& stream)
{
    // The id is popped first, so Method finds its own arguments at the front, just as if the
    // script had called the item. For set_item_size(7, 200, 50), item 7 sees 200 and 50.
    CLubeMenuItem* item = FindItemById(PopS32(stream));
    if (!item) {
        stream.Clear();
        return 0;
    }
    return (item->*Method)(stream);
}

// Like OnItemById, but the method runs on the item's root part and bypasses the item's own
// version.
template <int (CLubeMenuItemPart::*Method)(IStack&)>
int CLubeMenu::OnItemRootById(IStack& stream)
{
    CLubeMenuItem* item = FindItemById(PopS32(stream));
    if (!item) {
        stream.Clear();
        return 0;
    }
    return (item->Root().*Method)(stream);
}

// Pushes one value and returns 1, so callers can return its result directly. A null item is passed
// to PushObject as it is.
int CLubeMenu::PushItem(IStack& stream, CLubeMenuItem* item)
{
    CLuaClass<CLubeMenuItem>::PushObject(stream, item);
    return 1;
}

// Lets a script name an item by id or by object, on the same test as the item's PopPartRef. The
// result can be null in both cases.
CLubeMenuItem* CLubeMenu::PopItemRef(IStack& stream)
{
    if (stream.Size() > 0 && stream.IsS32(1) &&
        !stream.IsString(1))
        return FindItemById(PopS32(stream));
    return xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
}

// Moves an item within m_drawOrder, where the front of the vector is drawn as the back. A null or
// absent item leaves the order unchanged.
void CLubeMenu::MoveInDrawOrder(CLubeMenuItem* item, std::size_t to)
{
    const auto at = std::find(m_drawOrder.begin(), m_drawOrder.end(), item);
    if (!item || at == m_drawOrder.end())
        return;
    m_drawOrder.erase(at);
    // The target index applies to the list after the erase, which is one shorter. Bringing an item
    // to the front of four passes 4, and min cuts that to 3, the new end.
    m_drawOrder.insert(m_drawOrder.begin() + static_cast<std::ptrdiff_t>(std::min(to, m_drawOrder.size())), item);
}

int CLubeMenu::ScriptShow(IStack&)
{
    Show();
    return 0;
}

int CLubeMenu::ScriptHide(IStack&)
{
    Hide();
    return 0;
}

int CLubeMenu::ScriptIsVisible(IStack& stream)
{
    stream.PushBool(RootPart().m_visible != 0);
    return 1;
}

int CLubeMenu::ScriptAddItem(IStack& stream)
{
    stream.Error(" lua_add_item is Unimplemented !");
    return 0;
}

int CLubeMenu::ScriptAddItems(IStack& stream)
{
    auto& lua = static_cast<CLuaStack&>(stream);
    if (stream.Size() > 0 && !stream.IsTable(1))
        stream.Error(" parameter mismatch or too few parameters [expected table]");
    // The table is read in place on the Lua stack through its index, so the stream may be cleared
    // only after AddItems returns. With no argument the index passed is 0.
    AddItems(lua.GetLuaState(), stream.Size() > 0 ? lua.Bottom() : 0);
    stream.Clear();
    return 0;
}

int CLubeMenu::ScriptGetItemCount(IStack& stream)
{
    stream.PushU32(static_cast<std::uint32_t>(m_items.size()));
    return 1;
}

// Counts the items of one group. The item list may hold null entries, hence the test before
// m_group is read.
int CLubeMenu::ScriptGetGroupCount(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    stream.PushU32(static_cast<std::uint32_t>(
        std::count_if(m_items.begin(), m_items.end(), [group](const CLubeMenuItem* item) { return item && item->m_group == group; })));
    return 1;
}

int CLubeMenu::ScriptGetItemByIndex(IStack& stream)
{
    const std::int32_t n = PopS32(stream);
    // n is signed, so that 0 and negative numbers fail the range test before n - 1 is used. With
    // three items, 3 reads m_items[2] and 4 gives a null item.
    return PushItem(stream, n >= 1 && n <= static_cast<std::int32_t>(m_items.size()) ? m_items[n - 1] : nullptr);
}

int CLubeMenu::ScriptGetItemById(IStack& stream)
{
    return PushItem(stream, FindItemById(PopS32(stream)));
}

int CLubeMenu::ScriptGetGroupItemByIndex(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    std::int32_t n = PopS32(stream);
    for (CLubeMenuItem* item : m_items) {
        // n counts down on members of the group only, because the group test comes first. For n =
        // 2 the first member brings it to 1 and the second to 0, which is the one returned. An n
        // of 0 passes to -1 and finds nothing.
        if (item && item->m_group == group && --n == 0)
            return PushItem(stream, item);
    }
    return PushItem(stream, nullptr);
}

int CLubeMenu::ScriptGetSelectedItem(IStack& stream)
{
    return PushItem(stream, m_selectedItem);
}

int CLubeMenu::ScriptGetItemIndex(IStack& stream)
{
    const CLubeMenuItem* item = xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
    // Position in the whole list, from 1: IndexOf 0 becomes 1. If no item object was passed the
    // result is -1, and an IndexOf of -1 comes out as 0.
    stream.PushS32(item ? IndexOf(item) + 1 : -1);
    return 1;
}

// Position within the group, from 1, with other groups' items not counted. The group is popped
// before the item, so the script passes them in that order. An item outside the group gives -1.
int CLubeMenu::ScriptGetGroupItemIndex(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    const CLubeMenuItem* wanted = xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
    std::int32_t position = 0;
    for (const CLubeMenuItem* item : m_items) {
        if (!item || item->m_group != group)
            continue;
        ++position;
        if (item == wanted) {
            stream.PushS32(position);
            return 1;
        }
    }
    stream.PushS32(-1);
    return 1;
}

// Index in the whole list of the group's first member, from 1, or 0 if the group has none. For
// items of groups 5, 5 and 7, asking for 7 gives 3.
int CLubeMenu::ScriptGetGroupStartIndex(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i] && m_items[i]->m_group == group) {
            stream.PushU32(static_cast<std::uint32_t>(i + 1));
            return 1;
        }
    }
    stream.PushU32(0);
    return 1;
}

// Front means the end of m_drawOrder, the entry HandlePointer tests first.
int CLubeMenu::ScriptBringItemToFront(IStack& stream)
{
    MoveInDrawOrder(PopItemRef(stream), m_drawOrder.size());
    return 0;
}

int CLubeMenu::ScriptSendItemToBack(IStack& stream)
{
    MoveInDrawOrder(PopItemRef(stream), 0);
    return 0;
}

int CLubeMenu::ScriptBringItemToGroupFront(IStack& stream)
{
    CLubeMenuItem* item = PopItemRef(stream);
    if (!item)
        return 0;
    // Finds the group's last place in the draw order. In x, a, b, c with a, b and c in one group,
    // moving a finds 3; erasing a leaves x, b, c, and the insert at 3 gives x, b, c, a. The shift
    // caused by the erase puts the item just after the old last member.
    std::size_t last = 0;
    for (std::size_t i = 0; i < m_drawOrder.size(); ++i) {
        if (m_drawOrder[i] && m_drawOrder[i]->m_group == item->m_group)
            last = i;
    }
    MoveInDrawOrder(item, last);
    return 0;
}

int CLubeMenu::ScriptSendItemToGroupBack(IStack& stream)
{
    CLubeMenuItem* item = PopItemRef(stream);
    if (!item)
        return 0;
    // Finds the group's first place. The item is in the group, so it stands there or later, and
    // erasing it does not move that place: in x, a, b, c, moving c to 1 gives x, c, a, b.
    std::size_t first = 0;
    for (std::size_t i = 0; i < m_drawOrder.size(); ++i) {
        if (m_drawOrder[i] && m_drawOrder[i]->m_group == item->m_group) {
            first = i;
            break;
        }
    }
    MoveInDrawOrder(item, first);
    return 0;
}

int CLubeMenu::ScriptGetFrontmostItem(IStack& stream)
{
    // An empty draw order gives a null item, which avoids calling back() on an empty vector.
    return PushItem(stream, m_drawOrder.empty() ? nullptr : m_drawOrder.back());
}

int CLubeMenu::ScriptGetBackmostItem(IStack& stream)
{
    return PushItem(stream, m_drawOrder.empty() ? nullptr : m_drawOrder.front());
}

int CLubeMenu::ScriptActivateSelectedItem(IStack& stream)
{
    // Reports whether an item was selected, as ActivateSelected does.
    stream.PushBool(ActivateSelected());
    return 1;
}

namespace {

// Moves the selection to the item (the old one deselected), then activates it.
void SelectAndActivate(CLubeMenu& menu, CLubeMenuItem* item)
{
    // Without force, an item that is already selected is not selected anew, just activated.
    // ActivateSelected works on m_selectedItem, so if Select moves the selection on, the newly
    // selected item is the one activated.
    menu.SelectItem(item, false);
    menu.ActivateSelected();
}

}  // namespace

int CLubeMenu::ScriptActivateItem(IStack& stream)
{
    if (CLubeMenuItem* item = xk_Lube_PopObjectOf<CLubeMenuItem>(stream))
        SelectAndActivate(*this, item);
    return 0;
}

int CLubeMenu::ScriptActivateItemById(IStack& stream)
{
    CLubeMenuItem* item = FindItemById(PopS32(stream));
    if (item)
        SelectAndActivate(*this, item);
    // True says that the id was found; it does not report what the activation did.
    stream.PushBool(item != nullptr);
    return 1;
}

// Activates an item without touching the selection, in contrast to ScriptActivateItemById. A
// disabled item is refused, and the pushed value is true only when Activate was called.
int CLubeMenu::ScriptStealthActivateItemById(IStack& stream)
{
    CLubeMenuItem* item = FindItemById(PopS32(stream));
    const bool run = item && item->m_enabled;
    if (run)
        item->Activate();
    stream.PushBool(run);
    return 1;
}

int CLubeMenu::ScriptStealthActivateItem(IStack& stream)
{
    // Same rule as the by-id form, but nothing is pushed.
    CLubeMenuItem* item = xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
    if (item && item->m_enabled)
        item->Activate();
    return 0;
}

// Takes an item object and an optional force flag. When no item object comes off the stream,
// SelectItem receives null, which deselects the present item and leaves none selected.
int CLubeMenu::ScriptSelectItem(IStack& stream)
{
    CLubeMenuItem* item = xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
    SelectItem(item, PopOptionalBool(stream));
    return 0;
}

int CLubeMenu::ScriptSelectItemById(IStack& stream)
{
    CLubeMenuItem* item = FindItemById(PopS32(stream));
    // The flag is popped before the item is tested, so the arguments are consumed whether or not
    // the selection takes place. Unlike ScriptSelectItem, an unknown or unfocusable item leaves
    // the selection as it was.
    const bool force = PopOptionalBool(stream);
    if (item && item->IsFocusable())
        SelectItem(item, force);
    return 0;
}

int CLubeMenu::ScriptSelectItemByIndex(IStack& stream)
{
    const std::int32_t n = PopS32(stream);
    const bool force = PopOptionalBool(stream);
    // The range test must stand first, as it protects both reads of m_items[n - 1]; the null test
    // then protects IsFocusable.
    if (n >= 1 && n <= static_cast<std::int32_t>(m_items.size()) && m_items[n - 1] && m_items[n - 1]->IsFocusable())
        SelectItem(m_items[n - 1], force);
    return 0;
}

namespace {

// Common end of the stepping calls. Wrapping can lead back to the item already selected; that
// counts as no move, so nothing is selected again and the script gets false.
int Step(IStack& stream, CLubeMenu& menu, CLubeMenuItem* target)
{
    const bool moved = target && target != menu.GetSelectedItem();
    if (moved)
        menu.SelectItem(target, false);
    stream.PushBool(moved);
    return 1;
}

}  // namespace

int CLubeMenu::ScriptSelectPreviousItem(IStack& stream)
{
    // The arguments mean: start from the selection, skip disabled or hidden items, accept any
    // group.
    return Step(stream, *this, m_items.empty() ? nullptr : PreviousItem(nullptr, true, -1));
}

int CLubeMenu::ScriptSelectNextItem(IStack& stream)
{
    return Step(stream, *this, m_items.empty() ? nullptr : NextItem(nullptr, true, -1));
}

int CLubeMenu::ScriptSetSelectionWrapping(IStack& stream)
{
    // The value goes straight into the member. It affects both the select and the get forms of
    // stepping.
    stream.PopBool(m_selectionWrapping);
    return 0;
}

int CLubeMenu::ScriptGetPreviousItem(IStack& stream)
{
    // The get form passes false for visibleOnly, so it can return a hidden or disabled item that
    // select_previous_item would step over. The selection is not changed.
    return PushItem(stream, PreviousItem(nullptr, false, -1));
}

int CLubeMenu::ScriptGetNextItem(IStack& stream)
{
    return PushItem(stream, NextItem(nullptr, false, -1));
}

int CLubeMenu::ScriptSelectPreviousGroupItem(IStack& stream)
{
    // The same step as ScriptSelectPreviousItem, limited to candidates of this group.
    const std::int32_t group = PopS32(stream);
    return Step(stream, *this, m_items.empty() ? nullptr : PreviousItem(nullptr, true, group));
}

int CLubeMenu::ScriptSelectNextGroupItem(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    return Step(stream, *this, m_items.empty() ? nullptr : NextItem(nullptr, true, group));
}

int CLubeMenu::ScriptGetPreviousGroupItem(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    // The starting item is optional. Without it, or if no object comes off, PreviousItem receives
    // null and starts from the selection.
    CLubeMenuItem* from = stream.Size() > 0 ? xk_Lube_PopObjectOf<CLubeMenuItem>(stream) : nullptr;
    return PushItem(stream, PreviousItem(from, false, group));
}

int CLubeMenu::ScriptGetNextGroupItem(IStack& stream)
{
    const std::int32_t group = PopS32(stream);
    CLubeMenuItem* from = stream.Size() > 0 ? xk_Lube_PopObjectOf<CLubeMenuItem>(stream) : nullptr;
    return PushItem(stream, NextItem(from, false, group));
}

template <int Direction>
int CLubeMenu::ScriptSelectDirection(IStack& stream)
{
    // The direction is fixed by the table row as a template argument, so the script passes
    // nothing. The result tells whether the selection moved.
    stream.PushBool(SelectInDirection(Direction));
    return 1;
}

// Sets the flag on the item's root part directly. Stepping with visibleOnly reads the same flag,
// so showing or hiding an item also decides whether select_next_item can land on it.
int CLubeMenu::ScriptShowItem(IStack& stream)
{
    if (CLubeMenuItem* item = FindItemById(PopS32(stream)))
        item->Root().m_visible = 1;
    return 0;
}

int CLubeMenu::ScriptHideItem(IStack& stream)
{
    if (CLubeMenuItem* item = FindItemById(PopS32(stream)))
        item->Root().m_visible = 0;
    return 0;
}

int CLubeMenu::ScriptRefreshItem(IStack& stream)
{
    // Marks the item just as its own refresh method does; the work is left for later.
    if (CLubeMenuItem* item = FindItemById(PopS32(stream)))
        item->m_refreshRequested = 1;
    return 0;
}

int CLubeMenu::ScriptEnableItem(IStack& stream)
{
    // Goes through Enable rather than writing m_enabled, so whatever the item does on enabling is
    // kept.
    if (CLubeMenuItem* item = FindItemById(PopS32(stream)))
        item->Enable();
    return 0;
}

int CLubeMenu::ScriptDisableItem(IStack& stream)
{
    if (CLubeMenuItem* item = FindItemById(PopS32(stream)))
        item->Disable();
    return 0;
}

int CLubeMenu::ScriptSendMessage(IStack& stream)
{
    CallHandler(kMenuOnMessage, stream);
    // The stream carries the arguments in and the results out, so its size after the call is the
    // number of results.
    return stream.Size();
}

int CLubeMenu::ScriptSendItemMessage(IStack& stream)
{
    // The id comes off first and the item's handler receives the remaining arguments. For an
    // unknown id the stream is cleared, so that those arguments are not taken for results.
    CLubeMenuItem* item = FindItemById(PopS32(stream));
    if (!item) {
        stream.Clear();
        return 0;
    }
    item->CallHandler(kItemOnMessage, stream);
    return stream.Size();
}

// Sends a number and a table to every item of a group. Handler results are not returned to the
// script.
int CLubeMenu::ScriptSendGroupMessage(IStack& stream)
{
    auto& lua = static_cast<CLuaStack&>(stream);
    lua_State* L = lua.GetLuaState();
    const std::int32_t group = PopS32(stream);
    std::uint32_t number = 0;
    stream.PopU32(number);
    const bool table = stream.Size() > 0 && stream.IsTable(1);
    // Taken after the two pops, when the table is the first argument left. The index stays valid
    // during the loop because the stream is not cleared until the end.
    const int tableIndex = table ? lua.Bottom() : 0;
    // Loops over a copy of the list: a handler may change m_items, which would invalidate
    // iterators into it.
    for (CLubeMenuItem* item : std::vector<CLubeMenuItem*>(m_items)) {
        if (!item || item->m_group != group)
            continue;
        // A fresh stream per item keeps one handler's leftovers away from the next.
        LubeCallStream call(GetHost());
        call.PushU32(number);
        // lua_pushvalue copies a reference, so the items share the script's table and a change
        // made by one handler is seen by the next. Without a table, each item gets a new empty
        // one.
        if (table)
            lua_pushvalue(L, tableIndex);
        else
            lua_newtable(L);
        // Moves the value from the caller's stack to the call's stack, leaving the caller's at its
        // former height. Both must belong to the same Lua state family.
        lua_xmove(L, call.GetLuaState(), 1);
        item->CallHandler(kItemOnMessage, call);
    }
    stream.Clear();
    return 0;
}

// Reports an event about an item to the menu's own handler, not the item's. The handler gets the
// item and then the number, and its results are dropped.
int CLubeMenu::ScriptItemEvent(IStack& stream)
{
    CLubeMenuItem* item = xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
    const std::int32_t number = PopS32(stream);
    LubeCallStream call(GetHost());
    CLuaClass<CLubeMenuItem>::PushObject(call, item);
    call.PushS32(number);
    CallHandler(kMenuOnItemEvent, call);
    return 0;
}

int CLubeMenu::ScriptSetScreenAnchor(IStack& stream)
{
    // The anchor is stored before ReAnchor runs, since that is what must take the new value into
    // account.
    stream.PopS32(RootPart().m_screenAnchor);
    // The menu keeps to its edges from now on, not only from the window's next change of size.
    ReAnchor();
    return 0;
}

int CLubeMenu::ScriptGetPositionX(IStack& stream)
{
    stream.PushScalar(RootPart().m_position.x);
    return 1;
}

int CLubeMenu::ScriptGetPositionY(IStack& stream)
{
    stream.PushScalar(RootPart().m_position.y);
    return 1;
}

int CLubeMenu::ScriptGetBounds(IStack& stream)
{
    // The order is top, left, right, bottom. Scripts unpack the four values by position, so it
    // must not be rearranged.
    stream.PushScalar(GetTop()).PushScalar(GetLeft()).PushScalar(GetRight()).PushScalar(GetBottom());
    return 4;
}

int CLubeMenu::ScriptGetLeft(IStack& stream)
{
    stream.PushScalar(GetLeft());
    return 1;
}

int CLubeMenu::ScriptGetRight(IStack& stream)
{
    stream.PushScalar(GetRight());
    return 1;
}

int CLubeMenu::ScriptGetTop(IStack& stream)
{
    stream.PushScalar(GetTop());
    return 1;
}

int CLubeMenu::ScriptGetBottom(IStack& stream)
{
    stream.PushScalar(GetBottom());
    return 1;
}

int CLubeMenu::ScriptGetWidth(IStack& stream)
{
    // Derived from the edges rather than read from m_size: a right edge of 640 and a left edge of
    // 100 give 540.
    stream.PushScalar(GetRight() - GetLeft());
    return 1;
}

int CLubeMenu::ScriptGetHeight(IStack& stream)
{
    stream.PushScalar(GetBottom() - GetTop());
    return 1;
}

int CLubeMenu::ScriptSetOrigin(IStack& stream)
{
    float x = 0.0f;
    float y = 0.0f;
    stream.PopScalar(x).PopScalar(y);
    // Both coordinates are popped before SetOrigin, so the root receives them in one call.
    RootPart().SetOrigin(x, y);
    return 0;
}

namespace {

// Pops the group, then applies the action to its members. The action may run item handlers that
// change the menu's list, so the loop works on a copy. It returns 0 results; a caller that pushes
// something must return its own count.
template <class Action>
int ForGroup(IStack& stream, const std::vector<CLubeMenuItem*>& items, Action action)
{
    std::int32_t group = 0;
    stream.PopS32(group);
    for (CLubeMenuItem* item : std::vector<CLubeMenuItem*>(items)) {
        if (item && item->m_group == group)
            action(*item);
    }
    return 0;
}

}  // namespace

// Deactivates the group's members one by one; the selection is not touched by this method itself.
int CLubeMenu::ScriptDeactivateGroup(IStack& stream)
{
    return ForGroup(stream, m_items, [](CLubeMenuItem& item) { item.Deactivate(); });
}

int CLubeMenu::ScriptEnableGroup(IStack& stream)
{
    return ForGroup(stream, m_items, [](CLubeMenuItem& item) { item.Enable(); });
}

int CLubeMenu::ScriptDisableGroup(IStack& stream)
{
    return ForGroup(stream, m_items, [](CLubeMenuItem& item) { item.Disable(); });
}

int CLubeMenu::ScriptHideGroup(IStack& stream)
{
    // Writes the root's flag as ScriptHideItem does, so hidden members are passed over by the
    // selecting steps.
    return ForGroup(stream, m_items, [](CLubeMenuItem& item) { item.Root().m_visible = 0; });
}

int CLubeMenu::ScriptShowGroup(IStack& stream)
{
    return ForGroup(stream, m_items, [](CLubeMenuItem& item) { item.Root().m_visible = 1; });
}

int CLubeMenu::ScriptGroupIsVisible(IStack& stream)
{
    // Starts true if the menu has items, and one hidden member turns it false for good. An empty
    // menu gives false; a group without members in a menu that has items gives true.
    bool visible = !m_items.empty();
    ForGroup(stream, m_items, [&visible](CLubeMenuItem& item) { visible = visible && item.Root().m_visible; });
    // ForGroup has already popped the group, and its own result count is ignored, since one value
    // is pushed here.
    stream.PushBool(visible);
    return 1;
}

int CLubeMenu::ScriptRefresh(IStack&)
{
    // Leaves a mark for later; the menu is not rebuilt within the call, so a handler can ask for a
    // refresh while it runs.
    m_refreshPending = true;
    return 0;
}

// Begins a drag with the item and an optional source item. From then on HandlePointer places the
// dragged item at the pointer and reports only drag targets.
int CLubeMenu::ScriptDragStart(IStack& stream)
{
    m_dragItem = xk_Lube_PopObjectOf<CLubeMenuItem>(stream);
    m_dragSource = stream.Size() > 0 ? xk_Lube_PopObjectOf<CLubeMenuItem>(stream) : nullptr;
    if (m_dragItem)
        m_dragStart = m_dragItem->Root().m_position;
    return 0;
}

// Ends the drag and leaves the item where the pointer last placed it.
int CLubeMenu::ScriptDragStop(IStack&)
{
    m_dragItem = nullptr;
    m_dragSource = nullptr;
    return 0;
}

int CLubeMenu::ScriptDragAbort(IStack&)
{
    // Without a drag in progress there is no valid start position to return to, so an abort after
    // drag_stop moves nothing.
    if (!m_dragItem)
        return 0;
    // Uses the same PlaceAt as the pointer step, and must run before m_dragItem is cleared.
    m_dragItem->Root().PlaceAt(m_dragStart.x, m_dragStart.y);
    m_dragItem = nullptr;
    m_dragSource = nullptr;
    return 0;
}

int CLubeMenu::ScriptIsDragActive(IStack& stream)
{
    stream.PushBool(m_dragItem != nullptr);
    return 1;
}

int CLubeMenu::ScriptGetDragItem(IStack& stream)
{
    return PushItem(stream, m_dragItem);
}

int CLubeMenu::ScriptSetParent(IStack& stream)
{
    m_parentMenu = xk_Lube_PopObjectOf<CLubeMenu>(stream);
    // Set to true ahead of the optional second argument, so set_parent with just a menu turns the
    // parent transform on, even if apply_parent_transform had turned it off.
    m_applyParentTransform = true;
    if (stream.Size() > 0)
        stream.PopBool(m_applyParentTransform);
    return 0;
}

int CLubeMenu::ScriptGetParent(IStack& stream)
{
    CLuaClass<CLubeMenu>::PushObject(stream, m_parentMenu);
    return 1;
}

int CLubeMenu::ScriptGetParentPane(IStack& stream)
{
    // The pane is held under another type, so the cast checks that it really is a part. A null
    // pane or a failed cast both lead to nil.
    CLubeMenuItemPart* pane = dynamic_cast<CLubeMenuItemPart*>(m_parentPane);
    if (pane)
        pane->PushScriptObject(stream);
    else
        stream.PushNil();
    return 1;
}

int CLubeMenu::ScriptApplyParentTransform(IStack& stream)
{
    // Changes the flag alone and keeps the parent, for use after set_parent.
    stream.PopBool(m_applyParentTransform);
    return 0;
}

int CLubeMenu::ScriptSetInvertX(IStack& stream)
{
    stream.PopBool(m_invertX);
    return 0;
}

int CLubeMenu::ScriptIsInTransition(IStack& stream)
{
    // The same test makes HandleInput and HandlePointer return early, so a script can learn from
    // it whether the menu takes input at present.
    stream.PushBool(IsInTransition());
    return 1;
}

int CLubeMenu::ScriptSetActiveInStack(IStack& stream)
{
    bool active = false;
    stream.PopBool(active);
    // A repeated call with the same state stops here; otherwise the selected item would be
    // selected again each time.
    if (active == m_activeInStack)
        return 0;
    m_activeInStack = active;
    // Cleared on both entering and leaving, so a result from before the change does not carry
    // over.
    m_handledInput = false;
    if (active)
        ShowSelection();
    return 0;
}

int CLubeMenu::ScriptIsActiveInStack(IStack& stream)
{
    stream.PushBool(m_activeInStack);
    return 1;
}

int CLubeMenu::ScriptPlayPush(IStack&)
{
    PlayPush();
    return 0;
}

int CLubeMenu::ScriptPlayPop(IStack&)
{
    PlayPop();
    return 0;
}

int CLubeMenu::ScriptGetName(IStack& stream)
{
    // An unnamed menu gives nil, which a script can tell apart from an empty name.
    if (m_named)
        stream.PushCString(m_name.c_str());
    else
        stream.PushNil();
    return 1;
}

int CLubeMenu::ScriptSetDebug(IStack& stream)
{
    stream.PopBool(m_debugView);
    return 0;
}

int CLubeMenu::ScriptDump(IStack& stream)
{
    // The dump needs the raw Lua state, so the stream is cast to CLuaStack. The method is valid
    // only for streams of that type.
    Dump(static_cast<CLuaStack&>(stream).GetLuaState());
    return 0;
}

}  // namespace XK
