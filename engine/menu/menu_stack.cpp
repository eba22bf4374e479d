// Menu stacks: pushes and pops, the popping list, update, drawing, input and the pointer step.
#include "engine/menu/menu_stack.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/handler_call.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/menu.h"
#include "engine/menu/properties.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace XK {

// The root item is made here and used unchecked by GetLocalTransform, Update and Render, so it
// must exist for the whole life of the stack. Menus are held as plain pointers, so destroying the
// stack deletes none of them.
CLubeMenuStack::CLubeMenuStack() : m_rootItem(std::make_unique<CLubeMenuItem>()) {}

CLubeMenuStack::~CLubeMenuStack() = default;

// Null only drops the focus. For a real menu the selection step is left to the next Update through
// m_focusChanged, and if the pointer was over a menu, HandlePointer is asked to test again even
// without a pointer event.
void CLubeMenuStack::SetFocus(CLubeMenu* menu)
{
    m_focus = menu;
    if (!menu)
        return;
    if (m_pointerOver)
        m_pointerRefreshPending = true;
    m_focusChanged = true;
    menu->Show();
}

void CLubeMenuStack::Push(CLubeMenu* menu)
{
    if (!menu)
        return;
    SetFocus(menu);
    m_menus.push_back(menu);
    menu->PlayPush();
}

// Unlike Push, this leaves m_focus where it was.
void CLubeMenuStack::PushMenu(CLubeMenu* menu)
{
    if (!menu)
        return;
    m_menus.push_back(menu);
    menu->PlayPush();
}

// Plays the menu's pop and keeps it in the popping list while its pop handler runs.
void CLubeMenuStack::PopInto(CLubeMenu* menu)
{
    if (!menu)
        return;
    // The pop has to start first, because the transition test decides whether the menu is kept for
    // updating and drawing or dropped at once.
    menu->PlayPop();
    if (menu->IsInTransition())
        m_popping.push_back(menu);
}

CLubeMenu* CLubeMenuStack::PopTop()
{
    if (m_menus.empty())
        return nullptr;
    CLubeMenu* top = m_menus.back();
    // A top menu that holds the active focus is returned but stays in the list, so a non-null
    // result does not prove that anything was removed.
    if (top && top == GetActiveFocus())
        return top;
    m_menus.pop_back();
    PopInto(top);
    if (!m_menus.empty() && m_menus.back())
        m_menus.back()->Show();
    return top;
}

CLubeMenu* CLubeMenuStack::PopMenu()
{
    // Dropped before the call because PopTop declines to remove a top menu that is the active
    // focus.
    m_focus = nullptr;
    CLubeMenu* removed = PopTop();
    if (!m_menus.empty())
        SetFocus(m_menus.back());
    return removed;
}

void CLubeMenuStack::PopAll()
{
    if (m_menus.empty())
        return;
    // Handlers may change the list: take it first.
    std::vector<CLubeMenu*> menus;
    menus.swap(m_menus);
    // Pops from the top down: a stack of A, B, C pops C, then B, then A.
    for (std::size_t i = menus.size(); i-- > 0;)
        PopInto(menus[i]);
    m_focus = nullptr;
}

// Moves the top menu to the popping list without playing its pop. It goes there whether or not it
// is in transition; the pruning at the end of an active Update drops it once it is not.
CLubeMenu* CLubeMenuStack::PrePop()
{
    if (m_menus.empty())
        return nullptr;
    CLubeMenu* top = m_menus.back();
    m_menus.pop_back();
    if (top) {
        top->m_prePopped = true;
        m_popping.push_back(top);
    }
    if (m_menus.empty())
        m_focus = nullptr;
    else
        SetFocus(m_menus.back());
    return top;
}

void CLubeMenuStack::PopTo(CLubeMenu* menu)
{
    if (m_menus.empty())
        return;
    if (CLubeMenu* old = GetActiveFocus())
        old->LoseFocus();
    SetFocus(menu);
    // Stops at the topmost entry equal to menu, which stays in the list. If there is no such
    // entry, the whole list is popped.
    while (!m_menus.empty() && m_menus.back() != menu) {
        CLubeMenu* top = m_menus.back();
        // Taken off before PopInto, so code run by the pop sees the list without this menu.
        m_menus.pop_back();
        PopInto(top);
    }
}

