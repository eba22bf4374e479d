// The game's controls over the shipped key maps and over small files of the test's own.

#include "game/input/input.h"

#include "engine/foundation/data/data_path.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "platform/devices/null/null_devices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

namespace XK {
namespace {

// Gives each test null devices and a data path of its own. Devices are set before the input system
// starts and withdrawn after it shuts down.
class CInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    info = xk_DataPath_Construct();
    xk_Input_SetDevices(&devices);
    xk_Input_Initialise();
  }
  void TearDown() override {
    input.Release();
    xk_Input_Shutdown();
    xk_Input_SetDevices(nullptr);
    xk_DataPath_Destroy();
    // The working folder is process-wide, so it is put back before the temporary folder goes and
    // the next test starts.
    std::filesystem::current_path(previous);
    if (!folder.empty()) {
      std::filesystem::remove_all(folder);
    }
  }
  // Data paths are relative to the current folder: work from the folder's parent.
  void UseDataFolder(const std::string& path) {
    // For "/tmp/maps" the working folder becomes "/tmp" and the data path added is "maps".
    std::filesystem::path p(path);
    std::filesystem::current_path(p.parent_path());
    xk_DataPath_AddPath(info, kDataPaths, p.filename().c_str(), 1, 0.0f);
  }
  std::string MakeFolder() {
    // The process id and test name keep tests running side by side out of each other's folder.
    folder = (std::filesystem::temp_directory_path() /
              ("xk_cinput_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                 .string();
    std::filesystem::create_directories(folder);
    return folder;
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder + "/" + name) << text; }

  NullDevices devices;
  ApplicationInfo* info = nullptr;
  CInput input;
  std::string folder;
  std::filesystem::path previous;
};

// The values of each section of a key-map file, comments and blank lines left out.
std::map<std::string, int> CountValues(const std::string& path) {
  std::ifstream file(path);
  std::map<std::string, int> counts;
  std::string line;
  std::string section;
  while (std::getline(file, line)) {
    // Without a "//" find gives npos and substr keeps the whole line; "PC_Q // quit" becomes "PC_Q
    // ", trimmed below.
    line = line.substr(0, line.find("//"));
    line.erase(0, line.find_first_not_of(" \t\r"));
    // On a blank line the erase above has removed everything, so npos + 1 wraps to 0 and this
    // erases nothing from an empty string.
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (line.empty()) {
      continue;
    }
    if (line.front() == '[') {
      section = line.substr(1, line.size() - 2);
      // Creates the entry at 0, so a section without values still counts as present.
      counts[section];
    } else {
      ++counts[section];
    }
  }
  return counts;
}

constexpr unsigned kKeyboardMouse = 1, kPad = 2;

// Which kinds of device a control's bindings use on one controller.
unsigned BoundKinds(int control, int controller) {
  // A bit is set only by a binding whose keys are all of that kind. One pad binding and one
  // keyboard binding give 2 | 1 = 3, while a single binding mixing both kinds adds nothing.
  unsigned kinds = 0;
  for (int b = 0; b < xk_ControlWrapper_GetBindingCount(control, controller); ++b) {
    const ControlBinding* binding = xk_ControlWrapper_GetBinding(control, controller, b);
    bool pad = true;
    bool keys = true;
    for (int k = 0; k < binding->keyCount; ++k) {
      int kind = binding->keys[k].kind;
      pad = pad && (kind == kKeyKindPad || kind == kKeyKindSensor);
      keys = keys && kind != kKeyKindPad && kind != kKeyKindSensor;
    }
    kinds |= (pad ? kPad : 0) | (keys ? kKeyboardMouse : 0);
  }
  return kinds;
}

// Compares the wrapper's binding counts with an independent count of the lines in the shipped
// files, so a value the loader fails to accept shows up as a difference.
TEST_F(CInputTest, ShippedKeyMapsBindEveryControlWithoutALostBinding) {
  UseDataFolder(XK_TEST_DATA_ROOT);
  ASSERT_EQ(input.Initialise(), 0);
  EXPECT_FLOAT_EQ(xk_Input_GetKeyboard()->repeatInterval, 0.02f);
  std::map<std::string, int> general = CountValues(std::string(XK_TEST_DATA_ROOT) + "/Controls_general.txt");
  std::map<std::string, int> mouse = CountValues(std::string(XK_TEST_DATA_ROOT) + "/controls_mouse.txt");
  for (int c = 0; c < CInput::kControlCount; ++c) {
    std::string name = input.GetNames()[c];
    SCOPED_TRACE(name);
    ASSERT_EQ(general.count(name), 1u) << "no section";
    // Controller 1 is compared with the general file because the mouse file is loaded for
    // controller 0 alone.
    EXPECT_EQ(xk_ControlWrapper_GetBindingCount(c, 1), general[name]) << "a binding was dropped";
    // A section in the mouse file replaces controller 0's bindings for that control, so its count
    // is expected alone and not added to the general one.
    if (mouse.count(name)) {
      EXPECT_EQ(xk_ControlWrapper_GetBindingCount(c, 0), mouse[name]) << "a binding was dropped";
    }
    // The front end's device-kind controls are each bound to their own kind only.
    unsigned expected = kKeyboardMouse | kPad;
    if (c == CInput::KB_CONTROLS1 || c == CInput::KB_CONTROLS2 || c == CInput::MOUSE_CONTROLS) {
      expected = kKeyboardMouse;
    } else if (c == CInput::CONTROLLER_CONTROLS1 || c == CInput::CONTROLLER_CONTROLS2) {
      expected = kPad;
    }
    EXPECT_EQ(BoundKinds(c, 0), expected);
    EXPECT_EQ(BoundKinds(c, 1), expected);
  }
  // The loop above looks up control names only; this one catches a mouse section whose name
  // matches none of them.
  for (const auto& [name, count] : mouse) {
    EXPECT_EQ(general.count(name), 1u) << name << " is not a control";
  }
}

TEST_F(CInputTest, MissingGeneralFileAnswers20AndNoControlFires) {
  UseDataFolder(MakeFolder());
  EXPECT_EQ(input.Initialise(), 20);
  // Presses Escape, key 1, so the check covers real input and not just an idle keyboard.
  devices.PushKey({DeviceKeyKind::Press, 1, 0});
  xk_Input_Poll();
  for (int c = 0; c < CInput::kControlCount; ++c) {
    EXPECT_EQ(xk_ControlWrapper_IsPressed(c, -1), 0) << c;
  }
}

// Both files bind QUIT to a different key, which shows by controller which file won: Q on 0,
// Escape on 1.
TEST_F(CInputTest, MouseFileQuitReplacesControllerZeroOnly) {
  UseDataFolder(MakeFolder());
  Write("Controls_general.txt", "[QUIT]\nPC_ESC\n");
  Write("controls_mouse.txt", "[QUIT]\nPC_Q\n");
  ASSERT_EQ(input.Initialise(), 0);
  ASSERT_EQ(xk_ControlWrapper_GetBindingCount(CInput::QUIT, 0), 1);
  int element0 = xk_ControlWrapper_GetBinding(CInput::QUIT, 0, 0)->keys[0].code;
  int element1 = xk_ControlWrapper_GetBinding(CInput::QUIT, 1, 0)->keys[0].code;
  EXPECT_EQ(xk_Keyboard_GetElementKey(element0), 16);  // Q
  EXPECT_EQ(xk_Keyboard_GetElementKey(element1), 1);   // Escape
  devices.PushKey({DeviceKeyKind::Press, 1, 0});
  xk_Input_Poll();
  input.Update();
  // Escape is still bound on controller 1, yet the keyboard press is expected to leave the flag
  // clear, although Update asks about every controller.
  EXPECT_FALSE(input.IsQuitPressed());
  devices.PushKey({DeviceKeyKind::Press, 16, 0});
  // The pushed key has to be polled before Update, which reads the state the poll left behind.
  xk_Input_Poll();
  input.Update();
  EXPECT_TRUE(input.IsQuitPressed());
}

} // namespace
} // namespace XK
