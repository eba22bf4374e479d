// CLubeMenuItem: one entry of a menu, script type "XK_LubeMenuItem".
//
// An item is driven by an item script (a script table of handlers, resolved once into a row of
// the item registry) and owns a bare root part under which the script builds its content with
// the part factories. It carries the identity, layout defaults, navigation links and flags that
// the menu's focus and navigation read, and turns menu events into calls of its handlers: a
// handler receives (item, menu, the event's arguments ...). Runs on the thread that runs its
// menu system's scripts.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/part_kinds.h"
#include "engine/script/lua_class.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace XK {

class CLua;
class CLubeMenu;
class ILubeInput;

enum NavigationDirection : int { kNavigateUp = 0, kNavigateDown = 1, kNavigateLeft = 2, kNavigateRight = 3 };
inline constexpr std::int32_t kNavigationNotGiven = -2;

class CLubeMenuItem final : public CLuaClass<CLubeMenuItem> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMenuItem> kLuaMethods[];

    // An item of a menu, driven by the named item script of the menu's host.
    CLubeMenuItem(CLubeMenu& menu, const char* scriptName);
    // An item without a menu (the pointer), driven by the named item script of the host.
    CLubeMenuItem(CLua& host, const char* scriptName);
    // A bare item: neither menu nor script (the root items of menus and stacks).
    CLubeMenuItem();
    ~CLubeMenuItem() override;
    CLubeMenuItem(const CLubeMenuItem&) = delete;
    CLubeMenuItem& operator=(const CLubeMenuItem&) = delete;

    // Calls a handler column with the arguments already on the stream; the stream is cleared
    // when there is no such handler. Results stay on the stream.
    void CallHandler(int column, IStack& stream);
    // Calls a handler column with no arguments and clears the stream.
    void Call(int column);
    bool HasHandler(int column);

    // Reads the description table at the absolute index (0: none), then runs initialise.
    void ReadDescription(lua_State* L, int table);

    // Events.
    void Push();
    void Pop();
    void Select();
    void Deselect();
    void Activate();
    void Deactivate();
    void Enable();
    void Disable();
    void SizeChanged();
    // on_event with the part id and the event name.
    void SendPartEvent(std::uint32_t partId, const char* eventName);
    bool Input(ILubeInput* input);
    // Point in the menu's space.
    bool Mouse(float x, float y, ILubeInput* input);
    // Whether the point (in the menu's space) lies within the root part, edges included.
    bool Contains(float x, float y) const;
    const char* GetToolTipText();
    void Update();

    bool IsFocusable() const { return m_selectable && m_enabled && m_root->m_visible; }
    CLubeMenuItemPart& Root() { return *m_root; }
    const CLubeMenuItemPart& Root() const { return *m_root; }
    CLubeMenu* GetMenu() const { return m_menu; }
    CLua* GetHost() const { return m_host; }
    std::int32_t GetScriptRow() const { return m_scriptRow; }
    const char* GetTypeName() const { return m_typeName.c_str(); }

    std::int32_t m_group = -1;
    std::int32_t m_itemId = -1;
    std::string m_toolTip;
    xkV2 m_defaultPosition{0.0f, 0.0f};
    xkV2 m_defaultSize{0.0f, 0.0f};
    std::uint32_t m_timer = 0;
    std::int32_t m_navigation[4] = {kNavigationNotGiven, kNavigationNotGiven, kNavigationNotGiven, kNavigationNotGiven};
    std::uint8_t m_selected = 0;
    std::uint8_t m_selectable = 0;
    std::uint8_t m_enabled = 1;
    std::uint8_t m_fixedOrder = 0;
    std::uint8_t m_dragTarget = 0;
    std::uint8_t m_refreshRequested = 0;
    std::uint8_t m_inputListener = 0;
    std::uint8_t m_notFocusable = 0;
    std::uint8_t m_firstLast = 0;  // bit 0 first item, bit 1 last item
    std::uint8_t m_debugView = 0;

    // Script methods.
    template <LubePartKind Kind>
    int ScriptCreatePart(IStack& stream);
    template <LubePartKind Kind>
    int ScriptCreateRootPart(IStack& stream);
    template <int (CLubeMenuItemPart::*Method)(IStack&)>
    int OnRoot(IStack& stream)
    {
        return (m_root.get()->*Method)(stream);
    }
    int ScriptRemovePart(IStack& stream);
    int ScriptRemovePartById(IStack& stream);
    int ScriptRemoveAllParts(IStack& stream);
    int ScriptSetNormalisedOrigin(IStack& stream);
    int ScriptSetPartOrigin(IStack& stream);
    int ScriptSetScreenAnchor(IStack& stream);
    int ScriptSetSize(IStack& stream);
    int ScriptSetWidth(IStack& stream);
    int ScriptSetHeight(IStack& stream);
    int ScriptGetWidth(IStack& stream);
    int ScriptGetHeight(IStack& stream);
    int ScriptGetDefaultSize(IStack& stream);
    int ScriptGetDefaultPosition(IStack& stream);
    int ScriptGetTimerSeconds(IStack& stream);
    int ScriptResetTimer(IStack& stream);
    int ScriptEnable(IStack& stream);
    int ScriptDisable(IStack& stream);
    int ScriptIsEnabled(IStack& stream);
    int ScriptSetAlpha(IStack& stream);
    int ScriptIsSelected(IStack& stream);
    int ScriptGetIndex(IStack& stream);
    int ScriptGetItemId(IStack& stream);
    int ScriptGetPartById(IStack& stream);
    int ScriptGetPartByIndex(IStack& stream);
    int ScriptSetItemId(IStack& stream);
    int ScriptGetGroup(IStack& stream);
    int ScriptSetDebug(IStack& stream);
    int ScriptSetPartDebug(IStack& stream);
    int ScriptBringPartToFront(IStack& stream);
    int ScriptSendPartToBack(IStack& stream);
    int ScriptIsFirstItem(IStack& stream);
    int ScriptIsLastItem(IStack& stream);
    int ScriptHideAllParts(IStack& stream);
    int ScriptShowAllParts(IStack& stream);
    int ScriptHidePart(IStack& stream);
    int ScriptShowPart(IStack& stream);
    int ScriptGetPartBounds(IStack& stream);
    int ScriptSetDragTarget(IStack& stream);
    int ScriptIsDragTarget(IStack& stream);
    int ScriptSendMessage(IStack& stream);
    int ScriptRefresh(IStack& stream);
    int ScriptDump(IStack& stream);

