// Timed vibration channels and what reaches the controller.

#include "engine/input/rumble.h"
#include "engine/input/tests/input_fixture.h"

namespace XK::Test {
namespace {

// Checks the motor speeds the fake devices record for an attached pad, driven by a timed fading
// channel and by direct strength calls.
TEST_F(InputTest, FadingChannelRunsDownAndStops) {
  AttachPad(devices, 5, 0x045E, 0x028E);
  Start();
  const int slot = 2;
  xk_Input_SetRumbleA(slot, true, 1000, 0.5f, 0.75f);
  struct Step {
    int32_t now;
    uint16_t high;
  };
  // The values follow a straight fall from half strength at 1000 to nothing 750 ms later. At 1375
  // half the time is left, giving 0.25 * 65535 = 16383; at 1749 only 1/750 is left, giving 43.
  const Step steps[] = {{1000, 32767}, {1375, 16383}, {1749, 43}, {1751, 0}};
  for (const Step& s : steps) {
    xk_Input_UpdateRumble(s.now);
    ASSERT_FALSE(devices.RumbleCalls().empty());
    EXPECT_NEAR(devices.RumbleCalls().back().high, s.high, 2) << s.now;
    EXPECT_EQ(devices.RumbleCalls().back().low, 0);
  }
}

TEST_F(InputTest, BusyStopIsRetriedBusyStartIsDroppedAndRecordsWithoutControllersGetNothing) {
  AttachPad(devices, 5, 0x045E, 0x028E);
  Start();
  size_t before = devices.RumbleCalls().size();
  devices.SetRumbleBusy(3);
  xk_Input_SetRumbleXInput(2, 0.0f, 0.0f);
  // Three busy answers and the success after them make four calls. The start below meets one busy
  // answer and adds only one call.
  EXPECT_EQ(devices.RumbleCalls().size(), before + 4);
  devices.SetRumbleBusy(1);
  xk_Input_SetRumbleXInput(2, 1.0f, 1.0f);
  EXPECT_EQ(devices.RumbleCalls().size(), before + 5);
  xk_Input_SetRumbleXInput(0, 1.0f, 1.0f);  // the keyboard
  xk_Input_SetRumbleXInput(9, 1.0f, 1.0f);  // unused
  EXPECT_EQ(devices.RumbleCalls().size(), before + 5);
  xk_Input_SetRumbleXInput(2, 1.5f, 0.0f);  // above full strength runs at full speed
  EXPECT_EQ(devices.RumbleCalls().back().low, 65535);
}

} // namespace
} // namespace XK::Test
