// CLubeMIPPane: the menu pane part ("create_menu_pane", script type "XK_LubeMIPMenuContainer"),
// which shows a whole menu inside an item of another menu.
//
// The pane draws its hosted menu in its own place and with its own alpha, updates it every
// frame, offers it input and pointer tests (the point mapped into the pane's space), forwards
// messages to its script, and can take its focus away and give it back. It does not own the
// hosted menu: a menu that is destroyed leaves its pane, and a pane that is destroyed or given
// another menu clears the parent pane of the menu it showed. A menu is shown by one pane at a
// time (attaching it to another pane takes it from the first), and a pane cannot show a menu
// that shows the pane itself. Main thread of its menu system.
#pragma once

#include "engine/menu/menu.h"
#include "engine/menu/menu_item_part.h"
#include "engine/script/lua_class.h"

namespace XK {

class CLubeMIPPane final : public CLuaClass<CLubeMIPPane>, public CLubeMenuItemPart, public ILubeMenuHost {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPPane>* const kLuaMethods;

    // A pane in an item of the owner menu (null for an item outside any menu).
    explicit CLubeMIPPane(CLubeMenu* ownerMenu) : m_ownerMenu(ownerMenu) {}
    ~CLubeMIPPane() override;
    CLubeMIPPane(const CLubeMIPPane&) = delete;
    CLubeMIPPane& operator=(const CLubeMIPPane&) = delete;

    void Update() override;
    void Render(const xkM23& world, std::uint32_t alpha) override;
    bool HandleInput(ILubeInput* input) override;
    bool HitTest(float x, float y, ILubeInput* input) override;
    const char* GetText() override;
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "menu pane"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }
    void ForgetHostedMenu(CLubeMenu* menu) override;

    // Shows the menu in the pane and hides its focus; false (nothing changes) when the menu is
    // the pane's own menu or one that shows it.
    bool SetMenu(CLubeMenu& menu);
    CLubeMenu* GetMenu() const { return m_hostedMenu; }
    // Takes the hosted menu's focus away (a menu with free focus keeps it) and saves it.
    void HideFocus();
    // Gives the hosted menu its saved focus back.
    void ShowFocus();

    int ScriptSetMenu(IStack& stream);
    int ScriptGetMenu(IStack& stream);
    int ScriptShowFocus(IStack& stream);
    int ScriptHideFocus(IStack& stream);
    int ScriptDoPush(IStack& stream);
    int ScriptDoPop(IStack& stream);
    int ScriptSendMessage(IStack& stream);

private:
    // Whether the menu is the owner menu or shows it through panes.
    bool ShowsThisPane(const CLubeMenu& menu) const;
    // Clears the hosted menu's parent pane when it still names this pane.
    void ReleaseHostedMenu();

    CLubeMenu* m_ownerMenu;
    CLubeMenu* m_hostedMenu = nullptr;
    CLubeMenuItem* m_savedFocus = nullptr;
};

// The part factory of the menu pane kind.
CLubeMenuItemPart* xk_Lube_CreateMenuPane(CLubeMenuItem& item);

}  // namespace XK
