// The input script's reading of its lines and the clicks it aims at named targets: the pointer
// goes to the point the host finds, rests for the hover, then the button goes down and up; a
// target that never shows fails the script naming it.
#include "game/app/input_script.h"

#include "platform/devices/null/null_devices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(InputScript, TargetedClicksReadTheirTargetsAndRefuseBadLines)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("click_country 2 7\n# a comment\nclick_row attack_dialog 5\nclick_country front\n", &commands,
                                   &error))
      << error;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[2].kind, InputScriptCommand::ClickCountry);
  EXPECT_EQ(commands[2].text, "front");
  EXPECT_EQ(commands[0].kind, InputScriptCommand::ClickCountry);
  EXPECT_EQ(commands[0].a, 2);
  EXPECT_EQ(commands[0].b, 7);
  EXPECT_EQ(commands[1].kind, InputScriptCommand::ClickRow);
  EXPECT_EQ(commands[1].text, "attack_dialog");
  EXPECT_EQ(commands[1].a, 5);
  EXPECT_EQ(commands[1].line, 3);

  const char* const bad[] = {"click_country nowhere", "click_country -1 0", "click_country 1 x", "click_country 1 2 3",
                             "click_country",         "click_row hud",      "click_row hud 0",   "click_row hud two"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    commands.resize(1);
    EXPECT_FALSE(xk_InputScript_Parse(std::string("frames 1\n") + line + "\n", &commands, &error));
    EXPECT_TRUE(commands.empty());
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

// A host whose clock the test moves and whose targets appear after a few asks.
struct TargetHost {
  uint32_t now = 0;
  int asksBeforeShown = 2;
  int asks = 0;
  std::string askedScreen;

  CInputScript::Host Make()
  {
    CInputScript::Host host;
    host.appState = [] { return 11; };
    host.milliseconds = [this] { return now; };
    host.countryPoint = [this](int continent, int country, int* x, int* y) {
      if (++asks <= asksBeforeShown)
        return false;
      *x = 100 + continent;
      *y = 200 + country;
      return true;
    };
    host.rowPoint = [this](const std::string& screen, int, int*, int*) {
      askedScreen = screen;
      return false;
    };
    return host;
  }
};

// Steps the script one frame and reads what the devices report to the program then.
std::vector<XK::DeviceMouseEvent> StepAndRead(CInputScript& script, CScriptedDevices& devices)
{
  EXPECT_TRUE(script.Step()) << script.Failure();
  XK::DeviceMouseEvent events[16];
  int count = 0;
  devices.ReadMouse(events, 16, &count);
  return {events, events + count};
}

TEST(InputScript, CountryClickWaitsForItsPointRestsThenPressesAndReleases)
{
  std::vector<InputScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(xk_InputScript_Parse("click_country 3 4\nclick_row hud 2\n", &commands, &error));
  TargetHost target;
  CScriptedDevices devices(std::make_unique<XK::NullDevices>());
  CInputScript script(commands, &devices, target.Make());

  // Not shown yet: nothing moves.
  EXPECT_TRUE(StepAndRead(script, devices).empty());
  EXPECT_TRUE(StepAndRead(script, devices).empty());
  // Shown: the pointer goes there, and stays for the hover frames without a press.
  const std::vector<XK::DeviceMouseEvent> moved = StepAndRead(script, devices);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].kind, XK::DeviceMouseKind::Move);
  int x = 0, y = 0;
  ASSERT_TRUE(devices.GetCursor(&x, &y));
  EXPECT_EQ(x, 103);
  EXPECT_EQ(y, 204);
  int frames = 0;
  std::vector<XK::DeviceMouseEvent> pressed;
  while (pressed.empty() && frames < 20) {
    pressed = StepAndRead(script, devices);
    ++frames;
  }
  EXPECT_GE(frames, 3) << "the press came before the hover had a frame";
  ASSERT_EQ(pressed.size(), 1u);
  EXPECT_EQ(pressed[0].kind, XK::DeviceMouseKind::Button);
  EXPECT_EQ(pressed[0].button, 0);
  EXPECT_TRUE(pressed[0].pressed);
  const std::vector<XK::DeviceMouseEvent> released = StepAndRead(script, devices);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_FALSE(released[0].pressed);

  // The row never shows: the script waits its limit, then fails naming the row and screen.
  EXPECT_TRUE(script.Step());
  EXPECT_EQ(target.askedScreen, "hud");
  target.now = 59000;
  EXPECT_TRUE(script.Step());
  target.now = 61000;
  EXPECT_FALSE(script.Step());
  EXPECT_NE(script.Failure().find("line 2: row 2 of \"hud\" not shown"), std::string::npos) << script.Failure();
  EXPECT_FALSE(script.IsFinished());
}

} // namespace
