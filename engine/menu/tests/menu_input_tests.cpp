// The menu input object over the null device layer: the pointer step's buttons, wheel and
// mapped position, the pointer item's handlers, and the script face of the buttons.
#include "engine/menu/lube_input.h"
#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/viewport.h"

#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "engine/maths/matrix23.h"
#include "platform/devices/null/null_devices.h"
#include "testsupport/temp_dir.h"

namespace XK::Test {

namespace {

class MenuInput : public MenuTest {
protected:
    MenuInput()
    {
        clock.playingBack = true;
        clock.speed = 1.0f;
        clock.values[0] = 1.0f;
        clock.values[3] = 0.02f;
        xk_Time_SetReplayClock(&clock);
        xk_Time_SetClockOverride(true, 1.0f);
        xk_Input_SetBackBufferSize(1280, 720);
        xk_Input_SetDevices(&devices);
        xk_Window_SetWindowed(false);  // buffered mouse moves, not the window's cursor
        xk_Input_Initialise();
        input = lube.GetInput();
    }
    ~MenuInput() override
    {
        xk_ControlWrapper_FreeMaps();
        xk_Input_Shutdown();
        xk_Input_SetDevices(nullptr);
        xk_Input_SetBackBufferSize(0, 0);
        xk_Time_SetClockOverride(false, 0.0f);
        xk_Time_SetReplayClock(nullptr);
    }

    // Polls the devices and runs the pointer step with a screen transform.
    void Step(const xkM23& screen = *xk_M23_GetIdentity())
    {
        xk_Input_Poll();
        input->UpdatePointer(screen);
    }
    void Button(int button, bool pressed) { devices.PushMouse({DeviceMouseKind::Button, 0, 0, 0, button, pressed}); }
    void Move(int dx, int dy) { devices.PushMouse({DeviceMouseKind::Move, dx, dy, 0, 0, false}); }

