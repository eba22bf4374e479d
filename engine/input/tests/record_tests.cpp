// The per-frame algorithms seen through the keyboard record and synthetic frames.

#include "engine/console/console.h"
#include "engine/foundation/system/window.h"
#include "engine/input/tests/input_fixture.h"

#include <vector>

namespace XK::Test {
namespace {

TEST_F(InputTest, TapBetweenTwoPollsIsDownForExactlyOneFrame) {
  Start();
  Frame();
  Press(kKeyZ);
  Release(kKeyZ);
  std::vector<bool> down;
  for (int i = 0; i < 3; ++i) {
    Frame();
    down.push_back(xk_Keyboard_IsKeyDown(kKeyZ));
  }
  EXPECT_EQ(down, (std::vector<bool>{true, false, false}));
}

// However long a frame takes, every press and release the window delivered is seen in order,
// one change per key and frame: a click between two frames is one frame down, a double click
// two, and a key pressed after a button's waiting release waits behind it.
TEST_F(InputTest, WindowPressesAndReleasesBetweenTwoFramesAreEachSeenInOrder) {
  devices.SetStartable(false);
  Start();
  const WindowHooks hooks = xk_Window_GetHooks();
  ASSERT_TRUE(hooks.mouseButton && hooks.key);
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> buttons;  // left button presses and releases in one frame
    std::vector<bool> leftDown;                  // the left button on the frames that follow
    int clicks;                                  // frames the mouse record's left button triggered
  };
  const Case cases[] = {
      {"click", {{0, true}, {0, false}}, {true, false, false}, 1},
      {"double click", {{0, true}, {0, false}, {0, true}, {0, false}}, {true, false, true, false, false}, 2},
      {"held", {{0, true}}, {true, true}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame();
    for (const auto& [button, down] : c.buttons) {
      hooks.mouseButton(button, down, false, 0, 0);
    }
    std::vector<bool> seen;
    int clicks = 0;
    for (size_t i = 0; i < c.leftDown.size(); ++i) {
      Frame();
      seen.push_back(xk_Keyboard_IsKeyDown(kKeyMouseLeft));
      clicks += xk_Input_TestBit(xk_Input_GetMouse()->triggered, kMouseButtonLeftBit);
    }
    EXPECT_EQ(seen, c.leftDown);
    EXPECT_EQ(clicks, c.clicks);
    hooks.mouseButton(0, false, false, 0, 0);
    Frame();
  }
  // A quick click and then a key, all in one frame: the key comes down with the release.
  hooks.mouseButton(0, true, false, 0, 0);
  hooks.mouseButton(0, false, false, 0, 0);
  hooks.key(4, true, false);  // A
  Frame();
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(kKeyMouseLeft));
  EXPECT_FALSE(xk_Keyboard_IsKeyDown(kKeyA));
  Frame();
  EXPECT_FALSE(xk_Keyboard_IsKeyDown(kKeyMouseLeft));
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(kKeyA));
}

TEST_F(InputTest, TwoTapsOfTheBufferedKeyboardBetweenTwoPollsAreTwoPresses) {
  Start();
  Frame();
  Press(kKeyZ);
  Release(kKeyZ);
  Press(kKeyZ);
  Release(kKeyZ);
  std::vector<bool> down;
  for (int i = 0; i < 5; ++i) {
    Frame();
    down.push_back(xk_Keyboard_IsKeyDown(kKeyZ));
  }
  EXPECT_EQ(down, (std::vector<bool>{true, false, true, false, false}));
}

TEST_F(InputTest, HeldKeyRepeatsAfterDelayThenEveryIntervalNeverOnConsecutiveFrames) {
  Start();
  Keyboard()->repeatInterval = 0.02f;
  Press(kKeyZ);
  std::vector<int> pulses;
  for (int frame = 0; frame < 30; ++frame) {
    Frame(0.03f);
    if (xk_Keyboard_States()[kKeyZ].bits & kKeyRepeat) {
      pulses.push_back(frame);
    }
  }
  ASSERT_GE(pulses.size(), 3u);
  EXPECT_EQ(pulses[0], 0);
  // The delay of 0.2 s has run out after seven frames of 0.03 s; the next frame pulses.
  EXPECT_EQ(pulses[1], 8);
  for (size_t i = 2; i < pulses.size(); ++i) {
    EXPECT_EQ(pulses[i] - pulses[i - 1], 2) << "pulse " << i;
  }
}

TEST_F(InputTest, KeyDrivenStickRisesOverHalfASecondAndOppositeKeyZeroesTheOtherHalf) {
  Start();
  InputDevice* k = Keyboard();
  Press(kKeyD);  // LSTICK_RIGHT
  for (int i = 0; i < 24; ++i) {
    Frame(0.02f);
  }
  EXPECT_LT(k->value[kLStickX], 1.0f);
  Frame(0.02f);
  EXPECT_FLOAT_EQ(k->value[kLStickX], 1.0f);
  EXPECT_FLOAT_EQ(k->value[kLStickRight], 1.0f);
  Press(kKeyA);
  Frame(0.02f);
  EXPECT_FLOAT_EQ(k->value[kLStickRight], 0.0f);
  EXPECT_NEAR(k->value[kLStickX], -0.04f, 1e-6f);
}

TEST(InputDeadZone, MapsTheDeadZoneToZeroAndFullDeflectionToOne) {
  struct Case {
    float v;
    float expected;
  };
  const Case cases[] = {{0.0f, 0.0f}, {0.2f, 0.0f}, {-0.2f, 0.0f}, {0.1f, 0.0f}, {0.6f, 0.5f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(xk_Input_ApplyAxisDeadZone(c.v, 0.2f), c.expected, 1e-6f) << c.v;
  }
}

TEST_F(InputTest, KeyHeldThroughAClearDoesNotTriggerAgain) {
  Start();
  Press(kKeyZ);
  Frame();
  int element = xk_Keyboard_GetKeyElement(kKeyZ);
  ASSERT_LT(element, 0);  // not on the default map: bind it to element 40
  Keyboard()->keyMap[40] = kKeyZ;
  Frame();
  EXPECT_TRUE(xk_Input_TestBit(Keyboard()->triggered, 40));
  xk_Input_ClearStates();
  xk_Keyboard_States()[kKeyZ].bits = kKeyDown;  // still held after the clear
  Frame();
  EXPECT_TRUE(xk_Input_TestBit(Keyboard()->current, 40));
  EXPECT_FALSE(xk_Input_TestBit(Keyboard()->triggered, 40));
}

TEST_F(InputTest, OpenConsoleHidesKeysAndSilencesControllersWhileKeyStatesUpdate) {
  AttachPad(devices, 7, 0x1234, 0x5678);
  Start();
  devices.State(7)->buttons[0] = 0x80;
  xk_Console_SetOpen(true);
  Press(kKeyZ);
  Frame();
  EXPECT_FALSE(xk_Keyboard_IsKeyDown(kKeyZ));
  EXPECT_FALSE(xk_Keyboard_AnyKeyDown());
  EXPECT_TRUE(xk_Keyboard_States()[kKeyZ].bits & kKeyDown);
  EXPECT_FALSE(xk_Input_TestBit(xk_Input_GetDevice(2)->current, kButA));
  xk_Console_SetOpen(false);
  Frame();
  EXPECT_TRUE(xk_Keyboard_IsKeyDown(kKeyZ));
  EXPECT_TRUE(xk_Input_TestBit(xk_Input_GetDevice(2)->current, kButA));
}

} // namespace
} // namespace XK::Test
