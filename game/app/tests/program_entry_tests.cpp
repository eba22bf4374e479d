// The program's entry and exit seen from outside: no display, a display that goes away under a
// running game, a relative user folder, and an online start that fails (its status, its message
// and its box, closed with the mouse).
#include "game/app/tests/program_run.h"
#include "tools/hub/tests/hub_processes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#ifndef XK_HUB_PROGRAM
#error "XK_HUB_PROGRAM names the built hub"
#endif

namespace XK::ProgramRun {
namespace {

// What a command prints on the display.
std::string OnDisplay(const std::string& display, const std::string& command)
{
  std::string out;
  FILE* pipe = popen(("env DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
  char buffer[256];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    out += buffer;
  if (pipe)
    pclose(pipe);
  return out;
}

// Waits at most `seconds` for a condition, checking twice a second.
template <class Condition>
bool WaitFor(int seconds, Condition condition)
{
  for (int i = 0; i < seconds * 2; ++i) {
    if (condition())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  return condition();
}

std::string ReadText(const fs::path& path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ProgramEntry : public ProgramTest {
protected:
  std::string QuitScript() const { return Script("quit.txt", "quit\n"); }
};

} // namespace

// Nobody would see the window: the program says which display it looked for and ends with 1.
TEST_F(ProgramEntry, WithoutADisplayItEndsNamingTheDisplay)
{
  struct Case {
    const char* display;
    const char* named;
  } const cases[] = {{"", "DISPLAY is not set"}, {":65000", "the display :65000 cannot be opened"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    const RunResult run = RunTolmaran(c.display, "-window -userdir " + UserDir() + " -inputscript " + QuitScript(), 60);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
  }
}

// The display server ends under a running game: the program leaves the way a quit does and
// ends with 1, its threads ended (no abort), and says why. (The window is not destroyed on the
// dead connection: SDL waits there for the server's answer, and the program never ended.)
TEST_F(ProgramEntry, TheDisplayGoingAwayEndsTheProgramWithOne)
{
  const fs::path output = m_dir.Path() / "run.txt";
  StartedTolmaran run(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                            Script("game.txt", StartClassicGameScript() + "wait 600000\nquit\n"),
                      output, "LP_NUM_THREADS=2");
  ASSERT_TRUE(WaitFor(300, [&] { return Follows(States(UserDir()), {11}); })) << ReadText(output);
  m_display.Stop();
  int status = -2;
  ASSERT_TRUE(run.WaitEnd(120000, &status)) << "the program went on without its display\n" << ReadText(output);
  const std::string out = ReadText(output);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("the display went away"), std::string::npos) << out;
  EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
  EXPECT_NE(out.find("ended with 1"), std::string::npos) << out;
}

// "-userdir u" started from a folder of the user's: the lock and the files are both that
// folder's "u", so a second copy naming the same folder by its full path finds the first.
TEST_F(ProgramEntry, ARelativeUserFolderIsTakenFromTheStartingFolder)
{
  const fs::path start = m_dir.Path() / "start";
  fs::create_directories(start);
  const fs::path here = fs::current_path();
  fs::current_path(start);
  auto first = std::make_unique<StartedTolmaran>(m_display.Name(), "-window -userdir u -inputscript " +
                                                                        Script("first.txt", "wait_state 5\nwait 20000\nquit\n"),
                                                 m_dir.Path() / "first.txt.out");
  fs::current_path(here);
  EXPECT_TRUE(WaitFor(120, [&] { return fs::exists(start / "u" / "DUVEZA.TXT"); })) << "the first copy's files are elsewhere";
  const RunResult second = RunTolmaran(m_display.Name(), "-window -userdir " + (start / "u").string() + " -inputscript " + QuitScript(), 60);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("is already running"), std::string::npos) << second.out;
  int status = -2;
  EXPECT_TRUE(first->WaitEnd(120000, &status));
  EXPECT_EQ(status, 0) << ReadText(m_dir.Path() / "first.txt.out");
  EXPECT_FALSE(fs::exists(fs::path(XK_TOLMARAN).parent_path() / "u")) << "files were written beside the program";
}

// An online start that fails ends the program with 1, and its message names the cause and the
// file to mend: the hub's refusals (a user held by another session, a user the hub knows by
// another key) and a key file that is empty, short, not hexadecimal or a folder.
TEST_F(ProgramEntry, AFailedOnlineStartExitsOneNamingTheCauseAndTheFile)
{
  const fs::path hubDir = m_dir.Path() / "hub";
  fs::create_directories(hubDir);
  const std::string portFile = (hubDir / "port").string();
  HubTest::ChildProcess hub({XK_HUB_PROGRAM, "--port", "0", "--port-file", portFile, "--data-dir", (hubDir / "data").string()});
  const int port = HubTest::WaitForPortFile(portFile);
  ASSERT_GT(port, 0) << "the hub wrote no port file";
  const std::string address = "127.0.0.1:" + std::to_string(port);
  const fs::path keys = fs::path(UserDir()) / "online";
  const auto keyFile = [&](int user) { return (keys / ("hub_account_" + std::to_string(user) + ".key")).string(); };

  // User 8 first logs on from another user folder, which gives the hub its key.
  const fs::path elsewhere = m_dir.Path() / "elsewhere";
  setenv("TOLMARAN_USER_DIR", elsewhere.c_str(), 1);
  {
    HubTest::ChildProcess other({XK_HUB_TEST_USER, address, "8"});
    EXPECT_EQ(other.ReadLine().rfind("ready", 0), 0u);
    other.Send("quit");  // logs off, leaving the hub the key
    EXPECT_TRUE(other.WaitForExit());
  }
  // User 9 stays logged on from this user folder.
  setenv("TOLMARAN_USER_DIR", UserDir().c_str(), 1);
  HubTest::ChildProcess holder({XK_HUB_TEST_USER, address, "9"});
  unsetenv("TOLMARAN_USER_DIR");
  ASSERT_EQ(holder.ReadLine().rfind("ready", 0), 0u);

  struct Case {
    const char* name;
    int user;
    std::function<void()> prepare;
    std::string named;
  } const cases[] = {
      {"a user another session holds", 9, [] {}, "another session holds that user"},
      {"a user the hub knows by another key", 8, [] {}, "another key than " + keyFile(8)},
      {"an empty key file", 5, [&] { m_dir.Write("user/online/hub_account_5.key", ""); }, keyFile(5) + " is empty"},
      {"a short key file", 6, [&] { m_dir.Write("user/online/hub_account_6.key", "0a1b\n"); }, keyFile(6) + " holds 4 digits"},
      {"a key file that is not hexadecimal", 7,
       [&] { m_dir.Write("user/online/hub_account_7.key", std::string(32, 'z') + "\n"); }, keyFile(7) + " is not hexadecimal"},
      {"a folder in the key file's place", 10, [&] { fs::create_directories(keyFile(10)); }, keyFile(10) + " is a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    const RunResult run = RunTolmaran(m_display.Name(),
                                      "-window -online_user " + std::to_string(c.user) + " -userdir " + UserDir() + " -inputscript " + QuitScript(),
                                      60, "TOLMARAN_ONLINE=hub TOLMARAN_HUB=" + address);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(c.named), std::string::npos) << run.out;
  }
}

// The fatal online-start box is raised once the program holds its display connection: the box
// is shown (a window of its own on the display) and its OK button, clicked with the mouse,
// closes it; the program then ends with 1, with no broken connection on the way.
TEST_F(ProgramEntry, TheFatalOnlineStartBoxIsShownAndClosedWithTheMouse)
{
  const fs::path output = m_dir.Path() / "run.txt";
  StartedTolmaran run(m_display.Name(), "-window -userdir " + UserDir(), output, "TOLMARAN_ONLINE=null");
  // The box is the top-level window whose title is the fatal message's caption.
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_TRUE(WaitFor(60, [&] {
    std::istringstream lines(OnDisplay(m_display.Name(), "xwininfo -root -tree"));
    for (std::string line; std::getline(lines, line);) {
      const size_t title = line.find("cannot start\":");
      if (title != std::string::npos && std::sscanf(line.c_str() + title, "cannot start\": () %dx%d+%d+%d", &width, &height, &x, &y) == 4)
        return true;
    }
    return false;
  })) << "no box was shown\n" << ReadText(output);
  // The OK button sits at the middle of the box's foot.
  OnDisplay(m_display.Name(), "xdotool mousemove " + std::to_string(x + width / 2) + " " + std::to_string(y + height - 26) + " click 1");
  int status = -2;
  ASSERT_TRUE(run.WaitEnd(60000, &status)) << "the box did not close\n" << ReadText(output);
  const std::string out = ReadText(output);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("The online services did not start"), std::string::npos) << out;
  EXPECT_EQ(out.find("XIO"), std::string::npos) << out;
  EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
}

} // namespace XK::ProgramRun
