// A full-screen program that loses the focus and gets it back, through the real program under a
// virtual display: the X server's own focus events, moved with xdotool, as a player's switch to
// another program and back makes them.
#include "game/app/tests/program_run.h"
#include "game/app/tests/program_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace FocusProgramTests {

namespace fs = std::filesystem;
using namespace XK::ProgramRun;

// The standard output of a shell command, its last line break dropped.
std::string Output(const std::string& command)
{
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    out += buffer;
  if (pipe)
    pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

// Lines of a text file that hold `text`.
int CountLines(const fs::path& file, const std::string& text)
{
  std::ifstream in(file);
  int count = 0;
  for (std::string line; std::getline(in, line);)
    count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

class FullScreenFocus : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    if (std::system("command -v xdotool > /dev/null && command -v xwininfo > /dev/null") != 0)
      GTEST_SKIP() << "xdotool or xwininfo is not installed";
  }
  // Waits (at most five minutes, or until the program ended) until `ready` holds.
  template <typename Ready>
  bool WaitFor(StartedTolmaran& run, Ready ready)
  {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    while (!ready()) {
      if (std::chrono::steady_clock::now() > deadline || run.WaitEnd(0, &status))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  std::string X(const std::string& command) const { return Output("DISPLAY=" + m_display.Name() + " " + command); }
};

// A game in full screen goes on running without the focus (its frames are not drawn), then gets
// the focus back, three times over: every time it draws on and the program ends well.
// Frames queued their text while not drawn, pointing at vertex buffers the presents handed out
// again, and the first frame drawn with the focus back stopped on an assertion.
TEST_F(FullScreenFocus, AFullScreenGameLeftAndEnteredThreeTimesDrawsOn)
{
  fs::create_directories(UserDir());
  std::ofstream(fs::path(UserDir()) / "config.cfg") << "[width]\n1280\n[height]\n1024\n[fullscreen]\n1\n";
  const fs::path root = fs::path(UserDir()).parent_path();
  const fs::path frames = root / "frames.txt", back = root / "back", log = fs::path(UserDir()) / "DUVEZA.TXT";
  const std::string script = "seed 20261216\nwait_state 5 300000\nframes 10\nkey return\nframes 10\nclick_row main 2\nframes 6\n"
                             "click_row quick_game 1\nframes 6\npacing 0\nclick_row conquest_new 8\nwait_turn 180000\nwatch " +
                             frames.string() + "\n" +
                             ShotTo("before.png") + "wait_file " + back.string() + " 600000\nframes 10\n" +
                             ShotTo("after.png") + "quit\n";
  StartedTolmaran run(m_display.Name(), "-userdir " + UserDir() + " -inputscript " + Script("focus.txt", script),
                      root / "output.txt");
  ASSERT_TRUE(WaitFor(run, [&] { return fs::exists(root / "before.png"); })) << "the game came up";
  const std::string window = X("xdotool getwindowfocus");
  const std::string desktop = X("xwininfo -root | awk '/Window id:/ {print $4}'");
  ASSERT_FALSE(window.empty());
  ASSERT_FALSE(desktop.empty());

  // The watch file holds the last frame's line: "frame N ...", N counting the frames stepped.
  const auto framesSeen = [&] {
    std::ifstream in(frames);
    std::string word;
    int frame = -1;
    in >> word >> frame;
    return word == "frame" ? frame : -1;
  };
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    X("xdotool windowfocus " + desktop);
    ASSERT_TRUE(WaitFor(run, [&] { return CountLines(log, "drawing off") == round; })) << "the focus left";
    const int from = framesSeen();
    ASSERT_TRUE(WaitFor(run, [&] { return framesSeen() >= from + 30; })) << "frames went on without the focus";
    X("xdotool windowfocus " + window);
    ASSERT_TRUE(WaitFor(run, [&] { return CountLines(log, "drawing on") == round; })) << "the focus came back";
    const int at = framesSeen();
    ASSERT_TRUE(WaitFor(run, [&] { return framesSeen() >= at + 10; })) << "frames drawn with the focus back";
  }
  std::ofstream(back.string()) << "back\n";
  int status = -1;
  ASSERT_TRUE(run.WaitEnd(kStartSeconds * 1000 + kExitMs, &status));
  std::ifstream out(root / "output.txt");
  const std::string text{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
  EXPECT_EQ(status, 0) << text;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("after.png", "full_screen_focus_back.png");
  Picture after;
  ASSERT_TRUE(ReadShot("after.png", &after));
  EXPECT_EQ(after.width, 1280);
  EXPECT_EQ(after.height, 1024);
}

// The root-mean-square level of the recording's samples from `from` to `to` seconds.
double Level(const std::vector<float>& heard, double from, double to)
{
  const size_t begin = size_t(from * XK::ProgramSound::kOutputRate), end = std::min(heard.size(), size_t(to * XK::ProgramSound::kOutputRate));
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i)
    sum += double(heard[i]) * heard[i];
  return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// Seconds of sound the recording holds so far (32-bit float stereo).
double Recorded(const fs::path& recording)
{
  std::error_code error;
  const auto bytes = fs::file_size(recording, error);
  return error ? 0.0 : double(bytes) / (2 * sizeof(float) * XK::ProgramSound::kOutputRate);
}

// A full-screen game that loses the focus plays on without a sound: the board's ambient loops
// (four seconds each) were heard on, faintly, for as long as the focus stayed away, and it sounds
// again once the focus is back. The sound is recorded (SDL's disk driver) and its level measured
// in the seconds before, during and after.
TEST_F(FullScreenFocus, AFullScreenGameWithoutTheFocusIsSilent)
{
  fs::create_directories(UserDir());
  std::ofstream(fs::path(UserDir()) / "config.cfg") << "[width]\n1280\n[height]\n1024\n[fullscreen]\n1\n";
  const fs::path root = fs::path(UserDir()).parent_path();
  const fs::path back = root / "back", log = fs::path(UserDir()) / "DUVEZA.TXT", recording = root / "sound.raw";
  const std::string script = "seed 20261216\nwait_state 5 300000\nframes 10\nkey return\nframes 10\nclick_row main 2\nframes 6\n"
                             "click_row quick_game 1\nframes 6\npacing 0\nclick_row conquest_new 8\nwait_turn 180000\nframes 10\n" +
                             ShotTo("before.png") + "wait_file " + back.string() + " 600000\nframes 10\nquit\n";
  StartedTolmaran run(m_display.Name(), "-userdir " + UserDir() + " -inputscript " + Script("focus.txt", script), root / "output.txt",
                      XK::ProgramSound::DiskAudio(recording));
  ASSERT_TRUE(WaitFor(run, [&] { return fs::exists(root / "before.png"); })) << "the game came up";
  const std::string window = X("xdotool getwindowfocus");
  const std::string desktop = X("xwininfo -root | awk '/Window id:/ {print $4}'");
  ASSERT_FALSE(window.empty());
  ASSERT_FALSE(desktop.empty());
  // Three seconds of the game with the focus, three without it (after half a second for the
  // mute to reach the output's buffers) and three with it back.
  const auto playFor = [&](double seconds) {
    const double from = Recorded(recording);
    EXPECT_TRUE(WaitFor(run, [&] { return Recorded(recording) >= from + seconds; }));
    return from;
  };
  const double focused = playFor(3.0);
  X("xdotool windowfocus " + desktop);
  ASSERT_TRUE(WaitFor(run, [&] { return CountLines(log, "drawing off") == 1; })) << "the focus left";
  const double left = playFor(3.5) + 0.5;
  X("xdotool windowfocus " + window);
  ASSERT_TRUE(WaitFor(run, [&] { return CountLines(log, "drawing on") == 1; })) << "the focus came back";
  const double returned = playFor(3.5) + 0.5;
  std::ofstream(back.string()) << "back\n";
  int status = -1;
  ASSERT_TRUE(run.WaitEnd(kStartSeconds * 1000 + kExitMs, &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const std::vector<float> heard = XK::ProgramSound::ReadRecording(recording);
  const double before = Level(heard, focused, focused + 3.0), without = Level(heard, left, left + 3.0),
               after = Level(heard, returned, returned + 3.0);
  EXPECT_GT(before, 1e-3) << "the game sounds with the focus";
  EXPECT_LT(without, 1e-5) << "the game sounds without the focus (" << before << " with it)";
  EXPECT_GT(after, 1e-3) << "the game sounds again with the focus back";
}

} // namespace FocusProgramTests
