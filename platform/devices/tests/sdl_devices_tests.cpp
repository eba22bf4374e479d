// The SDL backend with the dummy video driver: events pushed into SDL's queue reach the
// buffers, and virtual controllers come and go.

#include "platform/devices/key_codes.h"
#include "platform/devices/sdl/sdl_devices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace XK {
namespace {

// Runs the backend without a display or real input: tests push SDL events themselves, and the
// watch that Start installed buffers them.
class SdlDevicesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SDL picks its video driver when the subsystem starts, so this must be set first.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    devices = xk_Devices_CreateSdl();
    ASSERT_TRUE(devices->Start());
  }
  void TearDown() override {
    // The backend goes first, as its destructor still calls SDL to remove the watch and shut its
    // own subsystems.
    devices.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
  // Pushed events have already passed the watch by now. The pump is what brings virtual joystick
  // changes into SDL's state, and the flush keeps leftovers from the next test.
  void Pump() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  std::unique_ptr<IDevices> devices;
};

// Fills just the fields that the backend reads from a key event; the rest are zero.
void PushKey(Uint32 type, SDL_Scancode sc, Uint8 repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat;
  SDL_PushEvent(&e);
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  SDL_PushEvent(&e);
}

TEST(KeyCodes, ScancodesMapToKeyCodes) {
  struct Case {
    SDL_Scancode scancode;
    int key;
  };
  // Keys that share a legend must stay apart: left Ctrl is 29 and right Ctrl 157, the Up arrow 200
  // and keypad 8 is 72.
  const Case cases[] = {
      {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_A, 30},      {SDL_SCANCODE_Z, 44},       {SDL_SCANCODE_0, 11},
      {SDL_SCANCODE_LCTRL, 29}, {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_RALT, 184},   {SDL_SCANCODE_KP_ENTER, 156},
      {SDL_SCANCODE_UP, 200},   {SDL_SCANCODE_KP_8, 72},   {SDL_SCANCODE_F12, 88},     {SDL_SCANCODE_SPACE, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(xk_Devices_KeyFromScancode(c.scancode), c.key);
  }
  // Values outside SDL's scancode range must give 0, the answer for no key, which the backend then
  // leaves out of the buffer.
  EXPECT_EQ(xk_Devices_KeyFromScancode(-1), 0);
  EXPECT_EQ(xk_Devices_KeyFromScancode(1000), 0);
}

TEST_F(SdlDevicesTest, KeysAndTextAreBufferedInOrderWithoutSdlRepeats) {
  ASSERT_TRUE(devices->Create(DeviceKind::Keyboard, false));
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_E, 0);
  PushText("\xC3\xA9");  // é
  // The repeat flag makes the backend skip this press and the text after it, so five pushed events
  // leave three.
  PushKey(SDL_KEYDOWN, SDL_SCANCODE_E, 1);
  PushText("\xC3\xA9");  // typed by SDL's repeat: left out
  PushKey(SDL_KEYUP, SDL_SCANCODE_E, 0);
  Pump();

  DeviceKeyEvent events[8];
  int count = 0;
  ASSERT_EQ(devices->ReadKeyboard(events, 8, &count), DeviceRead::Ok);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(events[0].kind, DeviceKeyKind::Press);
  EXPECT_EQ(events[0].key, 18);
  EXPECT_EQ(events[1].kind, DeviceKeyKind::Text);
  EXPECT_EQ(events[1].character, 0xE9u);
  EXPECT_EQ(events[2].kind, DeviceKeyKind::Release);
  // The first read drained the ring. An empty ring is still Ok; Failed is for a keyboard that
  // wasn't created.
  EXPECT_EQ(devices->ReadKeyboard(events, 8, &count), DeviceRead::Ok);
  EXPECT_EQ(count, 0);
}

TEST_F(SdlDevicesTest, MouseEventsAreBuffered) {
  ASSERT_TRUE(devices->Create(DeviceKind::Mouse, false));
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = 5;
  e.motion.yrel = -3;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = -2;
  SDL_PushEvent(&e);
  e = SDL_Event{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&e);
  Pump();

  DeviceMouseEvent events[8];
  int count = 0;
  ASSERT_EQ(devices->ReadMouse(events, 8, &count), DeviceRead::Ok);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(events[0].dx, 5);
  EXPECT_EQ(events[0].dy, -3);
  // Two steps of 120 each, with the sign kept.
  EXPECT_EQ(events[1].wheel, -240);
  EXPECT_EQ(events[2].button, 1);
  EXPECT_TRUE(events[2].pressed);
}

TEST_F(SdlDevicesTest, VirtualControllerIsFoundReadAndDropped) {
  // Attached with no hats, so the hat value checked below can come only from the D-pad buttons.
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  JoystickInfo infos[4];
  ASSERT_EQ(devices->EnumerateJoysticks(infos, 4), 1);
  JoystickId id = infos[0].id;
  JoystickCaps caps;
  ASSERT_TRUE(devices->OpenJoystick(id, &caps));
  EXPECT_TRUE(devices->IsJoystickAttached(id));

  // SDL finds a joystick by instance id only while it is open, so this relies on the OpenJoystick
  // above.
  SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
  ASSERT_NE(j, nullptr);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_UP, 1);
  SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
  SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  Pump();
  JoystickState state;
  ASSERT_EQ(devices->ReadJoystick(id, &state), DeviceRead::Ok);
  // A game controller is presented in the standard pad layout.
  EXPECT_EQ(infos[0].vendor, 0x045E);
  EXPECT_EQ(infos[0].product, 0x028E);
  EXPECT_EQ(state.buttons[0], 0x80);
  EXPECT_EQ(state.buttons[12], 0x80);
  // Up and right together make the diagonal, 45 degrees in hundredths.
  EXPECT_EQ(state.hat[0], 4500u);
  // Z is the left trigger less the right one, so the right trigger alone drives it negative.
  EXPECT_EQ(state.axis[kAxisZ], -32767);

  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  Pump();
  EXPECT_FALSE(devices->IsJoystickAttached(id));
  EXPECT_EQ(devices->EnumerateJoysticks(infos, 4), 0);
  // The backend keeps its entry after the detach, so the id can still be closed.
  devices->CloseJoystick(id);
}

} // namespace
} // namespace XK