void CLubeMenuStack::RemoveEverywhere(CLubeMenu* menu)
{
    m_menus.erase(std::remove(m_menus.begin(), m_menus.end(), menu), m_menus.end());
    m_popping.erase(std::remove(m_popping.begin(), m_popping.end(), menu), m_popping.end());
}

void CLubeMenuStack::BringToTop(CLubeMenu* menu)
{
    if (!menu || !HoldsMenus())
        return;
    // Clears every earlier entry, popping ones included, so the menu ends up in the list exactly
    // once.
    RemoveEverywhere(menu);
    m_menus.push_back(menu);
    SetFocus(menu);
}

void CLubeMenuStack::SendToBottom(CLubeMenu* menu)
{
    if (!menu)
        return;
    if (HoldsMenus())
        RemoveEverywhere(menu);
    m_menus.insert(m_menus.begin(), menu);
    // Focus goes to whatever is now on top: sending C down in A, B, C gives C, A, B with focus on
    // B. A menu alone in the list gets the focus itself.
    SetFocus(m_menus.back());
}

// Moves the focus one non-null entry towards the top and leaves the list order alone. With no
// focus it starts at the bottom entry, whereas PopFocus starts at the top.
void CLubeMenuStack::PushFocus()
{
    CLubeMenu* focus = GetActiveFocus();
    if (m_menus.empty() || (focus && focus == m_menus.back()))
        return;
    if (!focus) {
        SetFocus(m_menus.front());
        return;
    }
    const auto at = std::find(m_menus.begin(), m_menus.end(), focus);
    // A focus that is not in the list gives end(), which must not be advanced, so the loop then
    // does nothing.
    for (auto it = at == m_menus.end() ? at : at + 1; it != m_menus.end(); ++it) {
        if (*it) {
            SetFocus(*it);
            return;
        }
    }
}

void CLubeMenuStack::PopFocus()
{
    if (m_menus.empty())
        return;
    CLubeMenu* focus = GetActiveFocus();
    CLubeMenu* chosen = nullptr;
    if (!focus) {
        chosen = m_menus.back();
    } else {
        if (focus == m_menus.front())
            return;
        const auto at = std::find(m_menus.begin(), m_menus.end(), focus);
        // Steps down past null entries: from B in A, null, B it chooses A. A focus that is not in
        // the list starts the search at the top entry.
        for (auto it = at; it != m_menus.begin() && !chosen;) {
            --it;
            chosen = *it;
        }
        if (!chosen)
            return;
        focus->LoseFocus();
    }
    SetFocus(chosen);
}

// Forgets all menus without playing any pop.
void CLubeMenuStack::Clear()
{
    m_menus.clear();
    m_popping.clear();
    m_focus = nullptr;
}

void CLubeMenuStack::MarkRefresh()
{
    for (CLubeMenu* menu : m_menus) {
        if (menu)
            menu->m_refreshPending = true;
    }
}

// Scale sits on the diagonal and position in the last pair: scale 2, 2 and position 100, 50 take
// the point 10, 10 to 120, 70.
xkM23 CLubeMenuStack::GetLocalTransform() const
{
    const CLubeMenuItemPart& root = m_rootItem->Root();
    return xkM23{root.m_scale.x, 0.0f, 0.0f, root.m_scale.y, root.m_position.x, root.m_position.y};
}

