// The menu input object: controller choice, the pointer snapshot and the pointer item.
#include "engine/menu/lube_input.h"

#include "engine/foundation/system/app.h"
#include "engine/input/input.h"
#include "engine/input/control_wrapper.h"
#include "engine/maths/matrix23.h"
#include "engine/menu/lube_script_registry.h"
#include "engine/menu/menu_item.h"
#include "platform/os/os.h"

#include <mutex>

namespace XK {

namespace {

// One blank cursor for every menu input object of the process: over the window the menu
// pointer item stands in for the system's pointer. Made at the first pointer creation; both
// menu systems may create pointers from their own threads.
std::mutex g_cursorLock;
// Guarded by g_cursorLock; null means the next ShowBlankCursor has to make one.
OsCursor* g_blankCursor = nullptr;

void ShowBlankCursor()
{
    IOs* os = xk_App_GetOs();
    if (!os)
        return;
    std::lock_guard lock(g_cursorLock);
    if (!g_blankCursor)
        g_blankCursor = os->CreateBlankCursor();
    // When creation yields null the window's cursor is left alone, and the next pointer creation
    // tries again.
    if (g_blankCursor)
        os->SetWindowCursor(g_blankCursor);
}

// The next pointer creation makes a fresh cursor.
void DestroyBlankCursor()
{
    std::lock_guard lock(g_cursorLock);
    if (IOs* os = xk_App_GetOs(); os && g_blankCursor)
        os->DestroyCursor(g_blankCursor);
    // Cleared even when there is no OS object, so a stale cursor is not handed to a window later.
    g_blankCursor = nullptr;
}

// This and the three tests below share one signature, so Ask can run any of them as a ControlTest.
bool Triggered(int control, int controller)
{
    return xk_ControlWrapper_IsTriggered(control, controller, nullptr) != 0;
}

bool Pressed(int control, int controller)
{
    return xk_ControlWrapper_IsPressed(control, controller) != 0;
}

bool Repeating(int control, int controller)
{
    return xk_ControlWrapper_IsRepeating(control, controller) != 0;
}

// Makes a yes/no answer of the control's value: -0.3 counts as well as 0.3. The script's
// control_value therefore gets a boolean, not the number.
bool ValueNotZero(int control, int controller)
{
    return xk_ControlWrapper_GetValue(control, controller) != 0.0f;
}

}  // namespace

const char* const CLubeInput::kLuaTypeName = "XK_LubeInput";

// The mouse rows are instances of ScriptTest, which pushes the answer of the ILubeInput test named
// in the template argument. The null row ends the table.
const LuaMethodRow<CLubeInput> CLubeInput::kLuaMethods[] = {
    {"control_triggered", &CLubeInput::ScriptControlTriggered},
    {"control_value", &CLubeInput::ScriptControlValue},
    {"control_pressed", &CLubeInput::ScriptControlPressed},
    {"control_repeating", &CLubeInput::ScriptControlRepeating},
    {"use_active_controllers", &CLubeInput::ScriptUseActiveControllers},
    {"get_pointer_coords", &CLubeInput::ScriptGetPointerCoords},
    {"is_mouse_click", &CLubeInput::ScriptTest<&ILubeInput::IsLeftClick>},
    {"is_mouse_down", &CLubeInput::ScriptTest<&ILubeInput::IsLeftDown>},
    {"is_mouse_release", &CLubeInput::ScriptTest<&ILubeInput::IsLeftRelease>},
    {"is_mouse_r_click", &CLubeInput::ScriptTest<&ILubeInput::IsRightClick>},
    {"is_mouse_r_down", &CLubeInput::ScriptTest<&ILubeInput::IsRightDown>},
    {"is_mouse_r_release", &CLubeInput::ScriptTest<&ILubeInput::IsRightRelease>},
    {"is_mouse_m_click", &CLubeInput::ScriptTest<&ILubeInput::IsMiddleClick>},
    {"is_mouse_m_down", &CLubeInput::ScriptTest<&ILubeInput::IsMiddleDown>},
    {"is_mouse_m_release", &CLubeInput::ScriptTest<&ILubeInput::IsMiddleRelease>},
    {"is_mouse_wheel_up", &CLubeInput::ScriptTest<&ILubeInput::IsWheelUp>},
    {"is_mouse_wheel_down", &CLubeInput::ScriptTest<&ILubeInput::IsWheelDown>},
    {nullptr, nullptr},
};

CLubeInput::CLubeInput() = default;

CLubeInput::~CLubeInput()
{
    m_pointer.reset();
    DestroyBlankCursor();
}

// Picks who is asked. Any m_activeController other than -3 wins outright; at -3 the list is asked
// if wanted and not empty, otherwise the main player. With -3 and a list of 0 and 2, both are
// asked; with an empty list, only m_mainPlayer.
bool CLubeInput::Ask(ControlTest test, int control, bool useList) const
{
    if (m_activeController != kLubeListedControllers)
        return test(control, m_activeController);
    if (useList && !m_controllers.empty()) {
        bool answer = false;
        // The test stands left of the ||, so each listed controller is asked even after one has
        // said yes.
        for (std::int32_t controller : m_controllers)
            answer = test(control, controller) || answer;
        return answer;
    }
    return test(control, m_mainPlayer);
}

// Calls through ILubeInput ask for the list outright; m_useListedControllers affects only the
// script methods.
bool CLubeInput::IsControlTriggered(int control)
{
    return Ask(&Triggered, control, true);
}

bool CLubeInput::IsControlPressed(int control)
{
    return Ask(&Pressed, control, true);
}

bool CLubeInput::IsControlRepeating(int control)
{
    return Ask(&Repeating, control, true);
}

int CLubeInput::ScriptAsk(IStack& stream, ControlTest test)
{
    std::int32_t control = 0;
    stream.PopS32(control);
    // A boolean after the control number overrides the flag for this one call; without it the
    // stored choice holds.
    bool useList = m_useListedControllers;
    if (stream.Size() > 0)
        stream.PopBool(useList);
    stream.PushBool(Ask(test, control, useList));
    return 1;
}

int CLubeInput::ScriptControlTriggered(IStack& stream)
{
    return ScriptAsk(stream, &Triggered);
}

int CLubeInput::ScriptControlValue(IStack& stream)
{
    return ScriptAsk(stream, &ValueNotZero);
}

int CLubeInput::ScriptControlPressed(IStack& stream)
{
    return ScriptAsk(stream, &Pressed);
}

int CLubeInput::ScriptControlRepeating(IStack& stream)
{
    return ScriptAsk(stream, &Repeating);
}

int CLubeInput::ScriptUseActiveControllers(IStack& stream)
{
    // The choice persists for later script control calls until it is set again.
    stream.PopBool(m_useListedControllers);
    return 0;
}

int CLubeInput::ScriptGetPointerCoords(IStack& stream)
{
    // These are menu coordinates, after the inverse screen transform, and (0, 0) without a pointer
    // item.
    const xkV2 at = m_pointer ? m_pointer->Root().m_position : xkV2{0.0f, 0.0f};
    stream.PushScalar(at.x).PushScalar(at.y);
    return 2;
}

// The returned item stays owned by this object and lives until the next CreatePointer,
// DeletePointer or the object's end.
CLubeMenuItem* CLubeInput::CreatePointer(CLua& host, const char* scriptName)
{
    DeletePointer();
    ShowBlankCursor();
    m_pointer = std::make_unique<CLubeMenuItem>(host, scriptName);
    // Runs after m_pointer is set, so an initialise handler that asks for the pointer coordinates
    // reads the new item.
    m_pointer->Call(kItemInitialise);
    return m_pointer.get();
}

// Drops only the item; the blank cursor and the button states stay as they are.
void CLubeInput::DeletePointer()
{
    m_pointer.reset();
}

void CLubeInput::UpdatePointer(const xkM23& screenTransform)
{
    if (!m_pointer)
        return;
    // The old states must be saved before the new ones are read, since a click is down now and up
    // before. A button held for two frames gives a click in the first only.
    m_leftWasDown = m_leftDown;
    m_rightWasDown = m_rightDown;
    m_middleWasDown = m_middleDown;
    // The wheel has no previous state: its tests hold for as long as the key reads as down.
    m_wheelUp = xk_Keyboard_IsKeyDown(kKeyWheelUp);
    m_wheelDown = xk_Keyboard_IsKeyDown(kKeyWheelDown);
    m_middleDown = xk_Keyboard_IsKeyDown(kKeyMouseMiddle);
    m_leftDown = xk_Keyboard_IsKeyDown(kKeyMouseLeft);
    m_rightDown = xk_Keyboard_IsKeyDown(kKeyMouseRight);
    // Before input starts there is no mouse record: the pointer stays where it is.
    CLubeMenuItemPart& root = m_pointer->Root();
    xkV2 at = root.m_position;
    xkM23 inverse;
    // A zero result from xk_M23_Invert is taken as success; a transform that cannot be inverted
    // leaves the pointer in place.
    if (xk_Input_GetMouse() && !xk_M23_Invert(&inverse, screenTransform)) {
        int x = 0;
        int y = 0;
        xk_Mouse_GetState(&x, &y, nullptr);
        at = {static_cast<float>(x), static_cast<float>(y)};
        // Under a screen transform that only scales by 2, mouse x 400 becomes menu x 200.
        xk_M23_TransformPointInPlace(&at, inverse);
    }
    // Compared before PlaceAt, while the root still has last frame's position.
    m_pointerMoved = at.x != root.m_position.x || at.y != root.m_position.y;
    if (m_pointerMoved)
        root.PlaceAt(at.x, at.y);
    if (m_refreshRequested) {
        // Cleared before the call, so a refresh requested by the handler itself is kept for the
        // next frame.
        m_refreshRequested = false;
        m_pointer->Call(kItemOnRefresh);
    }
    m_pointer->Update();
    m_pointer->Call(kItemOnUpdate);
}

// Counts changes, not states: a button merely held down gives false while the mouse rests.
bool CLubeInput::AnyPointerEvent()
{
    return m_pointerMoved || IsLeftClick() || IsLeftRelease() || IsRightClick() || IsRightRelease() ||
           IsMiddleRelease() || IsMiddleClick() || IsWheelUp() || IsWheelDown();
}

// Only sets the flag; a release does not clear it, SetPressHeld does.
void CLubeInput::NoteClick()
{
    if (IsLeftClick() || IsMiddleClick() || IsRightClick())
        m_pressHeld = true;
}

void xk_LubeInput_Push(IStack& stream, ILubeInput* input)
{
    // The cast is valid only because the input is a CLubeInput; a null pointer stays null through
    // it.
    CLuaClass<CLubeInput>::PushObject(stream, static_cast<CLubeInput*>(input));
}

bool xk_LubeInput_AnyPointerEvent(ILubeInput& input)
{
    return static_cast<CLubeInput&>(input).AnyPointerEvent();
}

bool xk_LubeInput_IsPressHeld(ILubeInput& input)
{
    return static_cast<CLubeInput&>(input).IsPressHeld();
}

}  // namespace XK
