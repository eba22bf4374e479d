// The menu system's frame: input routing, update, drawing and the canvas placement per screen.
#include "engine/menu/lube.h"

#include "engine/maths/matrix23.h"
#include "engine/menu/lube_input.h"
#include "engine/menu/lube_settings.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_stack.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/viewport.h"

#include <algorithm>

namespace XK {

namespace {

constexpr std::int32_t kAddressClamp = 3;

}  // namespace

// Maps canvas units to viewport pixels with one scale and a centring margin. Example: a 1280x720
// canvas in a 1920x1200 viewport at aspect 1 gives sx 1.5 and sy 1.67; the smaller wins, the
// picture is 1080 high and cy is (1200 - 1080) / 2 = 60. A missing or empty viewport counts as
// canvas sized.
xkM23 CLube::GetScreenTransform(int screen) const
{
    const float width = m_settings->width;
    const float height = m_settings->height;
    float viewWidth = width;
    float viewHeight = height;
    if (screen >= 0 && screen < static_cast<int>(m_viewports.size()) && m_viewports[screen] &&
        m_viewports[screen]->width > 0 && m_viewports[screen]->height > 0) {
        viewWidth = static_cast<float>(m_viewports[screen]->width);
        viewHeight = static_cast<float>(m_viewports[screen]->height);
    }
    const float aspect = xk_Display().pixelAspectCorrection > 0.0f ? xk_Display().pixelAspectCorrection : 1.0f;
    const float sx = viewWidth / width * aspect;
    const float sy = viewHeight / height;
    float s = sx < sy ? sx : sy;
    // Fitting to height takes precedence when both flags are set. In the example above it makes
    // the picture 2133 wide, so cx becomes about -107 and both sides are cropped equally.
    if (m_fitToHeight)
        s = sy;
    else if (m_fitToWidth)
        s = sx;
    float cx = 0.0f;
    float cy = 0.0f;
    if ((m_fitToHeight && sx != sy) || (!m_fitToHeight && sx > sy))
        cx = (viewWidth - width * s / aspect) * 0.5f;
    else if ((m_fitToWidth && sx != sy) || (!m_fitToWidth && sy > sx))
        cy = (viewHeight - height * s) * 0.5f;
    xkV2 origin{0.0f, 0.0f};
    if (screen >= 0 && screen < static_cast<int>(m_screenOrigins.size()))
        origin = m_screenOrigins[screen];
    // ((x + ox) * s / k + cx, (y + oy) * s + cy)
    const float scaleX = s / aspect;
    return xkM23{scaleX, 0.0f, 0.0f, s, origin.x * scaleX + cx, origin.y * s + cy};
}

void CLube::UpdateTooltip()
{
    const CLubeMenuStack* stack = CurrentStack();
    CLubeMenu* focus = stack ? stack->GetActiveFocus() : nullptr;
    CLubeProperty* active = m_tooltip.Find("active");
    CLubeProperty* tag = m_tooltip.Find("tag");
    // The active flag is set from the menu only when the focus changes. A value written to it
    // later therefore holds until another menu gets the focus.
    if (focus != m_tooltipMenu) {
        m_tooltipMenu = focus;
        active->SetBool(focus && focus->m_hasTooltips);
    }
    if (!focus || !active->GetBool())
        return;
    CLubeMenuItem* selected = focus->GetSelectedItem();
    tag->SetString(selected ? selected->GetToolTipText() : nullptr);
}

void CLube::RefreshWatchedProperties()
{
    if (!m_properties.AnyChanged())
        return;
    if (IsDialogActive())
        m_dialogStack->CheckPropertyWatches(m_properties);
    for (auto& stack : m_screenStacks)
        stack->CheckPropertyWatches(m_properties);
    // Comes last so that the dialog stack and all screen stacks see the same changes before they
    // are marked as handled.
    m_properties.AcknowledgeAll();
}

void CLube::UpdateRealScreenSize()
{
    // Without a viewport the real size is the virtual size.
    float width = m_settings->width;
    float height = m_settings->height;
    if (m_primaryScreen >= 0 && m_primaryScreen < static_cast<int>(m_viewports.size()) && m_viewports[m_primaryScreen]) {
        width = static_cast<float>(m_viewports[m_primaryScreen]->width);
        height = static_cast<float>(m_viewports[m_primaryScreen]->height);
    }
    // A new size invalidates the layout, and so can other code through m_layoutValid; either way
    // all menus are anchored again once, not on every frame.
    if (width != m_settings->realWidth || height != m_settings->realHeight) {
        SetRealSize(width, height);
        m_layoutValid = false;
    }
    if (!m_layoutValid) {
        for (CLubeMenu* menu : m_menus)
            menu->ReAnchor();
    }
    m_layoutValid = true;
}

// Runs one frame in a fixed order: tooltip, property watches, stacks, removal of marked menus,
// then layout. Removal waits until the stacks have finished, so a menu can be marked during its
// own update without being deleted under it.
void CLube::Update()
{
    if (!m_initialised)
        return;
    UpdateTooltip();
    RefreshWatchedProperties();
    if (IsDialogActive())
        m_dialogStack->Update();
    for (std::size_t i = 0; i < m_screenStacks.size(); ++i)
        m_screenStacks[i]->Update();
    // Walks backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = m_menus.size(); i-- > 0;) {
        CLubeMenu* menu = m_menus[i];
        if (!menu->m_markedForDeletion)
            continue;
        // Pointers to the menu, here and in its children below, are cleared before the delete so
        // that none is left dangling.
        if (m_tooltipMenu == menu)
            m_tooltipMenu = nullptr;
        m_menus.erase(m_menus.begin() + static_cast<std::ptrdiff_t>(i));
        for (CLubeMenu* child : m_menus) {
            if (child->m_parentMenu == menu)
                child->m_parentMenu = nullptr;
        }
        delete menu;
    }
    // Last, so that anchoring touches only the menus that survived.
    UpdateRealScreenSize();
}

