/*
 * Exercises menu geometry and life cycle from C++ and Lua: part ids and trees, canvas scaling,
 * item layout, navigation, yielding handlers, popping and window anchoring. The two part tests
 * build their parts directly, while the others go through the fixture's `lube` and run Lua chunks
 * whose result comes back as text, "nil" when a chunk returns nothing. Globals such as M, B and m
 * outlive the chunk that set them, so later calls in a test build on earlier ones. Tests that draw
 * or read a screen transform set a viewport first.
 */
#include "engine/maths/matrix23.h"
#include "engine/menu/handler_thread.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/viewport.h"

#include <cmath>

namespace XK::Test {

namespace {

// Taken before any part exists in this program.
const std::uint32_t g_firstPartId = xk_Lube_PeekNextPartId();

TEST(MenuParts, IdsStartAtOneHundredAndRiseByOne)
{
    // The first id was read during static initialisation, so parts made by tests that ran earlier
    // cannot shift it. The ids of a and b are compared only with each other for the same reason.
    EXPECT_EQ(g_firstPartId, kFirstPartId);
    CLubeMenuItemPart a;
    CLubeMIPBase b;
    EXPECT_EQ(b.m_partId, a.m_partId + 1) << "whatever the kind";
}

TEST(MenuParts, TreeDrawsHitsAndTurns)
{
    CLubeMenuItemPart root;
    auto* hidden = new CountingPart;
    auto* child = new CountingPart;
    hidden->m_visible = 0;
    root.AddChild(hidden);
    root.AddChild(child);
    // This part is itself visible but sits below a hidden one, so the tree holds a whole hidden
    // branch and not just a hidden leaf.
    hidden->AddChild(new CountingPart);
    // Alpha multiplies down the tree on a 0 to 255 scale: 255 passed in, times 128 / 255 on the
    // root, reaches the child as 128.
    root.SetAlpha(128.0f);
    root.RenderTree(*xk_M23_GetIdentity(), 255, true);
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_EQ(child->draws, 1);
    EXPECT_EQ(child->lastAlpha, 128u);

    child->SetPosition(10.0f, 20.0f);
    // One zero axis is enough to make the transform impossible to invert, even though y keeps a
    // scale of 1, so the hit test has to refuse the point rather than divide by zero.
    child->SetScale(0.0f, 1.0f);
    float x = 0.0f;
    float y = 0.0f;
    EXPECT_FALSE(child->ToLocalPoint(10.0f, 20.0f, x, y)) << "a zero scale hits nothing";
    child->SetScale(2.0f, 2.0f);
    // The origin is the local point that lands on the part's position. The screen point (10, 20)
    // is that position, so it maps to (10 - 10) / 2 + 5 = 5 in x and likewise in y.
    child->SetOrigin(5.0f, 5.0f);
    ASSERT_TRUE(child->ToLocalPoint(10.0f, 20.0f, x, y));
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);

