/*
 * Runs short Lua chunks against a live menu system and checks both what the script sees and what
 * the C++ objects hold. Run returns a chunk's first result as text, or "error: " with the message,
 * so expected failures are found by searching that text. Globals set by one chunk stay for the
 * next, which lets a test build a menu first and then call into it. Where a menu is created or
 * destroyed and the effect matters, Frame runs before the result is read.
 */
#include "engine/menu/tests/menu_fixture.h"

#include "engine/foundation/system/app.h"
#include "engine/images/image.h"
#include "platform/os/null/null_os.h"

namespace XK::Test {

namespace {

// M builds a menu with one item scripted by B, and B gives that item a single tile, which the
// fixture's factory makes a CountingPart. The names part and m are left global so that later
// chunks can use them. The chunk returns nothing, so Run answers "nil".
constexpr const char* kOneButton = R"(
    M = {}
    function M.initialise(menu, d) menu:add_items({ { script = "B", w = 100, h = 20, is_selectable = true } }) end
    B = {}
    function B.initialise(item, menu, d) part = item:create_tile() end
    m = ui:create_menu("M", { name = "main" })
)";

TEST_F(MenuTest, ScriptCallsRaiseTheBindingErrors)
{
    ASSERT_EQ(Run(kOneButton), "nil");
    // With a dot, Lua passes no object, so 'x' arrives in the place where the part should be.
    EXPECT_NE(Run("part.set_text('x')")
                  .find("Attempt to call null object (did you type '.' instead of ':') method set_text in class "
                        "XK_TestCountingPart?"),
              std::string::npos);
    // set_text takes one string; the extra 1 has to be refused rather than ignored.
    EXPECT_NE(Run("part:set_text('x', 1)")
                  .find("call parameter mismatch - too many or too few a parameter count declared, method set_text in "
                        "class XK_TestCountingPart"),
              std::string::npos);
    // The same part still accepts a correct call after the two errors.
    EXPECT_EQ(Run("part:set_text('ok') return 'done'"), "done");
    // rawequal bypasses metamethods, so this proves that an object reaches scripts as the same Lua
    // value each time. tostring is needed because RunChunk would report a bare boolean only as its
    // type name.
    EXPECT_EQ(Run("return tostring(rawequal(m:get_item_by_index(1), m:get_item_by_index(1)))"), "true");
    EXPECT_EQ(Run("return tostring(rawequal(m:get_item_by_index(1):get_part_by_index(1), part))"), "true");
    EXPECT_NE(Run("m:select_item({})").find("Invalid object reference passed to C++"), std::string::npos);
    EXPECT_NE(Run("m:add_item()").find(" lua_add_item is Unimplemented !"), std::string::npos);
}

// Script numbers at the ends of their range turn into no screen and the longest run rather than
// overflowing (which the sanitizer build stops at).
TEST_F(MenuTest, ScriptNumbersAtTheEndsOfTheirRange)
{
    ASSERT_EQ(Run(kOneButton), "nil");
    // The first five calls pass the lowest 32-bit integer as a screen number, and the last two ask
    // for spins far too fast to count in an int. Each call must return normally, without a script
    // error.
    for (const char* call : {"ui:get_stack(1):set_screen(-2147483648)", "ui:set_screen_origin(-2147483648, 5, 5)",
                             "ui:get_screen_origin(-2147483648)", "ui:set_pointer_screen(-2147483648)",
                             "ui:set_primary_screen(-2147483648)", "m:set_rot_velocity(90, 1e30)",
                             "m:get_item_by_index(1):set_rot_velocity(90, -1e30)"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(Run(call), "nil");
    }
    EXPECT_EQ(Run("return ui:get_stack(-2147483648)"), "nil");
    // Scripts count stacks from 1 and C++ from 0, so this is the stack the first call changed; -1
    // stands for no screen.
    EXPECT_EQ(lube.GetScreenStack(0)->m_screen, -1);
    CLubeMenuItemPart& root = lube.Menus()[0]->RootPart();
    const TransitionRecord* spin = root.FindTransition(&root.m_rotation);
    ASSERT_NE(spin, nullptr);
    // The length of the run is held at the largest 32-bit integer instead of overflowing.
    EXPECT_EQ(spin->total, 2147483647);
    EXPECT_EQ(spin->kind, kTransitionLinear);
}

TEST_F(MenuTest, CallsOnDestroyedObjectsRaiseAndTouchNothing)
{
    ASSERT_EQ(Run(kOneButton), "nil");
    ASSERT_EQ(Run("item = m:get_item_by_index(1) return item:get_item_id()"), "-1");
    // The menu was created as "main"; the upper-case name shows that the lookup ignores case.
    Run("ui:destroy_menu('MAIN')");
    Frame();
    EXPECT_TRUE(lube.Menus().empty());
    // The globals item, part and m still refer to their Lua objects, but the C++ objects behind
    // them are gone, so each call must raise an error and not reach freed memory.
    EXPECT_NE(Run("return item:get_item_id()").find("Attempt to call null object"), std::string::npos);
    EXPECT_NE(Run("part:set_text('x')").find("Attempt to call null object"), std::string::npos);
    EXPECT_NE(Run("m:show()").find("Attempt to call null object"), std::string::npos);
    EXPECT_EQ(Run("return ui:get_focus_menu()"), "nil");
}

TEST_F(MenuTest, ADestroyedParentMenuLeavesItsChildrenWithoutAParent)
{
    // An empty script table is enough to create a menu. Only the child is pushed; the parent
    // exists just to be referred to.
    ASSERT_EQ(Run("M = {} parent = ui:create_menu('M', { name = 'parent' }) child = ui:create_menu('M', { name = 'child' })\n"
                  "child:set_parent(parent) ui:push(child)"),
              "nil");
    Frame();
    ASSERT_EQ(Run("return tostring(rawequal(child:get_parent(), parent))"), "true");
    Run("ui:destroy_menu('PARENT')");
    Frame();
    Frame();
    EXPECT_EQ(Run("return child:get_parent()"), "nil");
}

TEST_F(MenuTest, AHandlerMayRemoveThePartsBeingWalked)
{
    // Each event handler removes the part that raised it (and with it that part's child), or
    // every part of the item, while the item is still walking the tree that holds them. An item
    // script's handlers are fixed at its first registration, so each case has its own script.
    struct Case {
        const char* script;
        const char* removal;
        const char* left;
    };
    // Three tiles are made: the raiser, a child of it and a sibling. Removing the raiser by id
    // takes its child along and leaves the sibling at index 1, a table to Lua; removing all leaves
    // nil there.
    for (const Case& c : {Case{"ById", "item:remove_part_by_id(id)", "table"}, Case{"All", "item:remove_all_parts()", "nil"}}) {
        SCOPED_TRACE(c.removal);
        const std::string script = c.script;
        ASSERT_EQ(Run("M" + script + " = {}\n"
                      "function M" + script + ".initialise(menu, d) menu:add_items({ { script = '" + script + "', w = 100, h = 20 } }) end\n" +
                      script + " = {}\n"
                      "function " + script + ".initialise(item, menu, d)\n"
                      "  local raiser = item:create_tile() raiser:set_text('raise')\n"
                      "  item:create_tile(raiser) item:create_tile()\n"
                      "end\n"
                      "function " + script + ".on_event(item, menu, id, name) events = events + 1 " + c.removal + " end\n"
                      "events = 0 m = ui:create_menu('M" + script + "', { name = 'walk' }) ui:push(m)"),
                  "nil");
        Frame();
        Frame();
        // The raiser sends its event after every update while it exists. A count of 1 after two
        // frames shows that it was gone by the second.
        EXPECT_EQ(Run("return events"), "1");
        EXPECT_EQ(Run("return type(m:get_item_by_index(1):get_part_by_index(1))"), c.left);
        // Both cases name their menu 'walk', so the first one is destroyed before the next is
        // created.
        Run("ui:destroy_menu('WALK')");
        Frame();
    }
}

TEST_F(MenuTest, ConstantTablesAndGlobalsAreSet)
{
    EXPECT_EQ(Run("return transition.ease_lob"), "10");
    // The table leads from names to numbers only; indexing it with a number finds nothing.
    EXPECT_EQ(Run("return transition[2]"), "nil");
    EXPECT_EQ(Run("return text_alignment.centre + screen_anchor.bottom + pixel_shader.monochrome_fader"), "51");
    EXPECT_EQ(Run("return properties.tooltip.tag"), "No tip");
    EXPECT_NE(Run("properties.tooltip.tag = 'x'").find("read only"), std::string::npos);
    EXPECT_EQ(Run("local t = XK_CLubePropertyManager() t.a = 2 return t.a"), "2");
    EXPECT_EQ(Run("return tostring(rawequal(dlg, ui:get_dialog_stack()))"), "true");
    EXPECT_EQ(Run("return ui:platform_string() .. ui:get_controller_type()"), "PCunknown");
    EXPECT_NE(Run("ui:random(1, 2, 3)").find("Invalid number of parameters"), std::string::npos);
    // The bounds are given high to low and must still produce a number from 2 to 5.
    EXPECT_EQ(Run("local r = ui:random(5, 2) return tostring(r >= 2 and r <= 5)"), "true");
    EXPECT_NE(Run("ui:refresh_input()").find("refresh_input method deprecated"), std::string::npos);
    EXPECT_EQ(Run("return ui:test(5)"), "nil") << "no focus menu: nothing to time";
}

}  // namespace

TEST_F(MenuTest, ThePointerHidesTheSystemCursorWhileItsInputObjectLives)
{
    // The application identity refers to this local object, so the menu system is shut down and
    // the identity cleared before the test returns.
    NullOs os;
    xk_App_SetIdentity("Tolmaran", &os);
    ASSERT_EQ(Run("Pointer = {} ui:create_pointer('Pointer') ui:create_pointer('Pointer')"), "nil");
    EXPECT_NE(os.WindowCursor(), nullptr);
    EXPECT_EQ(os.LiveCursorCount(), 1) << "every pointer shares one blank cursor";

    // Shutting down destroys the input object, and the shared cursor has to go with it.
    lube.Shutdown();
    EXPECT_EQ(os.WindowCursor(), nullptr) << "the system's pointer is back";
    EXPECT_EQ(os.LiveCursorCount(), 0);

    lube.Initialise();
    // Initialise brings up a new menu host, so the state fetched by the fixture must not be used
    // any more; Pointer is defined again in the new one.
    L = lube.GetMenuHost()->GetState().GetLuaState();
    ASSERT_EQ(Run("Pointer = {} ui:create_pointer('Pointer')"), "nil");
    EXPECT_NE(os.WindowCursor(), nullptr) << "a later input object makes a fresh cursor";
    EXPECT_EQ(os.LiveCursorCount(), 1);
    lube.Shutdown();
    xk_App_ClearIdentity();
}

TEST_F(MenuTest, RefreshImageMakesTheNextLoadReadTheFileAgain)
{
    xkImage* image = xk_Image_NewRecord("textures/menu/rock");
    ASSERT_TRUE(image);
    image->shortName = image->name;
    // The mixed-case path must still reach the record, and a name that matches no image must pass
    // without an error.
    ASSERT_EQ(Run("ui:refresh_image('Textures/MENU/Rock') ui:refresh_image('nothing')"), "nil");
    EXPECT_EQ(xk_Image_FindByName("textures/menu/rock"), nullptr);
    EXPECT_EQ(xk_Image_FindByHashedName("textures/menu/rock"), nullptr);
    // Refreshing takes the image out of both lookups without freeing it. The test still owns the
    // one reference, and the release below brings it to 0.
    EXPECT_EQ(image->referenceCount, 1) << "its holder keeps it";
    EXPECT_EQ(xk_Image_Release(image), 0);
}

}  // namespace XK::Test
