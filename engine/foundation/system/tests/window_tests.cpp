/*
 * Drives the window procedure and the message pump on a null OS layer with a fake clock, so focus,
 * mouse, close, timing and text input are checked without a real window. Events are either pushed
 * into the null OS and drained by a pump, or handed straight to the procedure. The results are
 * read back from the state snapshot, the null OS and a global tally of hook calls. The tally is
 * global because the hooks are plain function pointers, so their lambdas cannot capture the
 * fixture.
 */
#include "engine/foundation/system/window.h"

#include "engine/foundation/system/app.h"
#include "engine/foundation/system/ime.h"
#include "engine/foundation/time/tests/fake_clock.h"
#include "platform/os/null/null_os.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <vector>

namespace XK {
namespace {

struct Calls {
  int clearInput = 0;
  int pauseSound = 0;
  int printRing = 0;
  int wheel = 0;
  std::vector<int> buttons;
};
Calls g_calls;
XK::Test::FakeClock* g_clock = nullptr;

class WindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_calls = Calls{};
    g_clock = &clock;
    xk_App_SetIdentity("Tolmaran", &os);
    xk_Timer_SetRunning(true);
    // The window flags are global and outlive a test, so a mode such as full screen set by an
    // earlier one is cleared before this one starts.
    xk_Window_Reset();
    WindowHooks hooks;
    hooks.clearInput = [] { g_calls.clearInput++; };
    hooks.pauseSound = [] { g_calls.pauseSound++; };
    hooks.writePrintRing = [] { g_calls.printRing++; };
    hooks.mouseWheel = [](int steps) { g_calls.wheel += steps; };
    // Press and release share one list: button b is stored as b when pressed and -1 - b when
    // released. Button 1 gives 1 then -2, and button 0 gives 0 then -1, so the two never collide.
    hooks.mouseButton = [](int button, bool pressed, bool, int, int) { g_calls.buttons.push_back(pressed ? button : -1 - button); };
    // A key press stands for slow work inside the pump: it moves the clock by its code.
    hooks.key = [](int code, bool, bool) { g_clock->AdvanceMs(code); };
    xk_Window_SetHooks(&hooks);
  }
  void TearDown() override {
    // The hooks go first, since the key hook uses the clock inside this fixture, which is about to
    // be destroyed.
    xk_Window_SetHooks(nullptr);
    xk_Window_Reset();
    xk_Timer_SetRunning(false);
    xk_App_ClearIdentity();
  }

  static OsEvent Event(OsEventType type) {
    OsEvent e;
    e.type = type;
    return e;
  }

  XK::Test::FakeClock clock;
  NullOs os;
};

TEST_F(WindowTest, WindowedCreationCentresTheClientAreaInTheWorkArea) {
  struct Case {
    int width;
    int height;
    int left;
    int top;
  } cases[] = {{1024, 768, 448, 136}, {1920, 1040, 0, 0}, {2560, 1440, 0, 0}};
  // The expected corners fit a 1920x1040 work area: (1920 - 1024) / 2 = 448 and (1040 - 768) / 2 =
  // 136. A 2560x1440 client would give -320 and -200, which are raised to 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    ASSERT_EQ(xk_Window_Create(c.width, c.height, 0), 0);
    EXPECT_EQ(os.Window().client.left, c.left);
    EXPECT_EQ(os.Window().client.top, c.top);
    EXPECT_EQ(os.Window().title, "Tolmaran");
    EXPECT_FALSE(os.IsShown());  // shown by the next pump
    xk_Window_PumpMessages();
    EXPECT_TRUE(os.IsShown());
  }
  // An adapter that cannot be asked falls back to the first monitor.
  int left = -1;
  int top = -1;
  xk_Window_CentreOnMonitor(3, 1024, 768, &left, &top);
  EXPECT_EQ(left, 448);
  EXPECT_EQ(top, 136);

  // Full screen skips the centring. Centred, an 800 pixel wide client would start at 560, so a
  // left edge of 0 tells the two paths apart.
  xk_Window_SetWindowed(false);
  ASSERT_EQ(xk_Window_Create(800, 600, 0), 0);
  EXPECT_EQ(os.Window().client.left, 0);
  EXPECT_TRUE(os.IsTopmost());
}

