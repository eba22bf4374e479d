// Where the input script's clicks on the board may land: not on an entry of a menu drawn over
// the board (the HUD's panel rows), which takes the click.
#include "game/app/input_script_points.h"

#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/viewport.h"

namespace XK::Test {
namespace {

class ScriptPointsOverMenus : public MenuTest {
protected:
  // A half-size back buffer (640 x 360 shows the 1280 x 720 canvas at half scale) with a menu
  // whose one selectable item is the canvas rectangle 948, 12 to 1268, 358.
  ScriptPointsOverMenus()
  {
    m_viewport.width = 640;
    m_viewport.height = 360;
    Viewport* list[] = {&m_viewport};
    lube.SetViewports(list, 1);
    Run(R"(
        Panel = {}
        function Panel.initialise(menu, d) menu:add_items({ { script = "Box", is_selectable = true } }) end
        Box = {}
        function Box.initialise(item, menu) item:create_tile() item:set_position(948, 12) item:set_size(320, 346) end
        panel = ui:create_menu("Panel", { name = "hud" })
    )");
  }
  Viewport m_viewport{};
};

TEST_F(ScriptPointsOverMenus, AnItemDrawnOverTheBoardCoversItsPixels)
{
  EXPECT_FALSE(xk_InputScript_MenuCovers(&lube, 500, 20)) << "no menu shown yet";
  Run("ui:push(panel)");
  Frame();
  const struct {
    int x, y;
    bool covered;
  } cases[] = {{500, 20, true}, {630, 170, true}, {470, 20, false}, {500, 185, false}, {100, 300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(xk_InputScript_MenuCovers(&lube, c.x, c.y), c.covered);
  }
  ASSERT_EQ(Run("panel:get_item_by_index(1):hide()"), "nil");
  EXPECT_FALSE(xk_InputScript_MenuCovers(&lube, 500, 20)) << "a hidden item";
  EXPECT_FALSE(xk_InputScript_MenuCovers(nullptr, 500, 20));
}

} // namespace
} // namespace XK::Test