void CLube::RenderStack(CLubeMenuStack& stack, int screen)
{
    if (screen < 0 || screen >= static_cast<int>(m_viewportCount))
        return;
    xk_Draw2D_SetViewport(m_viewports[screen]);
    stack.Render(GetScreenTransform(screen));
}

void CLube::Render()
{
    if (!m_initialised)
        return;
    const std::int32_t addressU = xk_Draw2D_GetAddressU();
    const std::int32_t addressV = xk_Draw2D_GetAddressV();
    // SetTarget returns the previous value, which is handed back at the end together with the
    // viewport and address modes, so later 2D drawing finds its state unchanged.
    const std::int32_t filtering = xk_Draw2D_SetTarget(1);
    Viewport* viewport = xk_Draw2D_GetViewport();
    xk_Draw2D_SetAddressU(kAddressClamp);
    xk_Draw2D_SetAddressV(kAddressClamp);
    for (auto& stack : m_screenStacks)
        RenderStack(*stack, stack->m_screen);
    // Drawing order decides what is on top: screen stacks first, then the dialog, then the pointer
    // over everything.
    if (IsDialogActive())
        RenderStack(*m_dialogStack, m_primaryScreen);
    CLubeMenuItem* pointer = m_input ? m_input->GetPointer() : nullptr;
    if (pointer && m_pointerScreen >= 0 && m_pointerScreen < static_cast<int>(m_viewportCount)) {
        const std::uint32_t alpha = pointer->Root().AlphaByte();
        if (alpha != 0) {
            xk_Draw2D_SetViewport(m_viewports[m_pointerScreen]);
            pointer->Root().RenderTree(GetScreenTransform(m_pointerScreen), alpha, true);
        }
    }
    xk_Draw2D_SetViewport(viewport);
    xk_Draw2D_SetTarget(filtering);
    xk_Draw2D_SetAddressU(addressU);
    xk_Draw2D_SetAddressV(addressV);
}

// An active dialog takes the input in place of the focus stack. Buttons and keys go first, and the
// pointer is looked at only when the stack did not handle them.
bool CLube::HandleInput()
{
    if (!m_initialised)
        return false;
    const bool dialog = IsDialogActive();
    CLubeMenuStack* stack = dialog ? m_dialogStack.get() : m_focusStack;
    if (!stack)
        return false;
    const int screen = dialog ? m_primaryScreen : stack->m_screen;
    bool handled = stack->HandleInput(m_input.get());
    CLubeMenuItem* pointer = m_input ? m_input->GetPointer() : nullptr;
    if (!handled && pointer) {
        const bool pointerScreenExists = m_pointerScreen >= 0 && m_pointerScreen < static_cast<int>(m_viewportCount);
        if (pointerScreenExists)
            m_input->UpdatePointer(GetScreenTransform(m_pointerScreen));
        if (screen == m_pointerScreen) {
            // The held press ends only when all three buttons are up. This has to happen before
            // the capture is re-evaluated below, which depends on it.
            if (!(m_input->IsLeftDown() || m_input->IsRightDown() || m_input->IsMiddleDown()))
                m_input->SetPressHeld(false);
            if (!m_pointerCaptured)
                handled = stack->HandlePointer(m_input.get(), pointer);
            m_input->NoteClick();
            m_pointerCaptured = m_pointerCaptured && m_input->IsPressHeld();
            // A click that nothing handled captures the pointer: on later calls HandlePointer is
            // skipped while the press is held, so dragging from empty space onto an item does not
            // activate it. After release the capture is dropped and the next call handles the
            // pointer again.
            if (!handled && (m_input->IsLeftClick() || m_input->IsMiddleClick() || m_input->IsRightClick()))
                m_pointerCaptured = true;
        }
        if ((m_input->AnyPointerEvent() || m_pointerCaptured || handled) && m_automaticSwitch) {
            const bool wasMouse = m_controllerType == kControllerTypeMouse;
            m_controllerType = kControllerTypeMouse;
            // Refreshes only on the change to mouse, not on each further pointer event.
            if (!wasMouse)
                Refresh();
        }
    }
    // Switching off the automatic change therefore lasts for one pass through here; it must be set
    // again to last longer.
    m_automaticSwitch = true;
    // True while a dialog is open even if it used nothing, so the caller can keep the input from
    // whatever lies beneath.
    return handled || dialog || stack->IsCapturing();
}

}  // namespace XK