// The procedure's flag changes when the window loses the focus, per mode and setting.
TEST_F(WindowTest, LosingTheFocusFollowsTheModeAndTheKeepRunningSettings) {
  struct Case {
    const char* name;
    bool windowed;
    bool keepRunning;
    bool networkActive;
    bool pumpActive;
    bool renderEnabled;
    int pauseSound;
    int printRing;
  } cases[] = {
      {"full screen", false, false, false, false, true, 1, 0},
      {"full screen, keep running", false, true, false, true, false, 0, 0},
      {"full screen, network", false, false, true, true, false, 0, 0},
      {"windowed", true, false, false, false, true, 0, 1},
      {"windowed, keep running", true, true, false, true, true, 0, 0},
      {"windowed, network", true, false, true, true, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset has to come before the three setters, because it also puts the mode and the
    // keep-running settings back to their defaults.
    xk_Window_Reset();
    g_calls = Calls{};
    xk_Window_SetWindowed(c.windowed);
    xk_Window_SetKeepRunning(c.keepRunning);
    xk_Window_SetNetworkActive(c.networkActive);
    // Events bypass the pump here: in the cases that clear pumpActive, a pump would go on to wait
    // for further events.
    xk_Window_HandleEvent(Event(OsEventType::FocusGained));
    EXPECT_TRUE(xk_Window_IsActive());
    xk_Window_HandleEvent(Event(OsEventType::FocusLost));
    WindowState s = xk_Window_GetState();
    EXPECT_FALSE(s.active);
    EXPECT_EQ(s.pumpActive, c.pumpActive);
    EXPECT_EQ(s.renderEnabled, c.renderEnabled);
    EXPECT_EQ(g_calls.pauseSound, c.pauseSound);
    EXPECT_EQ(g_calls.printRing, c.printRing);
    // One clear comes from gaining the focus and one from losing it, whatever the mode.
    EXPECT_EQ(g_calls.clearInput, 2);
    // Gaining the focus again restores the pump and rendering.
    xk_Window_HandleEvent(Event(OsEventType::FocusGained));
    s = xk_Window_GetState();
    EXPECT_TRUE(s.pumpActive && s.renderEnabled && s.activationSeen);
  }
}

TEST_F(WindowTest, PumpDispatchesInputCloseAndDeviceChanges) {
  ASSERT_EQ(xk_Window_Create(640, 480, 0), 0);
  OsEvent down = Event(OsEventType::MouseButtonDown);
  down.button = 1;
  OsEvent up = Event(OsEventType::MouseButtonUp);
  up.button = 1;
  OsEvent wheel = Event(OsEventType::MouseWheel);
  wheel.wheel = 2;
  os.PushEvent(down);
  os.PushEvent(wheel);
  os.PushEvent(up);
  os.PushEvent(Event(OsEventType::DeviceChanged));
  // This activation is what makes the pump below return true; the other queued events do not
  // affect its result.
  os.PushEvent(Event(OsEventType::FocusGained));
  EXPECT_TRUE(xk_Window_PumpMessages());
  EXPECT_EQ(g_calls.buttons, (std::vector<int>{1, -2}));
  EXPECT_EQ(g_calls.wheel, 2);
  // The press captured the mouse and the release let it go again.
  EXPECT_FALSE(os.IsMouseCaptured());
  EXPECT_TRUE(xk_Window_TakeDeviceChange());
  EXPECT_FALSE(xk_Window_TakeDeviceChange());
  // Each pump that has a window forgets the previous activation before it reads events.
  EXPECT_FALSE(xk_Window_PumpMessages());  // no activation this time

  os.PushEvent(Event(OsEventType::Close));
  // Closing destroys the window in the middle of this pump. The loop still ends, because a closed
  // window is polled until the queue is empty and never waited on.
  xk_Window_PumpMessages();
  EXPECT_TRUE(xk_Window_IsClosing());
  EXPECT_FALSE(os.HasWindow());
  EXPECT_FALSE(xk_Window_PumpMessages());  // no window: nothing to pump
}

TEST_F(WindowTest, OnlySlowPumpsCountAsLostTime) {
  ASSERT_EQ(xk_Window_Create(640, 480, 0), 0);
  OsEvent slow = Event(OsEventType::KeyDown);
  // The key hook advances the clock by the key code, so this pump appears to take 400 ms, below
  // the 500 ms threshold.
  slow.key = 400;
  os.PushEvent(slow);
  xk_Window_PumpMessages();
  EXPECT_EQ(xk_Window_GetLostTime(), 0);
  slow.key = 600;
  os.PushEvent(slow);
  xk_Window_PumpMessages();
  // The whole 600 ms is counted, not just the 100 ms above the threshold, and the earlier 400 ms
  // pump added nothing.
  EXPECT_EQ(xk_Window_GetLostTime(), 600);
}

TEST_F(WindowTest, InputMethodTextFollowsTheEditingEvents) {
  xk_Ime_OnLanguageChange("ko_KR.UTF-8");
  EXPECT_EQ(xk_Ime_GetState().languageKind, 2);
  EXPECT_TRUE(xk_Ime_GetState().composeInPlace);
  EXPECT_EQ(xk_Ime_GetState().languageName[0], u'K');
  EXPECT_EQ(xk_Ime_GetState().languageName[1], u'o');

  OsEvent editing = Event(OsEventType::TextEditing);
  // The three UTF-8 bytes decode to the single UTF-16 unit U+D55C, so a caret of 1 stands just
  // after it.
  editing.text = "\xED\x95\x9C";  // one Hangul syllable
  editing.editStart = 1;
  xk_Window_HandleEvent(editing);
  EXPECT_EQ(xk_Ime_GetState().composition, u"\uD55C");
  EXPECT_EQ(xk_Ime_GetState().caret, 1);
  EXPECT_EQ(xk_Ime_GetState().candidateCount, 0);

  OsEvent input = Event(OsEventType::TextInput);
  input.text = "\xED\x95\x9C\xF0\x9F\x98\x80";  // the syllable and an emoji (a surrogate pair)
  xk_Window_HandleEvent(input);
  EXPECT_EQ(xk_Ime_GetState().result, u"\uD55C\U0001F600");
  EXPECT_TRUE(xk_Ime_GetState().composition.empty());

  // Malformed bytes are replaced, and the text is cut at the limit.
  EXPECT_EQ(xk_Ime_FromUtf8("a\xC3", 10), u"a\uFFFD");
  // The input is longer than the limit, so the size must come out as exactly kImeTextMax.
  EXPECT_EQ(xk_Ime_FromUtf8(std::string(300, 'x'), kImeTextMax).size(), kImeTextMax);
  // SetUp resets the window flags but not the input method's language, so Korean is not left
  // behind for later tests.
  xk_Ime_OnLanguageChange("en_GB");
}

TEST_F(WindowTest, TextInputRunsBetweenLoadAndUnloadWithTheReadingWindowOpenWhileComposing) {
  const char* saved = std::getenv("LC_ALL");
  // The text is copied because setenv may invalidate the pointer that getenv returned. After that,
  // saved only tells whether the variable existed.
  const std::string previous = saved ? saved : "";
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  xk_Ime_LoadFunctions();
  EXPECT_TRUE(os.IsTextInputEnabled());
  EXPECT_EQ(xk_Ime_GetState().languageKind, 3) << "the language comes from the user's locale";

  OsEvent editing = Event(OsEventType::TextEditing);
  editing.text = "ã";
  xk_Window_HandleEvent(editing);
  EXPECT_TRUE(xk_Ime_GetState().readingWindow);
  OsEvent input = Event(OsEventType::TextInput);
  input.text = "ã";
  xk_Window_HandleEvent(input);
  EXPECT_FALSE(xk_Ime_GetState().readingWindow) << "committing ends the composition";

  // Starts a new composition, so that the unload below has an open reading window to shut.
  xk_Window_HandleEvent(editing);
  xk_Ime_UnloadLibraries();
  EXPECT_FALSE(os.IsTextInputEnabled());
  EXPECT_FALSE(xk_Ime_ReadingWindow()) << "stopping text input shuts the reading window";

  // The checks above are EXPECTs, which carry on after a failure, so the environment is restored
  // even then.
  if (saved) setenv("LC_ALL", previous.c_str(), 1);
  else unsetenv("LC_ALL");
  xk_Ime_OnLanguageChange("en_GB");
}

} // namespace
} // namespace XK
