// Records filled from the device layer: controller models, hot-plug and the mouse.

#include "engine/input/control_wrapper.h"
#include "engine/foundation/system/window.h"
#include "engine/input/tests/input_fixture.h"

namespace XK::Test {
namespace {

// The keyboard and mouse take records 0 and 1, so the first attached pad is in slot 2 unless a
// controller is preferred.
InputDevice* Pad(int slot) {
  return xk_Input_GetDevice(slot);
}

TEST_F(InputTest, DiagonalHatReadsBothDirectionsOnlyOnAModelOfTheTable) {
  AttachPad(devices, 1, 0x045E, 0x028E);
  AttachPad(devices, 2, 0x1234, 0x0001);
  Start();
  ASSERT_EQ(xk_Input_GetDeviceCount(), 4);  // keyboard, mouse, two controllers
  // Hat angles are in hundredths of a degree clockwise from up: 4500 is up and right, 9000 is
  // right.
  devices.State(1)->hat[0] = 4500;
  devices.State(2)->hat[0] = 4500;
  Frame();
  EXPECT_TRUE(xk_Input_TestBit(Pad(2)->current, kDpadUp));
  EXPECT_TRUE(xk_Input_TestBit(Pad(2)->current, kDpadRight));
  EXPECT_TRUE(Pad(2)->flags & kInputKnownModel);
  // The same diagonal gives no direction on a model outside the table; the straight 9000 below
  // does.
  EXPECT_FALSE(xk_Input_TestBit(Pad(3)->current, kDpadUp));
  EXPECT_FALSE(xk_Input_TestBit(Pad(3)->current, kDpadRight));
  devices.State(2)->hat[0] = 9000;
  Frame();
  EXPECT_TRUE(xk_Input_TestBit(Pad(3)->current, kDpadRight));
  // A single direction also sets the element of the whole horizontal axis.
  EXPECT_TRUE(xk_Input_TestBit(Pad(3)->current, kDpadX));
}

TEST_F(InputTest, SharedTriggerAxisGivesLeftTriggerAndSticksGetDeadZones) {
  AttachPad(devices, 1, 0x045E, 0x028E);
  Start();
  JoystickState* s = devices.State(1);
  s->axis[kAxisZ] = 32767;     // left trigger fully pressed
  s->axis[kAxisX] = -32767;    // left stick full left
  // 6553 of 32767 is just under 0.2, and the dead zone turns it into exactly 0.
  s->axis[kAxisY] = 6553;      // down, inside the dead zone
  Frame();
  InputDevice* d = Pad(2);
  EXPECT_NEAR(d->value[kL2], 1.0f, 1e-4f);
  // The triggers share one axis, so a full push towards the left one must leave the right one at
  // 0.
  EXPECT_EQ(d->value[kR2], 0.0f);
  EXPECT_FLOAT_EQ(d->value[kLStickX], -1.0f);
  // A full left push shows twice: as -1 on the signed axis and as +1 on the element for that
  // direction.
  EXPECT_FLOAT_EQ(d->value[kLStickLeft], 1.0f);
  EXPECT_TRUE(xk_Input_TestBit(d->current, kLStickLeft));
  EXPECT_EQ(d->value[kLStickY], 0.0f);
}

TEST_F(InputTest, ControllerUnpluggedIsDroppedAndLaterRecordsMoveDown) {
  AttachPad(devices, 1, 0x1234, 1);
  AttachPad(devices, 2, 0x1234, 2);
  Start();
  ASSERT_EQ(xk_Input_GetDeviceCount(), 4);
  EXPECT_EQ(xk_ControlWrapper_GetControllerDevice(1), 3);
  devices.Detach(1);
  // The update alone notices the unplugged pad; no poll is needed.
  xk_Input_Update();
  ASSERT_EQ(xk_Input_GetDeviceCount(), 3);
  // The second pad moved from record 3 to record 2, and its index was rewritten to match.
  EXPECT_EQ(Pad(2)->instanceGuid, 2);
  EXPECT_EQ(Pad(2)->index, 2);
  EXPECT_EQ(Pad(3)->type, kInputUnused);
  EXPECT_EQ(xk_ControlWrapper_GetControllerDevice(0), 2);
  EXPECT_EQ(xk_ControlWrapper_GetControllerDevice(1), -1);
  AttachPad(devices, 3, 0x1234, 3, true);
  xk_Input_Update();
  // The preferred controller moves to record 0; the keyboard pointer follows its record.
  EXPECT_EQ(Pad(0)->instanceGuid, 3);
  // The new pad was added as record 3 and changed places with the keyboard in record 0.
  EXPECT_EQ(xk_Input_GetKeyboard(), Pad(3));
  EXPECT_EQ(xk_Input_GetKeyboard()->type, kInputKeyboard);
  EXPECT_TRUE(xk_Input_IsDeviceTypeConnected(kInputJoystick));
}

TEST_F(InputTest, BufferedMouseMovesClampsAndCountsWheelNotches) {
  xk_Input_SetBackBufferSize(640, 480);
  Start(false);
  InputDevice* m = xk_Input_GetMouse();
  ASSERT_FALSE(m->flags & kInputCursorMode);
  // The pointer starts at 0, 0, so x becomes 100 and y would be -50 but is held at the top edge.
  devices.PushMouse({DeviceMouseKind::Move, 100, -50, 0, 0, false});
  // One wheel notch is 120 units, so 240 counts as two.
  devices.PushMouse({DeviceMouseKind::Wheel, 0, 0, 240, 0, false});
  devices.PushMouse({DeviceMouseKind::Button, 0, 0, 0, 0, true});
  Frame();
  int x = -1;
  int y = -1;
  int wheel = 0;
  xk_Mouse_GetState(&x, &y, &wheel);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(wheel, 2);
  // Reading the wheel takes its count, so a second read gives 0. The position pointers may be
  // null.
  xk_Mouse_GetState(nullptr, nullptr, &wheel);
  EXPECT_EQ(wheel, 0);
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(kKeyMouseLeft));
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(kKeyWheelUp));
  EXPECT_TRUE(xk_Input_TestBit(m->triggered, kMouseButtonLeftBit));
  // The fixture's TearDown does not touch the back buffer size, so the test sets it back itself.
  xk_Input_SetBackBufferSize(0, 0);
}

