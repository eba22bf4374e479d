// The loading-screen menu system boots on the data thread while the main one runs its frames:
// the shared settings, item registry, font registry, sound store, data manager and part ids.
#include "engine/menu/lube.h"
#include "engine/menu/lube_fonts.h"
#include "engine/menu/menu.h"
#include "engine/menu/menu_stack.h"
#include "engine/script/lua_host.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <atomic>
#include <string>
#include <thread>

namespace XK::Test {

namespace {

constexpr const char* kBoot = R"(
    Row = {}
    function Row.on_update(item, menu) item:move_x(1) end
    Page = {}
    function Page.initialise(menu, d)
        local list = {}
        for i = 1, 20 do list[i] = { script = "Row", id = i, is_selectable = true, w = 10, h = 10 } end
        menu:add_items(list)
    end
    for i = 1, 5 do ui:create_menu("Page", { name = "page" .. i }) end
)";

// The canvas size is the application's, set before the data thread starts.
bool Boot(CLube& lube)
{
    lube.Initialise();
    lua_State* L = lube.GetMenuHost()->GetState().GetLuaState();
    const bool ok = luaL_loadstring(L, kBoot) == 0 && lua_pcall(L, 0, 0, 0) == 0;
    lua_settop(L, 0);
    return ok && lube.PushMenu("page1") != nullptr;
}

TEST(MenuThreads, TwoMenuSystemsRunOnTwoThreads)
{
    CLube main(3, 0);
    main.SetScreenSize(1280, 720);
    ASSERT_TRUE(Boot(main));
    std::atomic<bool> loaded{false};
    std::atomic<bool> loadingOk{false};
    std::thread data([&] {
        for (int round = 0; round < 3; ++round) {
            CLube loading(1, 0);
            loading.SetOwnerThread(0);
            bool ok = Boot(loading);
            for (int frame = 0; frame < 10; ++frame)
                loading.Update();
            ok = ok && xk_Lube_FindFont("missing") == nullptr;
            loadingOk = ok;
            loading.Shutdown();
        }
        loaded = true;
    });
    int frames = 0;
    while (!loaded || frames < 10) {
        main.Update();
        ++frames;
    }
    data.join();
    EXPECT_TRUE(loadingOk);
    const CLubeMenu* page = main.GetScreenStack(0)->GetActiveFocus();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Items().size(), 20u);
    EXPECT_GT(page->Items()[0]->Root().m_position.x, 0.0f);
}

}  // namespace

}  // namespace XK::Test
