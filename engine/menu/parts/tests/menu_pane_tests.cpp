/*
 * Tests a pane, a part of one menu's item that shows another menu inside it. The fixture builds an
 * owner menu holding the pane and two menus to show, one of them with free focus, and logs their
 * select and deselect events. The tests follow what passes through the pane to the shown menu:
 * focus, pointer positions and messages. The pane and its menu refer to each other, so the last
 * test ends each side in turn and checks that the other lets go.
 */
#include "engine/menu/parts/menu_pane.h"
#include "engine/menu/tests/menu_fixture.h"

namespace XK::Test {

namespace {

// Borrowed from the holder item and set when its script creates the pane; it serves the calls made
// from C++, such as HitTest.
CLubeMIPPane* g_madePane = nullptr;

class MenuPane : public MenuTest {
protected:
    MenuPane()
    {
        // Installed before the script runs, because Holder.initialise creates the pane at once.
        xk_Lube_SetPartFactory(LubePartKind::MenuPane, [](CLubeMenuItem& item) -> CLubeMenuItemPart* {
            return g_madePane = static_cast<CLubeMIPPane*>(xk_Lube_CreateMenuPane(item));
        });
        // The owner menu holds the pane; the hosted menu has three selectable items that log
        // their select and deselect events.
        EXPECT_EQ(Run(R"(
            log = ""
            Owner = {}
            function Owner.initialise(menu, d) menu:add_items({ { script = "Holder", w = 300, h = 200 } }) end
            Holder = {}
            function Holder.initialise(item, menu, d) holder = item pane = item:create_menu_pane() end
            Entry = {}
            function Entry.on_select(item, menu) log = log .. "s" .. item:get_item_id() end
            function Entry.on_deselect(item, menu) log = log .. "d" .. item:get_item_id() end
            Hosted = {}
            function Hosted.initialise(menu, d)
                local items = {}
                for i = 1, 3 do items[i] = { script = "Entry", id = i, x = 8, y = 8 + 20 * (i - 1), w = 4, h = 4, is_selectable = true } end
                menu:add_items(items)
            end
            function Hosted.on_message(menu, a, b) return b, a, menu == hosted end
            owner = ui:create_menu("Owner", { name = "owner" })
            hosted = ui:create_menu("Hosted", { name = "hosted" })
            free = ui:create_menu("Hosted", { name = "free", is_free_focus = true })
        )"),
                  "nil");
    }
    ~MenuPane() override
    {
        // The menus are shut down before the standard factory goes back, so the pane is gone by
        // the end of each test.
        lube.Shutdown();
        xk_Lube_SetPartFactory(LubePartKind::MenuPane, &xk_Lube_CreateMenuPane);
    }
};

TEST_F(MenuPane, AttachingHidesTheFocusAndShowingGivesItBack)
{
    // The log is cleared after the first selection, so d3 comes from attaching alone, and the
    // hosted menu then has no selected item.
    EXPECT_EQ(Run("hosted:select_item_by_index(3) log = '' pane:set_menu(hosted) "
                  "return log .. tostring(hosted:get_selected_item())"),
              "d3nil");
    // The pane brings back the item that was selected before: s3 joins the log, and the last 3 is
    // the item's id.
    EXPECT_EQ(Run("pane:show_focus() return log .. hosted:get_selected_item():get_item_id()"), "d3s33");
    EXPECT_EQ(Run("return tostring(hosted:get_parent_pane() == pane) .. tostring(hosted:get_parent() == owner)"),
              "truetrue");
    EXPECT_EQ(Run("pane:set_menu(nil) return tostring(pane:get_menu() == hosted)"), "true") << "nil keeps the menu";

    // The log stays empty through attaching and hiding, so the result is the selected id alone.
    EXPECT_EQ(Run("free:select_item_by_index(3) log = '' pane:set_menu(free) pane:hide_focus() "
                  "return log .. free:get_selected_item():get_item_id()"),
              "3")
        << "a menu with free focus keeps it";
    EXPECT_EQ(Run("return tostring(hosted:get_parent_pane())"), "nil") << "the menu shown before is let go";
}

TEST_F(MenuPane, PointerTestsReachTheMenuInThePanesSpace)
{
    // A point is mapped by taking off the position and dividing by the scale: (120 - 100) / 2 = 10
    // and (70 - 50) / 2 = 10. The first item covers 8 to 12 both ways, so 10 hits it and 25 does
    // not.
    Run("pane:set_menu(hosted) pane:set_position(100, 50) pane:set_scale(2, 2)");
    EXPECT_TRUE(g_madePane->HitTest(120.0f, 70.0f, nullptr)) << "(120, 70) is (10, 10) on the first item";
    EXPECT_FALSE(g_madePane->HitTest(150.0f, 50.0f, nullptr)) << "(150, 50) is (25, 0), on no item";
    // Hosted.on_message returns its arguments in reverse and a check of the menu. The first result
    // is therefore 2, and the pane must hand back all three in order.
    EXPECT_EQ(Run("return tostring(pane:send_message(1, 2))"), "2");
    EXPECT_EQ(Run("return select('#', pane:send_message(1, 2))"), "3");
    EXPECT_EQ(Run("local a, b, c = pane:send_message('x', 'y') return a .. b .. tostring(c)"), "yxtrue");
}

TEST_F(MenuPane, WithoutAMenuThePaneIsInert)
{
    // Without a menu send_message returns no values at all, which select counts as 0, rather than
    // a single nil.
    EXPECT_EQ(Run("return select('#', pane:send_message(1, 2)) .. tostring(pane:get_menu())"), "0nil");
    EXPECT_FALSE(g_madePane->HitTest(0.0f, 0.0f, nullptr));
    EXPECT_FALSE(g_madePane->HandleInput(nullptr));
    EXPECT_EQ(g_madePane->GetText(), nullptr);
    // A frame with an empty pane has to run through as well.
    Frame();
}

TEST_F(MenuPane, NeitherSideKeepsTheOtherPastItsEnd)
{
    // A pane showing the menu that holds it would nest that menu in itself without end, so this is
    // a script error. The holder is refused for another reason: it is an item and not a menu.
    EXPECT_NE(Run("pane:set_menu(owner)").find("cannot show its own menu"), std::string::npos);
    EXPECT_NE(Run("pane:set_menu(holder)").find("Invalid object reference"), std::string::npos);

    // The menu ends first here; the pane must drop its reference, or the frame that follows would
    // reach a destroyed menu.
    Run("pane:set_menu(hosted) ui:destroy_menu('hosted')");
    lube.Update();
    EXPECT_EQ(Run("return tostring(pane:get_menu())"), "nil") << "a destroyed menu leaves its pane";
    Frame();

    // Now the pane ends first, and the menu lives on without naming a pane that is gone.
    Run("pane:set_menu(free) holder:remove_all_parts()");
    EXPECT_EQ(Run("return tostring(free:get_parent_pane())"), "nil") << "a removed pane leaves its menu";
}

}  // namespace

}  // namespace XK::Test