void CLubeMenuStack::Update()
{
    if (m_focusChanged) {
        // Reset before ShowSelection, so a focus change made during that call is kept for the next
        // Update.
        m_focusChanged = false;
        if (m_focus && (!m_focus->m_selectionShown || m_isFocusStack)) {
            m_focus->m_selectionShown = true;
            if (m_isFocusStack)
                m_focus->ShowSelection();
        }
    }
    // Marked menus are dropped before the m_active test, so an inactive stack lets go of its
    // pointers too.
    auto marked = [](const CLubeMenu* menu) { return menu && menu->m_markedForDeletion; };
    m_menus.erase(std::remove_if(m_menus.begin(), m_menus.end(), marked), m_menus.end());
    m_popping.erase(std::remove_if(m_popping.begin(), m_popping.end(), marked), m_popping.end());
    if (m_focus && m_focus->m_markedForDeletion)
        m_focus = nullptr;
    if (!m_active)
        return;
    // Decided once before any menu updates, so a pop started during this pass does not cut it
    // short.
    const bool run = m_popping.empty() || m_focusWhilePopping;
    m_rootItem->Update();
    if (run) {
        bool reachedFocus = false;
        for (std::size_t i = 0; i < m_menus.size(); ++i) {
            CLubeMenu* menu = m_menus[i];
            if (!menu)
                continue;
            // The focus and everything above it update regardless; menus below need
            // m_visibleInStack. In A, B, C with focus on B, A is the conditional one.
            reachedFocus = reachedFocus || menu == m_focus;
            if (reachedFocus || menu->m_visibleInStack)
                menu->Update();
        }
    }
    for (std::size_t i = 0; i < m_popping.size(); ++i) {
        if (m_popping[i])
            m_popping[i]->Update();
    }
    // Runs backwards so that an erase shifts only entries already checked.
    for (std::size_t i = m_popping.size(); i-- > 0;) {
        if (!m_popping[i] || !m_popping[i]->IsInTransition())
            m_popping.erase(m_popping.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void CLubeMenuStack::Render(const xkM23& outer)
{
    bool last = m_popping.empty() || m_focusWhilePopping;
    xkM23 world;
    xk_M23_Mul(&world, GetLocalTransform(), outer);
    const std::uint32_t alpha = m_rootItem->Root().AlphaByte();
    if (!m_menus.empty()) {
        CLubeMenu* focus = GetActiveFocus();
        // While menus are popping, the focus is drawn only if m_focusWhilePopping or its own
        // m_visibleInStack allows it.
        last = last || (focus && focus->m_visibleInStack);
        bool afterFocus = false;
        for (CLubeMenu* menu : m_menus) {
            if (!menu)
                continue;
            if (menu == focus) {
                // The focus is held back until after the loop so that it covers the menus above
                // it: A, B, C with focus on B draws A if visible, then C, then B. Popping menus go
                // over them all.
                afterFocus = true;
                continue;
            }
            if (afterFocus || menu->m_visibleInStack)
                menu->Render(world, alpha);
        }
        if (last && focus)
            focus->Render(world, alpha);
    }
    for (CLubeMenu* menu : m_popping) {
        if (menu)
            menu->Render(world, alpha);
    }
}

bool CLubeMenuStack::HandleInput(ILubeInput* input)
{
    if (!m_active || (!m_popping.empty() && !m_focusWhilePopping) || m_menus.empty())
        return false;
    CLubeMenu* focus = m_focus;
    // The focus is asked first and needs no m_activeInStack; the others follow from the top down
    // until one handles the input.
    bool handled = focus && focus->HandleInput(input);
    for (std::size_t i = m_menus.size(); !handled && i-- > 0;) {
        // A handler may shrink the list. If five menus become two while index 3 is handled, the
        // next index, 2, is pulled back to 1. The empty test at the end of the loop keeps size() -
        // 1 from wrapping.
        if (i >= m_menus.size())
            i = m_menus.size() - 1;
        CLubeMenu* menu = m_menus[i];
        if (menu && menu != focus && menu->m_activeInStack)
            handled = menu->HandleInput(input);
        if (m_menus.empty())
            break;
    }
    if (handled)
        m_pointerOver = false;
    return handled;
}

bool CLubeMenuStack::HandlePointer(ILubeInput* input, const CLubeMenuItem* pointer)
{
    if (m_menus.empty() || !m_active || (!m_popping.empty() && !m_focusWhilePopping))
        return false;
    const bool activity = input && xk_LubeInput_AnyPointerEvent(*input);
    // With no pointer event and no pending refresh, the last answer still holds and no menu is
    // asked.
    if (!activity && !m_pointerRefreshPending)
        return m_pointerOver;
    // Remembered so that a refresh requested by a handler, in a pass that began without one,
    // survives to the next call.
    const bool refreshAtStart = m_pointerRefreshPending;
    xkV2 at = pointer ? pointer->Root().m_position : xkV2{0.0f, 0.0f};
    xkM23 inverse;
    bool over = false;
    // A stack scaled to nothing takes no pointer.
    if (!xk_M23_Invert(&inverse, GetLocalTransform())) {
        // Brings the pointer into the stack's own space, so the menus are tested in the
        // coordinates they are placed in.
        xk_M23_TransformPointInPlace(&at, inverse);
        CLubeMenu* focus = m_focus;
        over = focus && focus->HandlePointer(at.x, at.y, input);
        for (std::size_t i = m_menus.size(); !over && i-- > 0;) {
            if (i >= m_menus.size())
                i = m_menus.size() - 1;
            CLubeMenu* menu = m_menus[i];
            if (menu && menu != focus && menu->m_activeInStack)
                over = menu->HandlePointer(at.x, at.y, input);
            if (m_menus.empty())
                break;
        }
    }
    // The refresh stays pending while the focus is in transition, so the test repeats until the
    // menu has settled.
    if (refreshAtStart && !(m_focus && m_focus->IsInTransition()))
        m_pointerRefreshPending = false;
    m_pointerOver = over;
    return over;
}

bool CLubeMenuStack::IsCapturing() const
{
    for (std::size_t i = m_menus.size(); i-- > 0;) {
        const CLubeMenu* menu = m_menus[i];
        if (menu && (menu == m_focus || menu->m_activeInStack) && menu->m_stackCapture)
            return true;
    }
    return false;
}

void CLubeMenuStack::CheckPropertyWatches(CLubeProperties& properties)
{
    for (CLubeMenu* menu : m_menus) {
        if (!menu || !menu->m_propertyWatched)
            continue;
        const CLubeProperty* property = properties.Find(menu->m_watchedProperty.c_str());
        // A missing property counts as changed. A table also counts when something inside it
        // changed, even if the table property itself did not.
        if (!property || property->IsChanged() ||
            (property->GetType() == kPropertyTable && property->GetTable() && property->GetTable()->AnyChanged()))
            menu->m_refreshPending = true;
    }
}

// Prints from bottom to top through the script's print; withMenus adds each menu's own dump after
// its line.
void CLubeMenuStack::PrintStack(lua_State* L, bool withMenus)
{
    LubeCallStream out(L);
    out.PushCString("\n--- Base");
    out.CallGlobalFunction("print");
    out.Clear();
    CLubeMenu* focus = GetActiveFocus();
    for (CLubeMenu* menu : m_menus) {
        if (!menu)
            continue;
        std::string flags = "       ";
        // The first four columns are fixed, so a focused, visible menu that receives input but
        // lacks m_visibleInStack starts with ">* a".
        flags[0] = menu == focus ? '>' : ' ';
        flags[1] = menu->RootPart().m_visible ? '*' : ' ';
        flags[2] = menu->m_visibleInStack ? 'v' : ' ';
        flags[3] = menu->m_activeInStack ? 'a' : ' ';
        const char* name = menu->GetName() ? menu->GetName() : "*NO NAME*";
        const char* script = xk_LubeScript_GetName(out, menu->GetScriptRow());
        if (!*script)
            script = "*UNKNOWN*";
        const std::string line = flags + "\t" + name + "\t" + script;
        out.PushCString(line.c_str());
        out.CallGlobalFunction("print");
        out.Clear();
        if (withMenus)
            menu->Dump(L);
    }
    out.PushCString("--- Top\n").PushCString("> = focus\n").PushCString("* = visible\n");
    out.PushCString("v = visible in stack\n").PushCString("a = active in stack (receives input)\n");
    out.CallGlobalFunction("print");
}

}  // namespace XK
