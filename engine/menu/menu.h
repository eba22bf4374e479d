// CLubeMenu: one page of menus, script type "XK_LubeMenu".
//
// A menu is a named container of items that its script describes and drives. It owns a bare
// root item whose root part places, scales, rotates and fades the whole menu, keeps its items in
// a logical order (indices, ids, groups, stepping, input) and a drawing order, calls its script's
// handlers at fixed moments and runs its push and pop handlers on a handler thread: while that
// thread is suspended the menu is in transition and ignores input and the pointer. Runs on the
// thread that runs its menu system's scripts.
#pragma once

#include "engine/maths/types.h"
#include "engine/menu/handler_thread.h"
#include "engine/menu/menu_item.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XK {

class CLua;
class ILubeInput;

// The menu's face for the application.
class IMenu {
public:
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual ~IMenu() = default;
};

// What shows a menu inside an item of another menu (the menu pane part). A menu tells the host
// that its parent pane names when it is destroyed, so no host keeps it.
class ILubeMenuHost {
public:
    virtual void ForgetHostedMenu(CLubeMenu* menu) = 0;

protected:
    ~ILubeMenuHost() = default;
};

class CLubeMenu final : public CLuaClass<CLubeMenu>, public IMenu {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMenu> kLuaMethods[];

    // Builds the menu from the description table at the absolute index of L (0: none) in the
    // host, registered under the script name; runs its initialise handler with the table.
    CLubeMenu(lua_State* L, int description, CLua& host, const char* scriptName);
    ~CLubeMenu() override;
    CLubeMenu(const CLubeMenu&) = delete;
    CLubeMenu& operator=(const CLubeMenu&) = delete;

    void Show() override;
    void Hide() override;

    // Calls a handler column with the menu first and the stream's values after it; the stream
    // is cleared when there is no such handler. Results stay on the stream.
    void CallHandler(int column, IStack& stream);
    void Call(int column);
    void StartHandlerThread(int column);
    void ReleaseFinishedThread();
    bool IsInTransition() const;
    void PlayPush();
    void PlayPop();
    // Two passes over the list table at the absolute index of L (0: none).
    void AddItems(lua_State* L, int list);
    void Update();
    void Render(const xkM23& outer, std::uint32_t alpha);
    xkM23 GetTransform(const xkM23* outer) const;
    float GetLeft() const;
    float GetTop() const;
    float GetRight() const;
    float GetBottom() const;
    void ReAnchor();
    void RunRefresh();

    // Selection and navigation.
    void SelectItem(CLubeMenuItem* item, bool force);
    void ShowSelection();
    // Selection shown = free focus; a free-focus menu re-selects, another forgets its selection.
    void LoseFocus();
    bool ActivateSelected();
    CLubeMenuItem* NextItem(CLubeMenuItem* from, bool visibleOnly, std::int32_t group);
    CLubeMenuItem* PreviousItem(CLubeMenuItem* from, bool visibleOnly, std::int32_t group);
    CLubeMenuItem* FindFirstItem(bool visibleOnly);
    CLubeMenuItem* FindLastItem(bool visibleOnly, std::int32_t group);
    bool SelectInDirection(int direction);
    bool SelectNearestInDirection(xkV2 direction);
    bool HandleInput(ILubeInput* input);
    bool HandlePointer(float x, float y, ILubeInput* input);
    bool SendInput(ILubeInput* input);
    void SendMouse(ILubeInput* input, float x, float y);
    void SendMouseOverItem(CLubeMenuItem* item);