TEST_F(InputTest, CursorModeScalesThePointerToTheBackBuffer) {
  xk_Input_SetBackBufferSize(1280, 720);
  // The client area is 640 by 360, half the back buffer each way, so 320, 180 becomes 640, 360.
  devices.SetCursor(320, 180, 640, 360);
  Start(true);
  Frame();
  int x = 0;
  int y = 0;
  xk_Mouse_GetState(&x, &y, nullptr);
  EXPECT_EQ(x, 640);
  EXPECT_EQ(y, 360);
  xk_Input_SetBackBufferSize(0, 0);
}

// A press and its release between two slow frames each keep the pixel where they happened, in
// the pointer's pixels, while the pointer itself is read where it rests at the frame.
TEST_F(InputTest, EachButtonChangeKeepsThePointWhereItHappened) {
  xk_Input_SetBackBufferSize(1280, 720);
  devices.SetCursor(320, 180, 640, 360);
  Start(true);
  Frame();
  const WindowHooks hooks = xk_Window_GetHooks();
  ASSERT_TRUE(hooks.mouseButton);
  // Both changes arrive before the next frame, but a key changes only once per frame: the press
  // shows in the first Frame below and the release in the second.
  hooks.mouseButton(0, true, true, 100, 50);
  hooks.mouseButton(0, false, true, 300, 150);
  struct Seen {
    bool down;
    int x, y;
  } const expected[] = {{true, 200, 100}, {false, 600, 300}};
  for (const Seen& e : expected) {
    Frame();
    int x = -1;
    int y = -1;
    EXPECT_EQ(xk_Keyboard_IsKeyDown(kKeyMouseLeft), e.down);
    ASSERT_TRUE(xk_Mouse_GetButtonPoint(0, &x, &y));
    EXPECT_EQ(x, e.x);
    EXPECT_EQ(y, e.y);
  }
  // A change the window gave no point for (a synthetic one) has none.
  hooks.mouseButton(0, true, false, 0, 0);
  Frame();
  int x = 0;
  int y = 0;
  // The point kept from the earlier release must be gone too, not returned again.
  EXPECT_FALSE(xk_Mouse_GetButtonPoint(0, &x, &y));
  hooks.mouseButton(0, false, false, 0, 0);
  Frame();
  xk_Input_SetBackBufferSize(0, 0);
}

} // namespace
} // namespace XK::Test
