// A menu system with three screen stacks on a 1280 x 720 canvas, scripts run inline in its menu
// host, and a drawable stand-in part kind ("create_tile") that counts its draws.
#pragma once

#include "engine/menu/lube.h"
#include "engine/menu/lube_mip_base.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/menu_stack.h"
#include "engine/menu/part_kinds.h"
#include "engine/script/lua_host.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>

namespace XK::Test {

// A part that remembers how often and with which alpha it was drawn, and raises set_text; with
// the text "raise" it sends its item an event after every update.
class CountingPart final : public CLuaClass<CountingPart>, public CLubeMenuItemPart {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CountingPart> kLuaMethods[];

    void Render(const xkM23& world, std::uint32_t alpha) override
    {
        ++draws;
        lastAlpha = alpha;
        lastWorld = world;
    }
    void PostUpdate(CLubeMenuItem* item) override
    {
        if (text == "raise")
            item->SendPartEvent(m_partId, "raised");
    }
    void PushScriptObject(IStack& stream) override { PushObject(stream, this); }
    int ScriptSetText(IStack& stream)
    {
        const char* text = nullptr;
        stream.PopCString(text);
        this->text = text;
        return 0;
    }

    int draws = 0;
    std::uint32_t lastAlpha = 0;
    xkM23 lastWorld{};
    std::string text;
};

// Runs a chunk in a script state; its first result as text, or "error: " and the message.
inline std::string RunChunk(lua_State* L, const std::string& source)
{
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        result = std::string("error: ") + lua_tostring(L, -1);
    } else {
        const char* text = lua_tostring(L, -1);
        result = text ? text : lua_typename(L, lua_type(L, -1));
    }
    lua_settop(L, top);
    return result;
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest()
    {
        xk_Lube_SetPartFactory(LubePartKind::Tile, [](CLubeMenuItem&) -> CLubeMenuItemPart* { return new CountingPart; });
        lube.Initialise();
        lube.SetScreenSize(1280, 720);
        CountingPart::Register(lube.GetRootHost()->GetState().GetLuaState());
        L = lube.GetMenuHost()->GetState().GetLuaState();
    }
    ~MenuTest() override
    {
        lube.Shutdown();
        xk_Lube_SetPartFactory(LubePartKind::Tile, nullptr);
    }

    // Runs a chunk in the menu host; its first result as text, or "error: " and the message.
    std::string Run(const std::string& source) { return RunChunk(L, source); }

    void Frame()
    {
        lube.HandleInput();
        lube.Update();
        lube.Render();
    }

    CLube lube{3, 0};
    lua_State* L = nullptr;
};

}  // namespace XK::Test
