/*
 * Runs the input area on a fake device layer and on time that moves only when a test calls Frame.
 * One seconds value feeds both the replay clock and the clock override, so they agree. A test
 * prepares its devices after SetUp, then calls Start, then Frame for each poll.
 */
#include "engine/input/tests/input_fixture.h"

#include "engine/foundation/system/window.h"
#include "engine/input/control_wrapper.h"

#include <filesystem>
#include <fstream>

namespace XK::Test {

void InputTest::SetUp() {
  clock.playingBack = true;
  clock.speed = 1.0f;
  clock.values[0] = seconds;
  clock.values[3] = 0.02f;
  xk_Time_SetReplayClock(&clock);
  xk_Time_SetClockOverride(true, seconds);
  xk_Input_SetDevices(&devices);
  // The process id and test name keep test runs side by side out of each other's folder.
  folder = (std::filesystem::temp_directory_path() /
            ("xk_input_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
  std::filesystem::create_directories(folder);
}

void InputTest::TearDown() {
  xk_ControlWrapper_FreeMaps();
  xk_Input_Shutdown();
  // Cleared only after the shutdown, and before the fixture that owns the devices and clock is
  // destroyed.
  xk_Input_SetDevices(nullptr);
  xk_Time_SetClockOverride(false, 0.0f);
  xk_Time_SetReplayClock(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

void InputTest::Start(bool windowed) {
  xk_Window_SetWindowed(windowed);
  xk_Input_Initialise();
}

void InputTest::Frame(float dt) {
  seconds += dt;
  clock.values[0] = seconds;
  clock.values[3] = dt;
  xk_Time_SetClockOverride(true, seconds);
  xk_Input_Poll();
}

std::string InputTest::WriteFile(const std::string& name, const std::string& text) {
  std::string path = folder + "/" + name;
  // The unnamed stream closes at the end of this statement, so the file is complete when its path
  // is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

JoystickInfo AttachPad(NullDevices& devices, JoystickId id, uint16_t vendor, uint16_t product, bool preferred) {
  JoystickInfo info;
  info.id = id;
  info.vendor = vendor;
  info.product = product;
  info.preferred = preferred;
  JoystickCaps caps;
  caps.axisMask = 0x3F;
  caps.buttons = 12;
  caps.hats = 1;
  devices.Attach(info, caps);
  return info;
}

} // namespace XK::Test
