#pragma once
// A started input area over the null device layer with the clocks under the test's hand.

#include "engine/foundation/time/clock.h"
#include "engine/input/input.h"
#include "platform/devices/null/null_devices.h"

#include <gtest/gtest.h>

#include <string>

namespace XK::Test {

// Key codes the tests press.
inline constexpr int kKeyA = 30;
inline constexpr int kKeyD = 32;
inline constexpr int kKeyZ = 44;
inline constexpr int kKeyLCtrl = 29;
inline constexpr int kKeyLeft = 203;

class InputTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the input area (after the test has set up the devices).
  void Start(bool windowed = false);
  // Advances the clocks by dt seconds and polls.
  void Frame(float dt = 0.02f);
  void Press(int key) { devices.PushKey({DeviceKeyKind::Press, static_cast<uint8_t>(key), 0}); }
  void Release(int key) { devices.PushKey({DeviceKeyKind::Release, static_cast<uint8_t>(key), 0}); }
  void Text(uint32_t c) { devices.PushKey({DeviceKeyKind::Text, 0, c}); }
  InputDevice* Keyboard() { return xk_Input_GetKeyboard(); }
  // A key-map file in a temporary folder; returns its path.
  std::string WriteFile(const std::string& name, const std::string& text);

  NullDevices devices;
  ReplayClock clock;
  float seconds = 1.0f;
  std::string folder;
};

// Attaches a controller of that model with a hat and 16 buttons.
JoystickInfo AttachPad(NullDevices& devices, JoystickId id, uint16_t vendor, uint16_t product, bool preferred = false);

} // namespace XK::Test
