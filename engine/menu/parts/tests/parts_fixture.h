// A menu with one item ("it") on the fixture canvas, the built part kinds installed before the
// menu system starts, and the last part an item made remembered for the native checks.
#pragma once

#include "engine/menu/parts/menu_parts.h"
#include "engine/menu/menu_item.h"
#include "engine/menu/tests/menu_fixture.h"

#include "engine/render/draw2d/draw_list.h"

#include <vector>

namespace XK::Test {

// Installs the kinds first, so that the menu system registers their script types.
struct InstalledParts {
    InstalledParts() { xk_MenuParts_Install(); }
};

class PartsTest : private InstalledParts, public MenuTest {
protected:
    PartsTest()
    {
        EXPECT_EQ(Run(R"(
            M = {}
            function M.initialise(menu, d) menu:add_items({ { script = "B", w = 100, h = 20 } }) end
            B = {}
            function B.initialise(item, menu, d) it = item end
            m = ui:create_menu("M", { name = "main" })
        )"),
                  "nil");
    }
    ~PartsTest() override { xk_DrawList_Discard(); }

    // The part of the kind made by the chunk (which assigns it to a global).
    template <class Kind>
    Kind* Make(const std::string& chunk)
    {
        Run(chunk);
        const std::string id = Run("return " + chunk.substr(0, chunk.find('=')) + ":get_part_id()");
        return dynamic_cast<Kind*>(FindPart(std::uint32_t(std::stoul(id))));
    }

    // The part with the id in any item of any menu.
    CLubeMenuItemPart* FindPart(std::uint32_t id)
    {
        for (CLubeMenu* menu : lube.Menus()) {
            for (CLubeMenuItem* item : menu->Items()) {
                if (CLubeMenuItemPart* part = item->Root().FindPart(id))
                    return part;
            }
        }
        return nullptr;
    }

    // The commands queued so far, in submission order.
    static std::vector<const DrawCommand*> Queued()
    {
        std::vector<const DrawCommand*> out;
        for (const DrawCommand* c = xk_DrawList_Head(); c; c = c->next)
            out.push_back(c);
        return out;
    }
};

}  // namespace XK::Test