    // Lookups.
    CLubeMenuItem* FindItemById(std::int32_t id) const;
    // 0-based position in the item list, -1 when absent.
    int IndexOf(const CLubeMenuItem* item) const;
    const std::vector<CLubeMenuItem*>& Items() const { return m_items; }
    const std::vector<CLubeMenuItem*>& DrawOrder() const { return m_drawOrder; }
    CLubeMenuItem* GetSelectedItem() const { return m_selectedItem; }
    CLubeMenuItem& RootItem() { return *m_rootItem; }
    CLubeMenuItemPart& RootPart() { return m_rootItem->Root(); }
    const CLubeMenuItemPart& RootPart() const { return m_rootItem->Root(); }
    CLua& GetHost() const { return *m_host; }
    std::int32_t GetScriptRow() const { return m_scriptRow; }
    const char* GetName() const { return m_named ? m_name.c_str() : nullptr; }
    const LubeHandlerThread* GetHandlerThread() const { return m_handlerThread.get(); }
    // Prints the menu's debug listing through the script function print.
    void Dump(lua_State* L);

    bool m_visibleInStack = false;
    bool m_activeInStack = false;
    bool m_freeFocus = false;
    bool m_mouseCapture = false;
    bool m_debugView = false;
    bool m_propertyWatched = false;
    std::string m_watchedProperty = "*";
    bool m_stackCapture = false;
    bool m_refreshPending = true;
    bool m_selectionShown = false;
    bool m_markedForDeletion = false;
    bool m_pressed = false;
    bool m_selectionWrapping = true;
    bool m_hasTooltips = false;
    std::int32_t m_verticalSpacing = 0;
    std::int32_t m_horizontalSpacing = 0;
    bool m_prePopped = false;
    CLubeMenuItem* m_dragItem = nullptr;
    CLubeMenuItem* m_dragSource = nullptr;
    xkV2 m_dragStart{0.0f, 0.0f};
    CLubeMenu* m_parentMenu = nullptr;
    CLuaClassBase* m_parentPane = nullptr;  // the part that shows this menu; cleared when it goes
    bool m_applyParentTransform = false;
    bool m_invertX = false;
    bool m_handledInput = false;

