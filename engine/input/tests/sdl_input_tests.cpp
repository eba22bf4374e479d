// The input area over SDL with the dummy video driver, fed through the OS layer's pump.

#include "engine/foundation/system/app.h"
#include "engine/foundation/system/window.h"
#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "engine/input/key_events.h"
#include "platform/devices/sdl/sdl_devices.h"
#include "platform/os/sdl/sdl_os.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace XK {
namespace {

// Runs the real SDL window and device layers without a screen and checks what input code sees from
// them. Tests push SDL events or attach a virtual controller, then call Frame, which pumps the
// events into the input records and polls. The results are read through the control wrapper, the
// keyboard and mouse records or the key queue.
const char* const kNames[] = {"FRONTEND_SELECT"};

class SdlInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SDL picks its video driver when video starts, so this must be set before the OS layer is
    // created.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    os = xk_Os_CreateSdl();
    ASSERT_TRUE(os->HasDisplay());
    ASSERT_EQ(xk_App_SetIdentity("input test", os.get()), 0);
    xk_Window_Reset();
    // A plain window: the dummy driver has no OpenGL for the display's.
    OsWindowDesc desc;
    desc.client = OsRect{0, 0, 320, 240};
    ASSERT_TRUE(os->CreateWindow(desc));
    // The devices need the native window, so they come after it, and the input area is initialised
    // only once it has been given them.
    devices = xk_Devices_CreateSdl();
    devices->SetWindow(os->NativeWindow());
    xk_Input_SetDevices(devices.get());
    xk_Input_Initialise();
  }
  // Takes things down in the reverse order: input shuts down while its devices still exist, and
  // the pointer to them is cleared before they are destroyed.
  void TearDown() override {
    xk_ControlWrapper_FreeMaps();
    xk_Input_Shutdown();
    xk_Input_SetDevices(nullptr);
    devices.reset();
    xk_Window_Destroy();
    xk_App_SetIdentity("", nullptr);
    os.reset();
  }
  // One end of frame as the engine runs it: pump, refresh on a device change, poll.
  void Frame() {
    xk_Window_PumpMessages();
    if (xk_Window_TakeDeviceChange()) {
      xk_Input_Update();
    }
    xk_Input_Poll();
  }

  std::unique_ptr<IOs> os;
  std::unique_ptr<IDevices> devices;
};

TEST_F(SdlInputTest, PushedKeyDownTriggersAFrontEndControlForExactlyOneFrame) {
  std::string path = (std::filesystem::temp_directory_path() / ("xk_sdl_map_" + std::to_string(getpid()))).string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // map is loaded. The process id in the name keeps parallel runs apart.
  std::ofstream(path) << "[FRONTEND_SELECT]\nPC_RETURN\n";
  ASSERT_EQ(xk_ControlWrapper_Initialise(path.c_str(), kNames, 1), kControllerMax);
  std::filesystem::remove(path);
  Frame();
  SDL_Event e{};
  // No key-up follows, so the key stays held: pressed on all four frames but triggered only on the
  // first.
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  SDL_PushEvent(&e);
  int triggered = 0;
  for (int i = 0; i < 4; ++i) {
    Frame();
    triggered += xk_ControlWrapper_IsTriggered(0, -1, nullptr) != 0;
    EXPECT_EQ(xk_ControlWrapper_IsPressed(0, 0), 1);
  }
  EXPECT_EQ(triggered, 1);
}

// A press and its release that SDL delivers between two frames are one click: the button is
// down on the next frame only, and the mouse record triggers once.
TEST_F(SdlInputTest, ButtonPressAndReleaseBetweenTwoFramesAreOneClick) {
  Frame();
  // Both events are queued before the next Frame, so a single pump delivers the press and the
  // release together.
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(os->NativeWindow()));
    SDL_PushEvent(&e);
  }
  std::vector<bool> down;
  int clicks = 0;
  for (int i = 0; i < 3; ++i) {
    Frame();
    down.push_back(xk_Keyboard_IsKeyDown(kKeyMouseLeft));
    clicks += xk_Input_TestBit(xk_Input_GetMouse()->triggered, kMouseButtonLeftBit);
  }
  EXPECT_EQ(down, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(clicks, 1);
}

TEST_F(SdlInputTest, PushedTextEventReachesTheKeyEventsAsLatin1) {
  // Characters left from earlier would be peeked first, so the queue is emptied.
  while (!xk_KeyQueue_IsEmpty()) {
    xk_KeyQueue_Pop();
  }
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // These two bytes are the UTF-8 form of U+00E9, which Latin-1 holds as the single byte 0xE9.
  SDL_strlcpy(e.text.text, "\xC3\xA9", sizeof e.text.text);
  SDL_PushEvent(&e);
  Frame();
  EXPECT_EQ(xk_KeyQueue_PeekChar(), 0xE9);
}

TEST_F(SdlInputTest, ControllerAddedAndRemovedIsFoundAndDroppedWithoutARestart) {
  // The test needs a machine with no game controller of its own connected.
  EXPECT_FALSE(xk_Input_IsDeviceTypeConnected(kInputJoystick));
  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                        SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  // The pump in this frame notes the device change, and Frame then refreshes the device list
  // before polling.
  Frame();
  EXPECT_TRUE(xk_Input_IsDeviceTypeConnected(kInputJoystick));
  EXPECT_GE(xk_ControlWrapper_GetControllerDevice(0), 0);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  Frame();
  EXPECT_FALSE(xk_Input_IsDeviceTypeConnected(kInputJoystick));
  EXPECT_EQ(xk_ControlWrapper_GetControllerDevice(0), -1);
}

} // namespace
} // namespace XK