    ReplayClock clock;
    NullDevices devices;
    CLubeInput* input = nullptr;
};

constexpr const char* kPointer = R"(
    P = {}
    function P.initialise(item) made = (made or 0) + 1 end
    function P.on_update(item) updates = (updates or 0) + 1 end
    function P.on_refresh(item) refreshes = (refreshes or 0) + 1 end
    ui:create_pointer("P")
)";

// Click, down and release of each button: a click and a release last exactly one step.
TEST_F(MenuInput, ButtonsClickHoldAndReleaseForOneStepEach)
{
    ASSERT_EQ(Run(kPointer), "nil");
    ASSERT_NE(input->GetPointer(), nullptr);
    struct Case {
        const char* name;
        int button;
        bool (ILubeInput::*click)();
        bool (ILubeInput::*down)();
        bool (ILubeInput::*release)();
        const char* script;
    } cases[] = {
        {"left", 0, &ILubeInput::IsLeftClick, &ILubeInput::IsLeftDown, &ILubeInput::IsLeftRelease, "mouse"},
        {"right", 1, &ILubeInput::IsRightClick, &ILubeInput::IsRightDown, &ILubeInput::IsRightRelease, "mouse_r"},
        {"middle", 2, &ILubeInput::IsMiddleClick, &ILubeInput::IsMiddleDown, &ILubeInput::IsMiddleRelease, "mouse_m"},
    };
    ILubeInput& face = *input;
    for (const Case& b : cases) {
        SCOPED_TRACE(b.name);
        const std::string script = std::string("return tostring(input:is_") + b.script;
        Button(b.button, true);
        Step();
        EXPECT_TRUE((face.*b.click)());
        EXPECT_TRUE((face.*b.down)());
        EXPECT_EQ(Run(script + "_click())"), "true");
        EXPECT_TRUE(input->AnyPointerEvent());
        input->NoteClick();
        EXPECT_TRUE(input->IsPressHeld());
        input->SetPressHeld(false);
        Step();
        EXPECT_FALSE((face.*b.click)()) << "held";
        EXPECT_TRUE((face.*b.down)());
        EXPECT_EQ(Run(script + "_down())"), "true");
        EXPECT_FALSE(input->AnyPointerEvent());
        Button(b.button, false);
        Step();
        EXPECT_TRUE((face.*b.release)());
        EXPECT_FALSE((face.*b.down)());
        EXPECT_EQ(Run(script + "_release())"), "true");
        Step();
        EXPECT_FALSE((face.*b.release)());
    }
    EXPECT_TRUE(input->IsLeftUp());
    EXPECT_TRUE(input->IsRightUp());
    EXPECT_TRUE(input->IsMiddleUp());
    devices.PushMouse({DeviceMouseKind::Wheel, 0, 0, 120, 0, false});
    Step();
    EXPECT_TRUE(input->IsWheelUp());
    EXPECT_EQ(Run("return tostring(input:is_mouse_wheel_up())"), "true");
    Step();
    EXPECT_FALSE(input->IsWheelUp());
    EXPECT_EQ(Run("return tostring(made) .. ' ' .. tostring(updates)"), "1 " + std::to_string(3 * 4 + 2));
}

// Without a pointer item the step reads nothing: the buttons keep their last values.
TEST_F(MenuInput, WithoutAPointerItemNothingIsRead)
{
    Button(0, true);
    Step();
    EXPECT_FALSE(input->IsLeftDown());
    EXPECT_EQ(Run("return tostring(input:get_pointer_coords())"), "0");
}

// The mouse maps through the inverse of the screen transform; a still pointer is no event, and a
// transition on the pointer's position gives way to the mouse at the next move.
TEST_F(MenuInput, ThePointerFollowsTheMouseInMenuSpace)
{
    ASSERT_EQ(Run(kPointer), "nil");
    xkM23 screen = *xk_M23_GetIdentity();
    screen.m00 = 2.0f;
    screen.m11 = 2.0f;
    screen.tx = 100.0f;
    Move(300, 200);
    Step(screen);
    EXPECT_TRUE(input->GetPointerState());
    EXPECT_EQ(Run("local x, y = input:get_pointer_coords() return x .. ',' .. y"), "100,100");
    Step(screen);
    EXPECT_FALSE(input->GetPointerState()) << "the mouse did not move";
    EXPECT_FALSE(input->AnyPointerEvent());
    Run("ui:get_pointer():move(500, 0, 1)");
    ASSERT_TRUE(input->GetPointer()->Root().IsTransitionRunning(&input->GetPointer()->Root().m_position.x));
    Move(20, 0);
    Step(screen);
    EXPECT_FALSE(input->GetPointer()->Root().IsTransitionRunning(&input->GetPointer()->Root().m_position.x));
    EXPECT_EQ(Run("local x, y = input:get_pointer_coords() return x .. ',' .. y"), "110,100");
    input->RequestRefresh();
    Step(screen);
    Step(screen);
    EXPECT_EQ(Run("return tostring(refreshes)"), "1");
}

// Which controllers a control question asks: the active controller, else the listed ones (by
// default for the interface, on request for scripts), else the main player. The keyboard's
// bindings belong to controller 0.
TEST_F(MenuInput, ControlQuestionsAskTheChosenControllers)
{
    TempDir dir;
    dir.Write("map.txt", "[SELECT]\nPC_D\n");
    const char* const names[] = {"SELECT"};
    ASSERT_EQ(xk_ControlWrapper_Initialise((dir.Path() / "map.txt").string().c_str(), names, 1), kControllerMax);
    devices.PushKey({DeviceKeyKind::Press, 32, 0});  // D
    xk_Input_Poll();
    ASSERT_TRUE(xk_ControlWrapper_IsPressed(0, 0));
    input->m_mainPlayer = 1;
    input->m_controllers = {1, 0};
    EXPECT_EQ(Run("return tostring(input:control_pressed(0))"), "false") << "the main player, 1";
    EXPECT_EQ(Run("return tostring(input:control_pressed(0, true))"), "true") << "1 or 0";
    EXPECT_TRUE(input->IsControlPressed(0)) << "the interface asks the list";
    Run("input:use_active_controllers(true)");
    EXPECT_EQ(Run("return tostring(input:control_pressed(0))"), "true");
    EXPECT_EQ(Run("return tostring(input:control_value(0))"), "true") << "a boolean, not the value";
    input->m_activeController = 1;
    EXPECT_EQ(Run("return tostring(input:control_pressed(0, true))"), "false") << "only the active controller";
    EXPECT_FALSE(input->IsControlPressed(0));
    input->m_activeController = kLubeListedControllers;
    input->m_controllers.clear();
    input->m_mainPlayer = -1;
    EXPECT_EQ(Run("return tostring(input:control_pressed(0, true))"), "true") << "no list: any controller";
}

// Two rows under the pointer. A click that ends over a row leaves no press behind it: moving
// onto the other row and clicking in one frame activates that row, however slow the frames.
TEST_F(MenuInput, AClickOnAnotherRowAfterAFinishedClickActivatesIt)
{
    ASSERT_EQ(Run(std::string(kPointer) + R"(
        M = {}
        function M.initialise(menu, d)
            menu:add_items({ { script = "B", id = 1, x = 0, y = 0, w = 1280, h = 300, is_selectable = true },
                             { script = "B", id = 2, x = 0, y = 400, w = 1280, h = 300, is_selectable = true } })
        end
        function M.on_mouse_over_item(menu, item) if item then menu:select_item(item) end end
        function M.on_mouse(menu, input, x, y)
            if input:is_mouse_click() then menu:activate_selected_item() return true end
            return false
        end
        B = {}
        function B.initialise(item, menu, d) item:create_tile() end
        function B.on_activate(item) activated = (activated or '') .. item:get_item_id() end
        m = ui:create_menu("M", { name = "rows" })
        ui:push(m)
        ui:set_pointer_screen(1)
        ui:get_stack(1):set_screen(1)
    )"), "nil");
    Viewport viewport{};
    viewport.width = 1280;
    viewport.height = 720;
    Viewport* viewports[] = {&viewport};
    lube.SetViewports(viewports, 1);
    const auto frame = [this] {
        xk_Input_Poll();
        lube.HandleInput();
    };
    const auto y = [this] { return std::stoi(Run("local x, y = input:get_pointer_coords() return y")); };
    frame();
    Move(0, 100 - y());

    frame();
    Button(0, true);
    Button(0, false);
    frame();
    frame();
    EXPECT_EQ(Run("return activated"), "1");
    Move(0, 500 - y());
    Button(0, true);
    Button(0, false);
    frame();
    frame();
    EXPECT_EQ(Run("return activated"), "12") << "the second row, clicked in the frame the pointer reached it";
}

}  // namespace

}  // namespace XK::Test
