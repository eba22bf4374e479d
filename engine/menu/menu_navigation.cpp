// Menu selection, stepping, directional navigation, the input step and the pointer step.
#include "engine/menu/menu.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/handler_call.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/console/debug_print.h"

#include <cmath>

namespace XK {

// Keeps a menu's single selection in m_selectedItem and moves it by script, by list order, by
// direction or by pointer. SelectItem is the usual way to change it; the stepping methods merely
// find a target, and SelectNearestInDirection makes the change itself. HandleInput offers an input
// to listeners, then the selected item, then the menu's script, and stops at the first that
// handles it. HandlePointer maps the pointer into menu space, finds the item under it and also
// drives dragging. Item and menu handlers may change the selection, so m_selectedItem is tested
// again after they run.
void CLubeMenu::SelectItem(CLubeMenuItem* item, bool force)
{
    // Selecting the present item again is a no-op unless forced. With force, Select runs a second
    // time on it with no Deselect before, because the next test skips the item that stays
    // selected.
    if (!force && item == m_selectedItem)
        return;
    if (m_selectedItem && m_selectedItem != item)
        m_selectedItem->Deselect();
    // The pointer is updated before Select, so code reached from Select already sees the new
    // selection. A null item leaves the menu with nothing selected.
    m_selectedItem = item;
    if (item)
        item->Select();
}

void CLubeMenu::ShowSelection()
{
    if (m_selectedItem)
        m_selectedItem->Select();
}

// With m_freeFocus the selection survives and is selected afresh; otherwise it is deselected and
// dropped.
void CLubeMenu::LoseFocus()
{
    m_selectionShown = m_freeFocus;
    if (m_freeFocus) {
        ShowSelection();
        return;
    }
    if (m_selectedItem)
        m_selectedItem->Deselect();
    m_selectedItem = nullptr;
}

// True means that an item was selected and Activate was called, not that the activation had an
// effect.
bool CLubeMenu::ActivateSelected()
{
    if (!m_selectedItem)
        return false;
    m_selectedItem->Activate();
    return true;
}

// The common filter for stepping. Group -1 accepts every group. A null, unfocusable or
// unselectable item is refused in both modes; visibleOnly further asks for an enabled item with a
// visible root.
bool CLubeMenu::IsCandidate(const CLubeMenuItem* item, bool visibleOnly, std::int32_t group) const
{
    if (!item || item->m_notFocusable || !item->m_selectable)
        return false;
    if (visibleOnly && !(item->m_enabled && item->Root().m_visible))
        return false;
    return group == -1 || item->m_group == group;
}

CLubeMenuItem* CLubeMenu::FindFirstItem(bool visibleOnly)
{
    for (CLubeMenuItem* item : m_items) {
        if (IsCandidate(item, visibleOnly, -1))
            return item;
    }
    return nullptr;
}

CLubeMenuItem* CLubeMenu::FindLastItem(bool visibleOnly, std::int32_t group)
{
    // Testing i-- > 0 lets an unsigned index count down to 0 and stop; an empty list never enters
    // the loop.
    for (std::size_t i = m_items.size(); i-- > 0;) {
        if (IsCandidate(m_items[i], visibleOnly, group))
            return m_items[i];
    }
    return nullptr;
}

// Searches forward from the given item, or from the selection when none is given. It changes
// nothing, so the caller decides whether to select the result. With neither a given nor a selected
// item, the search is skipped and only wrapping can supply a result.
CLubeMenuItem* CLubeMenu::NextItem(CLubeMenuItem* from, bool visibleOnly, std::int32_t group)
{
    if (m_items.empty())
        return nullptr;
    CLubeMenuItem* reference = from ? from : m_selectedItem;
    CLubeMenuItem* found = nullptr;
    if (reference) {
        std::size_t start = 0;
        // A reference that passes the filter is stepped past: at index 2 of five items, the search
        // covers 3 and 4. One that fails it gives no starting point, so the search begins at 0. A
        // passing reference that is not in the list starts at the end and finds nothing.
        if (IsCandidate(reference, visibleOnly, group)) {
            const int at = IndexOf(reference);
            start = at < 0 ? m_items.size() : static_cast<std::size_t>(at) + 1;
        }
        for (std::size_t i = start; i < m_items.size() && !found; ++i) {
            if (IsCandidate(m_items[i], visibleOnly, group))
                found = m_items[i];
        }
    }
    if (!found && m_selectionWrapping)
        found = FindFirstItem(visibleOnly);
    return found;
}

CLubeMenuItem* CLubeMenu::PreviousItem(CLubeMenuItem* from, bool visibleOnly, std::int32_t group)
{
    if (m_items.empty())
        return nullptr;
    CLubeMenuItem* reference = from ? from : m_selectedItem;
    CLubeMenuItem* found = nullptr;
    if (reference) {
        // Mirror of NextItem: end is exclusive, so a reference at index 2 leads to 1 and then 0,
        // and a reference that fails the filter starts the search from the last item.
        std::size_t end = m_items.size();
        if (IsCandidate(reference, visibleOnly, group)) {
            const int at = IndexOf(reference);
            end = at < 0 ? 0 : static_cast<std::size_t>(at);
        }
        for (std::size_t i = end; i-- > 0 && !found;) {
            if (IsCandidate(m_items[i], visibleOnly, group))
                found = m_items[i];
        }
    }
    if (!found && m_selectionWrapping)
        found = FindLastItem(visibleOnly, group);
    return found;
}

// Returns true if the selection moved. With nothing selected yet, NextItem picks the starting item
// and the direction plays no part.
bool CLubeMenu::SelectInDirection(int direction)
{
    if (!m_selectedItem) {
        if (m_items.empty())
            return false;
        CLubeMenuItem* target = NextItem(nullptr, true, -1);
        if (!target)
            return false;
        SelectItem(target, false);
        return true;
    }
    // An explicit link by id goes before geometry. A link to the item itself returns false at
    // once, which stops movement that way instead of falling through to the nearest-item search.
    CLubeMenuItem* target = FindItemById(m_selectedItem->m_navigation[direction]);
    if (target && target->IsFocusable() && !target->m_notFocusable) {
        if (target == m_selectedItem)
            return false;
        SelectItem(target, false);
        return true;
    }
    // Order matters, as the direction indexes this table: 0 is negative y, 1 positive y, 2
    // negative x and 3 positive x.
    static constexpr xkV2 kDirections[4] = {{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}};
    return SelectNearestInDirection(kDirections[direction & 3]);
}

bool CLubeMenu::SelectNearestInDirection(xkV2 direction)
{
    if (!m_selectedItem) {
        if (m_items.empty())
            return false;
        CLubeMenuItem* target = NextItem(nullptr, true, -1);
        if (!target)
            return false;
        SelectItem(target, false);
        return true;
    }
    // Limits on the cosine between the wanted direction and the line to an item, tried from narrow
    // to wide. Going right from (0, 0), an item at (100, 10) has 0.995 and passes the first band;
    // one at (30, 30) has about 0.707 and passes just the third. The first item wins although it
    // is farther away.
    static constexpr float kBands[3] = {0.924f, 0.71f, 0.017f};
    const xkV2 from = m_selectedItem->Root().m_position;
    CLubeMenuItem* target = nullptr;
    for (float band : kBands) {
        float best = 0.0f;
        for (CLubeMenuItem* item : m_items) {
            if (!item || item->m_notFocusable || !item->IsFocusable() || item == m_selectedItem)
                continue;
            const float dx = item->Root().m_position.x - from.x;
            const float dy = item->Root().m_position.y - from.y;
            const float distance2 = dx * dx + dy * dy;
            // An item at the same spot has no direction, and the division by length below would be
            // by zero.
            if (distance2 == 0.0f)
                continue;
            const float length = std::sqrt(distance2);
            const float alignment = direction.x * (dx / length) + direction.y * (dy / length);
            // Inside a band the nearest item wins. Squared distances order the same way as
            // distances, and best has no meaning until target is set, hence the !target test. On a
            // tie the earlier item in the list stays.
            if (alignment > band && (!target || distance2 < best)) {
                target = item;
                best = distance2;
            }
        }
        if (target)
            break;
    }
    if (!target)
        return false;
    if (m_selectedItem->m_enabled)
        m_selectedItem->Deselect();
    // This path does not go through SelectItem. The pointer and m_selected are both set before
    // kItemOnSelect is called, so the handler sees the finished change.
    m_selectedItem = target;
    target->m_selected = 1;
    target->Call(kItemOnSelect);
    return true;
}

bool CLubeMenu::SendInput(ILubeInput* input)
{
    if (m_scriptRow == -1)
        return false;
    LubeCallStream stream(*m_host);
    xk_LubeInput_Push(stream, input);
    CallHandler(kMenuOnInput, stream);
    bool handled = false;
    // The input counts as handled only if the script left a first result that reads as a boolean
    // and is true; no result, or another type, means not handled.
    return stream.Size() > 0 && stream.PeekBool(0, &handled) && handled;
}

void CLubeMenu::SendMouse(ILubeInput* input, float x, float y)
{
    // Moves without a pointer event stop here, so the script's mouse handler is not run for them.
    if (!input || !xk_LubeInput_AnyPointerEvent(*input))
        return;
    LubeCallStream stream(*m_host);
    xk_LubeInput_Push(stream, input);
    stream.PushScalar(x).PushScalar(y);
    CallHandler(kMenuOnMouse, stream);
}

// A null item tells the script that the pointer is over no item; HandlePointer uses it that way.
void CLubeMenu::SendMouseOverItem(CLubeMenuItem* item)
{
    LubeCallStream stream(*m_host);
    CLuaClass<CLubeMenuItem>::PushObject(stream, item);
    CallHandler(kMenuOnMouseOverItem, stream);
}

bool CLubeMenu::HandleInput(ILubeInput* input)
{
    if (IsInTransition())
        return false;
    const char* name = m_named ? m_name.c_str() : "";
    bool handled = false;
    // The size is read afresh on each pass, since an item's Input may change the list. A listener
    // that is also the selected item and declines here is asked a second time below.
    for (std::size_t i = 0; i < m_items.size() && !handled; ++i) {
        CLubeMenuItem* item = m_items[i];
        if (item && item->m_inputListener && item->Input(input)) {
            xk_DebugTrace("### [%s] Listener item %d handled input", name, item->m_itemId);
            handled = true;
        }
    }
    if (!handled && m_selectedItem && m_selectedItem->Input(input)) {
        // The selection was non-null when Input was called; it is tested again because Input may
        // have cleared it.
        xk_DebugTrace("### [%s] Item %d handled input", name, m_selectedItem ? m_selectedItem->m_itemId : -1);
        handled = true;
    }
    if (!handled && SendInput(input)) {
        xk_DebugTrace("### [%s] Menu handled input", name);
        handled = true;
    }
    m_handledInput = handled;
    return handled;
}

bool CLubeMenu::HandlePointer(float x, float y, ILubeInput* input)
{
    if (IsInTransition())
        return false;
    xkM23 inverse;
    if (xk_M23_Invert(&inverse, GetTransform(nullptr)))
        return false;  // a menu scaled to nothing takes no pointer
    // From here on q is in the menu's own space, where items are hit-tested, dragged and reported
    // to scripts.
    xkV2 q{x, y};
    xk_M23_TransformPointInPlace(&q, inverse);
    const bool pressHeld = input && xk_LubeInput_IsPressHeld(*input);
    // A press ends with its release wherever the pointer is: one that ended over an item must not
    // hold back the next click on another item.
    if (!pressHeld)
        m_pressed = false;
    // Remembers which item was selected while a press is in progress. If Mouse later moves the
    // selection, the two differ and the menu's own mouse handler is skipped for that step.
    CLubeMenuItem* pressedSelection = m_pressed ? m_selectedItem : nullptr;
    bool hitSelected = false;
    bool overItem = false;
    // While a press is held without a drag, no hit test is made, so the selected item goes on
    // receiving the pointer even after it has left the item.
    if (!pressHeld || m_dragItem) {
        bool scan = true;
        if (m_selectedItem && m_selectedItem->Contains(q.x, q.y) && m_selectedItem->IsFocusable()) {
            hitSelected = true;
            // Over the selected item there is no need to look further, except in a drag, when
            // another item beneath may be the drop target.
            scan = m_dragItem != nullptr;
        }
        // The end of m_drawOrder is the front, so walking backwards meets the topmost item first.
        for (std::size_t i = m_drawOrder.size(); scan && i-- > 0;) {
            CLubeMenuItem* item = m_drawOrder[i];
            if (!item || !item->Contains(q.x, q.y) || !item->IsFocusable())
                continue;
            overItem = true;
            // In a drag only items marked as drag targets are reported. Setting hitSelected here
            // sends the pointer on to whichever item is selected once the mouse-over handler has
            // run, which may be this one.
            if ((!m_dragItem || item->m_dragTarget) && item != m_selectedItem) {
                hitSelected = true;
                SendMouseOverItem(item);
                scan = false;
            }
        }
        if (m_freeFocus && m_selectedItem && !hitSelected) {
            m_selectedItem->Mouse(q.x, q.y, input);
            SendMouseOverItem(nullptr);
        }
    }
    if (m_selectedItem && (hitSelected || pressHeld)) {
        m_selectedItem->Mouse(q.x, q.y, input);
        if (m_selectedItem && !m_dragItem && (!m_pressed || m_selectedItem == pressedSelection)) {
            if (!m_dragSource || m_dragSource != m_selectedItem)
                SendMouse(input, q.x, q.y);
            else if (!m_selectedItem->Contains(q.x, q.y))
                SendMouseOverItem(nullptr);
        }
    } else if (overItem || m_mouseCapture) {
        SendMouse(input, q.x, q.y);
    }
    if (m_dragItem) {
        // The dragged item follows the pointer at each step. A left release calls Deactivate if
        // the item is enabled; m_dragItem itself is not cleared in this block.
        m_dragItem->Root().PlaceAt(q.x, q.y);
        if (input && input->IsLeftRelease() && m_dragItem->m_enabled)
            m_dragItem->Deactivate();
    }
    if (overItem || hitSelected) {
        // m_pressed is set only for a click over an item. It then keeps the return value true
        // until the press is released, so a pointer that slides off the items is still claimed by
        // this menu.
        if (input && (input->IsLeftClick() || input->IsRightClick() || input->IsMiddleClick()))
            m_pressed = true;
        return true;
    }
    return m_pressed || m_mouseCapture;
}

}  // namespace XK