    // Script methods (menu_script.cpp, menu_script_items.cpp).
    template <int (CLubeMenuItemPart::*Method)(IStack&)>
    int OnRoot(IStack& stream)
    {
        return (RootPart().*Method)(stream);
    }
    template <int (CLubeMenuItem::*Method)(IStack&)>
    int OnRootItem(IStack& stream)
    {
        return (m_rootItem.get()->*Method)(stream);
    }
    template <int (CLubeMenuItem::*Method)(IStack&)>
    int OnItemById(IStack& stream);
    template <int (CLubeMenuItemPart::*Method)(IStack&)>
    int OnItemRootById(IStack& stream);
    int ScriptShow(IStack& stream);
    int ScriptHide(IStack& stream);
    int ScriptIsVisible(IStack& stream);
    int ScriptAddItem(IStack& stream);
    int ScriptAddItems(IStack& stream);
    int ScriptGetItemCount(IStack& stream);
    int ScriptGetGroupCount(IStack& stream);
    int ScriptGetItemByIndex(IStack& stream);
    int ScriptGetItemById(IStack& stream);
    int ScriptGetGroupItemByIndex(IStack& stream);
    int ScriptGetSelectedItem(IStack& stream);
    int ScriptGetItemIndex(IStack& stream);
    int ScriptGetGroupItemIndex(IStack& stream);
    int ScriptGetGroupStartIndex(IStack& stream);
    int ScriptBringItemToFront(IStack& stream);
    int ScriptSendItemToBack(IStack& stream);
    int ScriptBringItemToGroupFront(IStack& stream);
    int ScriptSendItemToGroupBack(IStack& stream);
    int ScriptGetFrontmostItem(IStack& stream);
    int ScriptGetBackmostItem(IStack& stream);
    int ScriptActivateSelectedItem(IStack& stream);
    int ScriptActivateItem(IStack& stream);
    int ScriptActivateItemById(IStack& stream);
    int ScriptStealthActivateItemById(IStack& stream);
    int ScriptStealthActivateItem(IStack& stream);
    int ScriptSelectItem(IStack& stream);
    int ScriptSelectItemById(IStack& stream);
    int ScriptSelectItemByIndex(IStack& stream);
    int ScriptSelectPreviousItem(IStack& stream);
    int ScriptSelectNextItem(IStack& stream);
    int ScriptSetSelectionWrapping(IStack& stream);
    int ScriptGetPreviousItem(IStack& stream);
    int ScriptGetNextItem(IStack& stream);
    int ScriptSelectPreviousGroupItem(IStack& stream);
    int ScriptSelectNextGroupItem(IStack& stream);
    int ScriptGetPreviousGroupItem(IStack& stream);
    int ScriptGetNextGroupItem(IStack& stream);
    template <int Direction>
    int ScriptSelectDirection(IStack& stream);
    int ScriptShowItem(IStack& stream);
    int ScriptHideItem(IStack& stream);
    int ScriptRefreshItem(IStack& stream);
    int ScriptEnableItem(IStack& stream);
    int ScriptDisableItem(IStack& stream);
    int ScriptSendMessage(IStack& stream);
    int ScriptSendItemMessage(IStack& stream);
    int ScriptSendGroupMessage(IStack& stream);
    int ScriptItemEvent(IStack& stream);
    int ScriptSetScreenAnchor(IStack& stream);
    int ScriptGetPositionX(IStack& stream);
    int ScriptGetPositionY(IStack& stream);
    int ScriptGetBounds(IStack& stream);
    int ScriptGetLeft(IStack& stream);
    int ScriptGetRight(IStack& stream);
    int ScriptGetTop(IStack& stream);
    int ScriptGetBottom(IStack& stream);
    int ScriptGetWidth(IStack& stream);
    int ScriptGetHeight(IStack& stream);
    int ScriptSetOrigin(IStack& stream);
    int ScriptDeactivateGroup(IStack& stream);
    int ScriptEnableGroup(IStack& stream);
    int ScriptDisableGroup(IStack& stream);
    int ScriptHideGroup(IStack& stream);
    int ScriptShowGroup(IStack& stream);
    int ScriptGroupIsVisible(IStack& stream);
    int ScriptRefresh(IStack& stream);
    int ScriptDragStart(IStack& stream);
    int ScriptDragStop(IStack& stream);
    int ScriptDragAbort(IStack& stream);
    int ScriptIsDragActive(IStack& stream);
    int ScriptGetDragItem(IStack& stream);
    int ScriptSetParent(IStack& stream);
    int ScriptGetParent(IStack& stream);
    int ScriptGetParentPane(IStack& stream);
    int ScriptApplyParentTransform(IStack& stream);
    int ScriptSetInvertX(IStack& stream);
    int ScriptIsInTransition(IStack& stream);
    int ScriptSetActiveInStack(IStack& stream);
    int ScriptIsActiveInStack(IStack& stream);
    int ScriptPlayPush(IStack& stream);
    int ScriptPlayPop(IStack& stream);
    int ScriptGetName(IStack& stream);
    int ScriptSetDebug(IStack& stream);
    int ScriptDump(IStack& stream);

private:
    bool IsCandidate(const CLubeMenuItem* item, bool visibleOnly, std::int32_t group) const;
    void DrawItem(CLubeMenuItem* item, const xkM23& world, std::uint32_t menuAlpha);
    xkM23 OwnTransform() const;
    // An item given by object or id.
    CLubeMenuItem* PopItemRef(IStack& stream);
    void MoveInDrawOrder(CLubeMenuItem* item, std::size_t to);
    bool Counts(const CLubeMenuItem* item) const;
    int PushItem(IStack& stream, CLubeMenuItem* item);

    std::vector<CLubeMenuItem*> m_items;
    std::vector<CLubeMenuItem*> m_drawOrder;
    CLubeMenuItem* m_selectedItem = nullptr;
    CLua* m_host;
    std::int32_t m_scriptRow = -1;
    std::unique_ptr<CLubeMenuItem> m_rootItem;
    std::string m_name;
    bool m_named = false;
    std::unique_ptr<LubeHandlerThread> m_handlerThread;
};

}  // namespace XK
