// One frame of a menu of 200 items whose scripts handle on_update: the menu system's update
// (handlers, transitions, part trees) and its drawing walk, on one 1280 x 720 screen.
#include "engine/menu/lube.h"
#include "engine/menu/lube_mip_base.h"
#include "engine/menu/part_kinds.h"
#include "engine/render/viewport.h"
#include "engine/script/lua_host.h"

#include <benchmark/benchmark.h>
#include <lua5.1/lua.hpp>

namespace {

// Even rows get alpha 200 and odd rows 255 in each update, and the page moves its selection on
// every frame, so no measured frame is idle. Row and Page are defined before create_menu names
// Page as the menu's script.
constexpr const char* kMenu = R"(
    Row = {}
    function Row.initialise(item, menu, d)
        item:create_tile()
        item:create_tile()
    end
    function Row.on_update(item, menu)
        if item:get_item_id() % 2 == 0 then item:set_alpha(200) else item:set_alpha(255) end
    end
    Page = {}
    function Page.initialise(menu, d)
        local list = {}
        for i = 1, 200 do list[i] = { script = "Row", id = i, is_selectable = true, w = 300, h = 20 } end
        menu:add_items(list)
    end
    function Page.on_update(menu) menu:select_next_item() end
    ui:create_menu("Page", { name = "page", vertical_spacing = 3 })
)";

void BM_MenuFrame200Items(benchmark::State& state)
{
    // Tiles need a maker before the script's create_tile calls run, so the factory is set ahead of
    // the menu system.
    XK::xk_Lube_SetPartFactory(XK::LubePartKind::Tile,
                               [](XK::CLubeMenuItem&) -> XK::CLubeMenuItemPart* { return new XK::CLubeMIPBase; });
    XK::CLube lube(1, 0);
    lube.Initialise();
    lube.SetScreenSize(1280, 720);
    XK::Viewport viewport{};
    viewport.width = 1280;
    viewport.height = 720;
    XK::Viewport* screens[] = {&viewport};
    lube.SetViewports(screens, 1);
    lua_State* L = lube.GetMenuHost()->GetState().GetLuaState();
    // The chunk runs in the menu host's state, where the ui global set by Initialise can be
    // reached.
    if (luaL_loadstring(L, kMenu) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        state.SkipWithError("menu script failed");
        return;
    }
    lube.PushMenu("page");
    // The loop body alone is timed; building the 200 items and shutting down stay outside the
    // measurement.
    for (auto _ : state) {
        lube.HandleInput();
        lube.Update();
        lube.Render();
    }
    lube.Shutdown();
    // The factory is set globally, not per system, so it is taken back for whatever runs next in
    // the process.
    XK::xk_Lube_SetPartFactory(XK::LubePartKind::Tile, nullptr);
}
BENCHMARK(BM_MenuFrame200Items)->Unit(benchmark::kMicrosecond);

}  // namespace
