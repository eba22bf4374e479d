// Logical controls over the records: chords, controller numbers and values.

#include "engine/input/control_wrapper.h"
#include "engine/input/tests/input_fixture.h"

namespace XK::Test {
namespace {

// A name's position here is the control number, so the constants below must keep the same order.
const char* const kNames[] = {"UNDO", "SELECT", "MOVE", "SPACE_ONLY"};
constexpr int kUndo = 0;
constexpr int kSelect = 1;
constexpr int kMove = 2;
constexpr int kSpace = 3;

class ControlTest : public InputTest {
protected:
  void Load(const std::string& text) {
    // A failed assertion leaves only this helper; the test that called it carries on.
    ASSERT_EQ(xk_ControlWrapper_Initialise(WriteFile("map.txt", text).c_str(), kNames, 4), kControllerMax);
  }
};

TEST_F(ControlTest, ChordTriggersWhenEitherKeyGoesDownWhileTheOtherIsHeld) {
  Start();
  Load("[UNDO]\nPC_LCTRL,PC_Z\n");
  struct Step {
    int press;
    int release;
    bool triggered;
  };
  // Keys stay held from one row to the next: Ctrl goes down in the second row and is never
  // released, so the last row needs only Z.
  const Step steps[] = {
      {kKeyZ, 0, false},          // Z alone
      {kKeyLCtrl, 0, true},       // Ctrl while Z is held
      {0, 0, false},              // both held, nothing new
      {0, kKeyZ, false},
      {kKeyZ, 0, true},           // Z while Ctrl is held
  };
  for (const Step& s : steps) {
    // 0 means no key, which lets a row be a frame without a new event.
    if (s.press) {
      Press(s.press);
    }
    if (s.release) {
      Release(s.release);
    }
    Frame();
    int key = -1;
    EXPECT_EQ(xk_ControlWrapper_IsTriggered(kUndo, 0, &key) != 0, s.triggered) << s.press << "/" << s.release;
  }
}

TEST_F(ControlTest, OtherPlatformsAreSkippedAndOneKeyTakesOneElement) {
  Start();
  Load("[SELECT]\nXBOX_A\nx360_b\nPC_SPACE\nBUT_A\n[SPACE_ONLY]\nPC_SPACE\nPC_NOT_A_KEY\nPC_A,,PC_B\n");
  // PC_SPACE and BUT_A remain of the four lines; the two Xbox names add nothing.
  ASSERT_EQ(xk_ControlWrapper_GetBindingCount(kSelect, 0), 2);
  // Only PC_SPACE counts here. The unknown key and the chord with an empty name in the middle
  // leave no binding.
  ASSERT_EQ(xk_ControlWrapper_GetBindingCount(kSpace, 5), 1);
  const ControlBinding* a = xk_ControlWrapper_GetBinding(kSelect, 0, 0);
  const ControlBinding* b = xk_ControlWrapper_GetBinding(kSpace, 0, 0);
  // Both controls share one element for the space bar, and the element leads back to key 57.
  EXPECT_EQ(a->keys[0].code, b->keys[0].code);
  EXPECT_EQ(xk_Keyboard_GetElementKey(a->keys[0].code), 57);
  Press(57);
  Frame();
  EXPECT_EQ(xk_ControlWrapper_IsTriggered(kSelect, 0, nullptr), 1);
  EXPECT_EQ(xk_ControlWrapper_IsPressed(kSpace, -1), 1);
}

TEST_F(ControlTest, AnyControllerAnswersWithTheFirstControllerThatPasses) {
  AttachPad(devices, 1, 0x1234, 1);
  AttachPad(devices, 2, 0x1234, 2);
  Start();
  Load("[SELECT]\nBUT_A\n[MOVE]\nLSTICK_X\nPC_D\n");
  ASSERT_EQ(xk_ControlWrapper_GetMainController(), -1);
  // Only the second pad presses the button, while both push the stick, so the button decides which
  // controller is active.
  devices.State(2)->buttons[0] = 0x80;
  devices.State(1)->axis[kAxisX] = 32767;
  devices.State(2)->axis[kAxisX] = 32767;
  Frame();
  // The result is one more than the controller's number: 2 for controller 1.
  EXPECT_EQ(xk_ControlWrapper_IsTriggered(kSelect, -1, nullptr), 2);
  EXPECT_EQ(xk_ControlWrapper_GetActiveController(), 1);
  EXPECT_EQ(xk_ControlWrapper_GetMainController(), 1);
  EXPECT_FLOAT_EQ(xk_ControlWrapper_GetValue(kMove, -1), 1.0f);
  float value = 0.0f;
  int kind = 0;
  xk_ControlWrapper_GetStick(kMove, 1, &value, &kind);
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_EQ(kind, 3);
}

TEST_F(ControlTest, FurtherFileReplacesOneControllersBindings) {
  Start();
  Load("[UNDO]\nPC_Z\n[SELECT]\nPC_SPACE\n");
  std::string extra = WriteFile("extra.txt", "[UNDO]\nPC_U\nPC_I\n[NOT_A_CONTROL]\nPC_O\n");
  ASSERT_EQ(xk_ControlWrapper_LoadKeyMap(extra.c_str(), 0), 0);
  // The further file was loaded for controller 0 alone, so controller 1 keeps its single UNDO key.
  // SELECT is not named in that file and stays, and PC_O under the unknown heading is not added to
  // UNDO.
  EXPECT_EQ(xk_ControlWrapper_GetBindingCount(kUndo, 0), 2);
  EXPECT_EQ(xk_ControlWrapper_GetBindingCount(kUndo, 1), 1);
  EXPECT_EQ(xk_ControlWrapper_GetBindingCount(kSelect, 0), 1);
  // Z was the UNDO key before the further file, so it must no longer work for controller 0.
  Press(kKeyZ);
  Frame();
  EXPECT_EQ(xk_ControlWrapper_IsPressed(kUndo, 0), 0);
  Press(22);  // U
  Frame();
  EXPECT_EQ(xk_ControlWrapper_IsPressed(kUndo, 0), 1);
  // A missing further file gives 20. A missing main map gives -1 and also leaves the earlier
  // bindings gone.
  EXPECT_EQ(xk_ControlWrapper_LoadKeyMap((folder + "/missing.txt").c_str(), 0), 20);
  EXPECT_EQ(xk_ControlWrapper_Initialise((folder + "/missing").c_str(), kNames, 4), -1);
  EXPECT_EQ(xk_ControlWrapper_GetBindingCount(kUndo, 0), 0);
}

} // namespace
} // namespace XK::Test
