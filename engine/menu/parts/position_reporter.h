// CLubeMIPPosition: a part that records where on the menu screen it was last drawn, so a script
// can place something at the screen position of a part of an item ("create_position_reporter",
// script type "XK_LubeMIPPositionReporter").
//
// It takes its placement from its parent, draws nothing and survives the removal of an item's
// parts. Before its first draw, and while it or an ancestor is hidden, it reports the last
// position drawn ((0, 0) at first). Main thread of its menu system.
#pragma once

#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/screen_point.h"
#include "engine/script/lua_class.h"

namespace XK {

class CLubeMIPPosition final : public CLuaClass<CLubeMIPPosition>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CLubeMIPPosition> kLuaMethods[];

    CLubeMIPPosition() { m_persistent = 1; }

    void Update() override {}
    void Render(const xkM23& world, std::uint32_t) override { m_screen.Store(world); }
    void GetTypeInfo(PartTypeInfo& info) override { info.typeName = "position reporter"; }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }

    const LubeScreenPoint& GetScreenPosition() const { return m_screen; }

    int ScriptGetScreenPosition(IStack& stream) { return m_screen.Push(stream); }

private:
    LubeScreenPoint m_screen;
};

// The part factory of the position reporter kind.
CLubeMenuItemPart* xk_Lube_CreatePositionReporter(CLubeMenuItem& item);

}  // namespace XK
