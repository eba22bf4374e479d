/*
 * Forwards updates, drawing, input and text requests to a menu hosted inside another menu's item.
 * Pane and hosted menu point at each other, and neither owns the other, so SetMenu and
 * ReleaseHostedMenu have to keep both links in step. Without a hosted menu the calls do nothing or
 * report false or null.
 */
#include "engine/menu/parts/menu_pane.h"

#include "engine/menu/menu_item.h"

namespace XK {

CLubeMenuItemPart* xk_Lube_CreateMenuPane(CLubeMenuItem& item)
{
    return new CLubeMIPPane(item.GetMenu());
}

CLubeMIPPane::~CLubeMIPPane()
{
    ReleaseHostedMenu();
}

void CLubeMIPPane::ReleaseHostedMenu()
{
    // The link is cleared only while it names this pane, so another host's link survives. The
    // saved focus goes too, as it points to an item of the released menu.
    if (m_hostedMenu && m_hostedMenu->m_parentPane == this)
        m_hostedMenu->m_parentPane = nullptr;
    m_hostedMenu = nullptr;
    m_savedFocus = nullptr;
}

void CLubeMIPPane::ForgetHostedMenu(CLubeMenu* menu)
{
    if (menu == m_hostedMenu)
        ReleaseHostedMenu();
}

bool CLubeMIPPane::ShowsThisPane(const CLubeMenu& menu) const
{
    // Attaching refuses cycles, so the chain of owners ends.
    for (const CLubeMenu* at = m_ownerMenu; at;) {
        if (at == &menu)
            return true;
        const auto* pane = dynamic_cast<const CLubeMIPPane*>(at->m_parentPane);
        at = pane ? pane->m_ownerMenu : nullptr;
    }
    return false;
}

bool CLubeMIPPane::SetMenu(CLubeMenu& menu)
{
    if (ShowsThisPane(menu))
        return false;
    if (&menu != m_hostedMenu) {
        ReleaseHostedMenu();
        // Makes the previous host let go before the link is overwritten, so two panes never show
        // the same menu.
        if (auto* other = dynamic_cast<ILubeMenuHost*>(menu.m_parentPane))
            other->ForgetHostedMenu(&menu);
    }
    m_hostedMenu = &menu;
    menu.m_parentPane = this;
    menu.m_parentMenu = m_ownerMenu;
    menu.m_applyParentTransform = false;
    if (m_ownerMenu && menu.m_hasTooltips)
        m_ownerMenu->m_hasTooltips = true;
    HideFocus();
    return true;
}

void CLubeMIPPane::HideFocus()
{
    if (!m_hostedMenu)
        return;
    // Read before the selection is cleared below, or there would be nothing to restore.
    m_savedFocus = m_hostedMenu->GetSelectedItem();
    if (!m_hostedMenu->m_freeFocus)
        m_hostedMenu->SelectItem(nullptr, false);
}

void CLubeMIPPane::ShowFocus()
{
    if (m_hostedMenu && !m_hostedMenu->m_freeFocus)
        m_hostedMenu->SelectItem(m_savedFocus, true);
}

void CLubeMIPPane::Update()
{
    if (m_hostedMenu)
        m_hostedMenu->Update();
}

void CLubeMIPPane::Render(const xkM23& world, std::uint32_t alpha)
{
    if (m_hostedMenu)
        m_hostedMenu->Render(world, xk_Lube_Mul255(AlphaByte(), alpha));
}

bool CLubeMIPPane::HandleInput(ILubeInput* input)
{
    return m_hostedMenu && m_hostedMenu->HandleInput(input);
}

bool CLubeMIPPane::HitTest(float x, float y, ILubeInput* input)
{
    float localX = 0.0f, localY = 0.0f;
    // More than a test: a point that maps into the pane is handed to the hosted menu as pointer
    // input.
    return m_hostedMenu && ToLocalPoint(x, y, localX, localY) && m_hostedMenu->HandlePointer(localX, localY, input);
}

const char* CLubeMIPPane::GetText()
{
    CLubeMenuItem* focus = m_hostedMenu ? m_hostedMenu->GetSelectedItem() : nullptr;
    if (!focus)
        return nullptr;
    // The focused item's own text wins; its tooltip is used only when that text is null or empty.
    const char* text = focus->Root().GetText();
    if (text && *text)
        return text;
    return focus->m_toolTip.empty() ? nullptr : focus->m_toolTip.c_str();
}

}  // namespace XK