private:
    void RegisterScript(CLua& host, const char* scriptName);
    // Pushes the part made by the kind's factory under the parent (nil when none was made).
    int CreatePart(LubePartKind kind, CLubeMenuItemPart* parent, IStack& stream);
    // A part given by id (a number) or by object; null for nil or an unknown id.
    CLubeMenuItemPart* PopPartRef(IStack& stream);
    bool InputOrMouseResult(IStack& stream);
    // Takes a part out of the tree and deletes it, or, while the tree is being walked (a handler
    // run from a part's update or input may remove that very part), once the walk is over.
    void DiscardPart(CLubeMenuItemPart* part);
    class TreeWalk;

    CLubeMenu* m_menu = nullptr;
    CLua* m_host = nullptr;
    std::int32_t m_scriptRow = -1;
    std::string m_typeName = "undefined";
    std::unique_ptr<CLubeMenuItemPart> m_root;
    int m_treeWalks = 0;
    std::vector<std::unique_ptr<CLubeMenuItemPart>> m_discarded;
};

// Reads an object argument (the bottom value): a bound object's table gives its object, any
// other value null; a table without an object raises "Invalid object reference passed to C++".
// The value is removed. Null for an empty stream.
CLuaClassBase* xk_Lube_PopObject(IStack& stream);
// The same, kept only when the object is of class T.
template <class T>
T* xk_Lube_PopObjectOf(IStack& stream)
{
    return dynamic_cast<T*>(xk_Lube_PopObject(stream));
}

}  // namespace XK