    // A turn takes the shorter way round, and the stored angle may leave 0 to 360 to do so: 350 to
    // 10 is +20 and gives 370, while 10 to 350 is -20 and gives -10.
    const struct {
        float from, to, expected;
    } turns[] = {{350.0f, 10.0f, 370.0f}, {10.0f, 350.0f, -10.0f}};
    for (const auto& turn : turns) {
        child->m_rotation = turn.from;
        child->SetRotation(turn.to, 0);
        EXPECT_FLOAT_EQ(child->m_rotation, turn.expected);
    }
}

TEST_F(MenuTest, CanvasScalesAndCentresOnTheScreen)
{
    // The canvas is 1280 x 720. Fitted to a width of 1024 the scale is 1024 / 1280 = 0.8, the
    // height becomes 576, and (768 - 576) / 2 = 96 centres it. Fitted to the height of 768 the
    // canvas is about 1365 wide, so tx is about -171 and both sides run off the screen.
    const struct {
        int width, height;
        bool fitToHeight;
        float scale, x, y;
    } cases[] = {
        {1920, 1080, false, 1.5f, 0.0f, 0.0f},
        {1024, 768, false, 0.8f, 0.0f, 96.0f},
        {1024, 768, true, 768.0f / 720.0f, (1024.0f - 1280.0f * 768.0f / 720.0f) * 0.5f, 0.0f},
    };
    Viewport viewport{};
    for (const auto& c : cases) {
        viewport.width = c.width;
        viewport.height = c.height;
        Viewport* list[] = {&viewport};
        lube.SetViewports(list, 1);
        lube.SetFitToHeight(c.fitToHeight);
        const xkM23 m = lube.GetScreenTransform(0);
        EXPECT_FLOAT_EQ(m.m00, c.scale);
        EXPECT_FLOAT_EQ(m.m11, c.scale);
        EXPECT_FLOAT_EQ(m.tx, c.x);
        EXPECT_FLOAT_EQ(m.ty, c.y);
    }
    // The viewport is still 1024 x 768 from the last case, so 0.8 can only come from the width.
    // The last setter called with true decides.
    lube.SetFitToWidth(false);
    lube.SetFitToHeight(true);
    lube.SetFitToWidth(true);
    EXPECT_FLOAT_EQ(lube.GetScreenTransform(0).m00, 0.8f) << "fit to width replaces fit to height";
}

TEST_F(MenuTest, AddItemsLaysOutByTheRunningPosition)
{
    // An item without a y takes the running position, and one with a y moves it. With a spacing of
    // 30 that gives 0, 30, then the explicit 100, then 130 and 160. The fifth item's spacing_skip
    // adds no spacing after it, so the sixth also lands on 160.
    ASSERT_EQ(Run(R"(
        M = {}
        function M.initialise(menu, d)
            list = { { script = "B" }, { script = "B" }, { script = "B", y = 100 }, { script = "B" },
                     { script = "B", spacing_skip = true }, { script = "B" } }
            menu:add_items(list)
        end
        B = {}
        m = ui:create_menu("M", { vertical_spacing = 30 })
    )"), "nil");
    EXPECT_EQ(Run("local s = '' for i = 1, 6 do local _, y = m:get_item_by_index(i):get_position() s = s .. y .. ' ' end "
                  "return s"),
              "0 30 100 130 160 160 ");
    // The computed positions are written back into the script's own item tables, so 0, 30 and 130
    // join up as "030130". A script that reuses such a list would find y already set.
    EXPECT_EQ(Run("return list[1].y .. list[2].y .. list[4].y"), "030130");
    EXPECT_EQ(Run("return m:get_selected_item()"), "nil") << "nothing selectable";
    EXPECT_EQ(Run("m:add_items() return m:get_item_count()"), "6");
}

// The menu script takes its items from the table given to create_menu, so each test supplies its
// own layout. SELECTS counts on_select calls, which tells a silent selection from an announced
// one.
constexpr const char* kGrid = R"(
    SELECTS = 0
    M = {}
    function M.initialise(menu, d) menu:add_items(d.items) end
    B = {}
    function B.on_select(item, menu) SELECTS = SELECTS + 1 end
)";

TEST_F(MenuTest, GeometricNavigationPrefersTheNarrowestCone)
{
    ASSERT_EQ(Run(kGrid), "nil");
    // Seen from item 1, item 2 is 100 away straight to the right, while item 3 is only 50 away but
    // 30 degrees off: 50 * cos 30 = 43.30127 and 50 * sin 30 = 25. Picking item 2 shows that
    // direction counts before distance.
    ASSERT_EQ(Run(R"(
        m = ui:create_menu("M", { items = {
            { script = "B", id = 1, is_selectable = true, x = 0, y = 0 },
            { script = "B", id = 2, is_selectable = true, x = 100, y = 0 },
            { script = "B", id = 3, is_selectable = true, x = 43.30127, y = 25 },
            { script = "B", id = 4, is_selectable = true, x = 0, y = 40 } } })
    )"), "nil");
    EXPECT_EQ(Run("return m:get_selected_item():get_item_id()"), "1") << "the first focusable item, without on_select";
    EXPECT_EQ(Run("return SELECTS"), "0");
    EXPECT_EQ(Run("m:select_right_item() return m:get_selected_item():get_item_id()"), "2");
    EXPECT_EQ(Run("return SELECTS"), "1");
    // Hidden items are no candidates, and item 2 stays hidden for the next check as well.
    EXPECT_EQ(Run("m:select_item_by_id(1) m:hide_item(2) m:select_right_item() return m:get_selected_item():get_item_id()"),
              "3") << "the 30 degree candidate when nothing lies in the narrow cone";
    // With items 2 and 3 hidden, only item 1 is left, directly above item 4. It lies 90 degrees
    // off the direction asked for, so the call reports false.
    EXPECT_EQ(Run("m:select_item_by_id(4) m:hide_item(3) return tostring(m:select_right_item())"), "false")
        << "straight up-right misses the right band of an item below";
}

TEST_F(MenuTest, NavigationLinksWinOverGeometry)
{
    ASSERT_EQ(Run(kGrid), "nil");
    // Item 3 lies straight to the right and would win by geometry. The link sends the selection to
    // item 2, which is directly below and not to the right at all.
    ASSERT_EQ(Run(R"(
        m = ui:create_menu("M", { items = {
            { script = "B", id = 1, is_selectable = true, navigation = { right = 2 } },
            { script = "B", id = 2, is_selectable = true, x = 0, y = 500 },
            { script = "B", id = 3, is_selectable = true, x = 50, y = 0 } } })
        m:select_right_item()
        return m:get_selected_item():get_item_id()
    )"), "2");
}

TEST_F(MenuTest, GroupSteppingWrapsForwardToTheMenuAndBackWithinTheGroup)
{
    ASSERT_EQ(Run(kGrid), "nil");
    ASSERT_EQ(Run(R"(
        m = ui:create_menu("M", { items = {
            { script = "B", id = 1, is_selectable = true, group = 1 },
            { script = "B", id = 2, is_selectable = true, group = 2 },
            { script = "B", id = 3, is_selectable = true, group = 2 } } })
    )"), "nil");
    // Item 3 is the last of group 2. Stepping forward goes on to the menu's first item, 1, and not
    // back to the group's first, 2.
    EXPECT_EQ(Run("m:select_item_by_id(3) m:select_next_group_item(2) return m:get_selected_item():get_item_id()"), "1");
    // Stepping back from item 2, the first of its group, stays inside the group and lands on its
    // last item, 3.
    EXPECT_EQ(Run("m:select_item_by_id(2) m:select_previous_group_item(2) return m:get_selected_item():get_item_id()"), "3");
    // With wrapping off and nothing selected, a step has no item to start from: it reports false
    // and the selection stays empty.
    EXPECT_EQ(Run("m:set_selection_wrapping(false) m:select_item(nil) return tostring(m:select_next_item())"), "false");
    EXPECT_EQ(Run("return m:get_selected_item()"), "nil");
}

TEST_F(MenuTest, AHandlerThatYieldsTwiceNeedsTwoContinues)
{
    ASSERT_EQ(Run("Y = {} function Y.run() coroutine.yield() coroutine.yield() finished = true end"), "nil");
    IStack& stream = lube.GetMenuHost()->GetStack();
    const int reference = stream.ReferenceTableFunction("Y", "run");
    ASSERT_NE(reference, 0);
    LubeHandlerThread thread(*lube.GetMenuHost());
    // Start already runs the handler up to its first yield, so the first Continue only reaches the
    // second yield and the second one runs to the end.
    thread.Start(reference);
    EXPECT_EQ(thread.GetStatus(), LubeHandlerThread::kSuspended);
    EXPECT_EQ(thread.Continue(), LubeHandlerThread::kSuspended);
    EXPECT_EQ(thread.Continue(), LubeHandlerThread::kFinished);
    EXPECT_EQ(Run("return tostring(finished)"), "true");
    EXPECT_EQ(thread.Continue(), LubeHandlerThread::kFinished) << "a finished thread is not resumed";

    LubeHandlerThread nothing(*lube.GetMenuHost());
    // Reference 0 means there is no function to run, so the thread counts as finished at once and
    // a caller waiting for its end is not held up.
    nothing.Start(0);
    EXPECT_EQ(nothing.GetStatus(), LubeHandlerThread::kFinished);
}

TEST_F(MenuTest, APoppedMenuStaysDrawnUntilItsPopHandlerEnds)
{
    Viewport viewport{};
    viewport.width = 1280;
    viewport.height = 720;
    Viewport* list[] = {&viewport};
    lube.SetViewports(list, 1);
    ASSERT_EQ(Run(R"(
        M = {}
        function M.initialise(menu, d) menu:add_items({ { script = "B", is_selectable = true } }) end
        function M.on_pop(menu) while not LEAVE do coroutine.yield() end end
        B = {}
        function B.initialise(item, menu) item:create_tile() end
        m = ui:create_menu("M", { name = "main" })
        ui:push(m)
    )"), "nil");
    CLubeMenuStack& stack = *lube.GetScreenStack(0);
    // The first child of the item's root is the tile made by create_tile. The cast relies on the
    // fixture making tiles as CountingPart.
    const auto* part = static_cast<const CountingPart*>(lube.Menus()[0]->Items()[0]->Root().Children()[0]);
    Frame();
    EXPECT_EQ(part->draws, 1);
    EXPECT_EQ(Run("ui:pop() return tostring(m:is_in_transition())"), "true");
    EXPECT_TRUE(stack.Menus().empty());
    ASSERT_EQ(stack.Popping().size(), 1u);
    // The script's stack size still counts the menu that is being popped, although the C++ list of
    // active menus is already empty.
    EXPECT_EQ(Run("return ui:get_stack(1):get_stack_size()"), "1");
    Frame();
    Frame();
    EXPECT_EQ(part->draws, 3) << "drawn over the stack while its pop runs";
    Run("LEAVE = true");
    Frame();
    EXPECT_TRUE(stack.Popping().empty()) << "removed in the first update after the thread ends";
    // The count is taken after the frame that removed the menu, so the test does not fix whether
    // that frame still drew it, only that later ones do not.
    const int before = part->draws;
    Frame();
    EXPECT_EQ(part->draws, before);
}

TEST_F(MenuTest, ItemAlphaEntersTwice)
{
    Viewport viewport{};
    viewport.width = 1280;
    viewport.height = 720;
    Viewport* list[] = {&viewport};
    lube.SetViewports(list, 1);
    ASSERT_EQ(Run(R"(
        M = {}
        function M.initialise(menu, d) menu:add_items({ { script = "B" } }) end
        B = {}
        function B.initialise(item, menu) item:create_tile() item:set_alpha(128) end
        ui:push(ui:create_menu("M", {}))
    )"), "nil");
    // The script sets 128 once, but the value is applied twice on the way to the tile: 128 * 128 /
    // 255 is 64.25, which arrives as 64.
    Frame();
    const auto* part = static_cast<const CountingPart*>(lube.Menus()[0]->Items()[0]->Root().Children()[0]);
    EXPECT_EQ(part->lastAlpha, 64u);
}

// Parts anchored to the window's edges move into the room a window of another shape leaves
// beside the centred canvas: top and bottom in a taller window, left and right in a wider one,
// a corner (top + right) on both axes; an unanchored part stays where the canvas puts it.
TEST_F(MenuTest, AnchoredPartsKeepToTheWindowEdgesOfEveryShape)
{
    ASSERT_EQ(Run(R"(
        M = {}
        function M.initialise(menu, d)
            menu:add_items({ { script = "B", x = 900, y = 10 }, { script = "B", x = 200, y = 650 }, { script = "B", x = 20, y = 300 },
                             { script = "B", x = 600, y = 300 } })
        end
        B = {}
        m = ui:create_menu("M", {})
        m:get_item_by_index(1):set_screen_anchor(screen_anchor.top + screen_anchor.right)
        m:get_item_by_index(2):set_screen_anchor(screen_anchor.bottom)
        m:get_item_by_index(3):set_screen_anchor(screen_anchor.left)
    )"), "nil");
    // Where each item is drawn on the canvas: its position less its origin.
    const auto drawn = [this] {
        // Position and origin are read together because only their difference says where the item
        // is drawn, whichever of the two the anchoring changes.
        return Run("local s = '' for i = 1, 4 do local item = m:get_item_by_index(i) local x, y = item:get_position() "
                   "local ox, oy = item:get_origin() s = s .. (x - ox) .. ',' .. (y - oy) .. ' ' end return s");
    };
    // The first item is anchored top and right, yet in the 4:3 window it moves only up, as there
    // is no spare width: 10 - 120 = -110. In the wide window it moves only right: 900 + 200 =
    // 1100. The last case repeats the first, so shifts must be worked out afresh and not pile up
    // from one shape to the next.
    const struct {
        int width, height;
        const char* expected;
    } cases[] = {
        {1280, 720, "900,10 200,650 20,300 600,300 "},
        // 4:3: the canvas is 960 units tall there, 120 above and below the centred 720.
        {1024, 768, "900,-110 200,770 20,300 600,300 "},
        // 21:9: 1680 units wide, 200 either side of the centred 1280.
        {2520, 1080, "1100,10 200,650 -180,300 600,300 "},
        {1280, 720, "900,10 200,650 20,300 600,300 "},
    };
    Viewport viewport{};
    Viewport* list[] = {&viewport};
    for (const auto& c : cases) {
        viewport.width = c.width;
        viewport.height = c.height;
        lube.SetViewports(list, 1);
        // The positions are read after an update with the new window size; no frame has to be
        // drawn for the anchors to take effect.
        lube.Update();
        EXPECT_EQ(drawn(), c.expected) << c.width << " x " << c.height;
    }
}

}  // namespace

}  // namespace XK::Test
