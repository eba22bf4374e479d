// CLubeMenuStack: menus drawn bottom to top on one screen, one holding the focus; script type
// "XK_LubeMenuStack".
//
// A popped menu whose pop handler is still suspended moves to the popping list, where it keeps
// being updated and is drawn over the stack until its thread ends. The stack owns a bare root
// item whose position, scale and alpha move and fade every menu on it; it does not own its
// menus (the menu system root does). Runs on the thread that runs its menu system's scripts.
#pragma once

#include "engine/maths/types.h"
#include "engine/menu/menu_item.h"
#include "engine/script/lua_class.h"

#include <memory>
#include <vector>

namespace XK {

class CLubeMenu;
class CLubeProperties;
class ILubeInput;

class CLubeMenuStack final : public CLuaClass<CLubeMenuStack> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMenuStack> kLuaMethods[];

    CLubeMenuStack();
    ~CLubeMenuStack() override;
    CLubeMenuStack(const CLubeMenuStack&) = delete;
    CLubeMenuStack& operator=(const CLubeMenuStack&) = delete;

    void Push(CLubeMenu* menu);
    // Appends on top without changing the focus or showing the menu, then plays its push.
    void PushMenu(CLubeMenu* menu);
    CLubeMenu* PopTop();
    CLubeMenu* PopMenu();
    void PopAll();
    CLubeMenu* PrePop();
    void PopTo(CLubeMenu* menu);
    void BringToTop(CLubeMenu* menu);
    void SendToBottom(CLubeMenu* menu);
    void PushFocus();
    void PopFocus();
    void Clear();
    void MarkRefresh();
    void Update();
    void Render(const xkM23& outer);
    bool HandleInput(ILubeInput* input);
    bool HandlePointer(ILubeInput* input, const CLubeMenuItem* pointer);
    bool IsCapturing() const;
    void CheckPropertyWatches(CLubeProperties& properties);
    // Prints the stack (and each menu's own listing when withMenus) through print.
    void PrintStack(lua_State* L, bool withMenus);
    xkM23 GetLocalTransform() const;

    // Sets the focus (and shows the menu).
    void SetFocus(CLubeMenu* menu);
    CLubeMenu* GetActiveFocus() const { return m_active ? m_focus : nullptr; }
    CLubeMenu* GetFocus() const { return m_focus; }
    bool HoldsMenus() const { return !m_menus.empty() || !m_popping.empty(); }
    const std::vector<CLubeMenu*>& Menus() const { return m_menus; }
    const std::vector<CLubeMenu*>& Popping() const { return m_popping; }
    CLubeMenuItem* GetRootItem() const { return m_rootItem.get(); }
    void DeleteRootItem() { m_rootItem.reset(); }

    bool m_focusWhilePopping = false;
    bool m_pointerRefreshPending = false;
    bool m_focusChanged = false;
    bool m_pointerOver = false;
    int m_screen = 0;
    bool m_isFocusStack = false;
    bool m_active = true;

    // Script methods.
    template <int (CLubeMenuItem::*Method)(IStack&)>
    int OnRootItem(IStack& stream)
    {
        return (m_rootItem.get()->*Method)(stream);
    }
    template <int (CLubeMenuItemPart::*Method)(IStack&)>
    int OnRootPart(IStack& stream)
    {
        return (m_rootItem->Root().*Method)(stream);
    }
    int ScriptSetScreen(IStack& stream);
    int ScriptPop(IStack& stream);
    int ScriptPush(IStack& stream);
    int ScriptPopFocus(IStack& stream);
    int ScriptPushFocus(IStack& stream);
    int ScriptPushMenu(IStack& stream);
    int ScriptPopMenu(IStack& stream);
    int ScriptPopTo(IStack& stream);
    int ScriptGetFocusMenu(IStack& stream);
    int ScriptPopAll(IStack& stream);
    int ScriptEnableFocusWhilePopping(IStack& stream);
    int ScriptIsFocusWhilePopping(IStack& stream);
    int ScriptRefresh(IStack& stream);
    int ScriptClear(IStack& stream);
    int ScriptDump(IStack& stream);
    int ScriptBringMenuToTop(IStack& stream);
    int ScriptSendMenuToBottom(IStack& stream);
    int ScriptGetStackSize(IStack& stream);
    int ScriptPause(IStack& stream);
    int ScriptResume(IStack& stream);

private:
    void RemoveEverywhere(CLubeMenu* menu);
    void PopInto(CLubeMenu* menu);

    std::unique_ptr<CLubeMenuItem> m_rootItem;
    std::vector<CLubeMenu*> m_menus;
    std::vector<CLubeMenu*> m_popping;
    CLubeMenu* m_focus = nullptr;
};

}  // namespace XK
