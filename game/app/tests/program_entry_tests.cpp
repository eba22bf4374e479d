// The program's entry and exit seen from outside: no display, a display that goes away under a
// running game, a relative user folder, a user folder that is a file, one copy per user folder,
// the sweep of stale temporaries, files of the user's folders that are no files or too large, and
// an online start that fails (its status, its message and its box, closed with the mouse).
#include "game/app/tests/program_hub.h"
#include "platform/os/instance_guard.h"
#include "testsupport/planted_file.h"
#include "testsupport/scoped_env.h"

#include <gtest/gtest-spi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace XK::ProgramRun {
namespace {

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

// Waits at most `seconds` for the log of the run on `userDir` (which must exist) to hold
// `needle`, woken by each write into the folder: the log is written line by line, so the test
// acts the moment the line is there.
bool WaitForLogLine(const fs::path& userDir, const char* needle, int seconds)
{
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, userDir.c_str(), IN_CREATE | IN_MODIFY) < 0) {
    ADD_FAILURE() << "the folder " << userDir << " cannot be watched";
    return false;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool found = false;
  while (!(found = !LogLines(userDir, needle).empty()) && std::chrono::steady_clock::now() < end) {
    pollfd ready = {watch, POLLIN, 0};
    char events[4096];
    if (poll(&ready, 1, 1000) > 0 && read(watch, events, sizeof events) < 0)
      break;
  }
  close(watch);
  return found;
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

  // Stops the virtual display under the running program: it ends with 1, saying why; `out` gets
  // what it printed.
  void StopTheDisplayAndExpectAnEndWithOne(StartedTolmaran& run, const fs::path& output, std::string* out)
  {
    m_display.Stop();
    int status = -2;
    ASSERT_TRUE(run.WaitEnd(120000, &status)) << "the program went on without its display\n" << ReadText(output);
    *out = ReadText(output);
    EXPECT_EQ(status, 1) << *out;
    EXPECT_NE(out->find("the display went away"), std::string::npos) << *out;
    EXPECT_NE(out->find("ended with 1"), std::string::npos) << *out;
  }
};

} // namespace

// What may stand under a file's name in the user's folders instead of the file.
enum class Hostile { Folder, DevZero, Fifo, Oversized };

void PutHostile(const fs::path& file, Hostile kind)
{
  fs::create_directories(file.parent_path());
  fs::remove_all(file);
  switch (kind) {
  case Hostile::Folder:
    fs::create_directories(file);
    break;
  case Hostile::DevZero:
    fs::create_symlink("/dev/zero", file);
    break;
  case Hostile::Fifo:
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0) << file;
    break;
  case Hostile::Oversized:
    std::ofstream(file).put('\n');
    fs::resize_file(file, 300u << 20);  // sparse: 300 MB that take no disk
    break;
  }
}

// Each file the program reads from the user folder and its configuration folder (the display
// settings, the language setting, the log, the leaderboards, the statistics, a profile and the
// saved games) as a folder, a link to /dev/zero, a FIFO or a 300 MB file, all at once: the
// program reaches the main menu, naming on standard error the files it tells of there, never
// aborting or blocking. The account key file, read when the hub service starts, ends the start
// with 1 naming it. A blocked read never ends: the bound of a run is five minutes, so a start slowed
// by a loaded machine or the sanitizers still passes and a hang fails.
// A run whose leak checker died at exit fails, saying so, whatever its exit status; a run with
// no such line does not.
TEST(ProgramRunOutput, TheLeakCheckersOwnFatalErrorFailsTheRun)
{
  EXPECT_NONFATAL_FAILURE(ExpectNoLeakCheckerFailure("tolmaran: ended with 0\nTracer caught signal 11: addr=0x100000018\n"
                                                     "==412==LeakSanitizer has encountered a fatal error.\n"),
                          "the leak checker itself failed at exit");
  ExpectNoLeakCheckerFailure("tolmaran: ended with 0\n");
}

// Under CTest (XK_TEST_ENTRY_SECONDS) a program's bound must fit in the entry with the time kept
// for its kill and the test's checks: one that cannot is refused and the program never starts;
// one that fits is given in full at the test's start. Outside CTest a bound is as asked.
TEST(ProgramRunOutput, ABoundThatCannotFitInItsEntryIsRefusedUnrun)
{
  {
    XK::Test::ScopedEnv entry("XK_TEST_ENTRY_SECONDS", "1200");
    EXPECT_EQ(BoundWithinEntry(1130).seconds, 1130);
    EXPECT_EQ(BoundWithinEntry(300).seconds, 300);
    const ProgramBound tooLong = BoundWithinEntry(1131);
    EXPECT_NE(tooLong.refusal.find("give it 1130 s at most"), std::string::npos) << tooLong.refusal;
    RunResult run;
    EXPECT_NONFATAL_FAILURE(run = RunTolmaran("", "-nosuchswitch", 1131), "does not fit in the 1200 s bound");
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.out.find("unknown switch"), std::string::npos) << "the program ran: " << run.out;
  }
  XK::Test::ScopedEnv outside("XK_TEST_ENTRY_SECONDS", nullptr);
  EXPECT_EQ(BoundWithinEntry(7000).seconds, 7000);
  EXPECT_EQ(BoundWithinEntry(7000).refusal, "");
}

TEST_F(ProgramEntry, FilesThatAreNoFilesOrTooLargeNeitherAbortNorHangTheStart)
{
  const int seconds = 300;
  struct Case {
    const char* name;
    Hostile kind;
    // An oversized profile or saved-games file is damaged: both are told first.
    bool damagedSaves;
  } const cases[] = {{"folders", Hostile::Folder, false},
                     {"links-to-dev-zero", Hostile::DevZero, false},
                     {"fifos", Hostile::Fifo, false},
                     {"300-mb-files", Hostile::Oversized, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path user = m_dir.Path() / c.name / "user", config = m_dir.Path() / c.name / "config";
    for (const char* file : {"config.cfg", "DUVEZA.TXT", "online/leaderboards.txt", "online/stats.txt", "online/cloud/game_prof.sav",
                             "online/cloud/game_data.sav"})
      PutHostile(user / file, c.kind);
    PutHostile(config / "tolmaran" / "settings.cfg", c.kind);
    const std::string told = c.damagedSaves ? "wait_state 4\nclick_row fe_dialog 2\nframes 4\nclick_row fe_dialog 2\n" : "";
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + user.string() + " -inputscript " +
                                                            Script("menu.txt", told + "wait_state 5 300000\nframes 4\nkey return\nwait_state 6\nquit\n"),
                                      seconds, "XDG_CONFIG_HOME=" + config.string());
    EXPECT_EQ(run.status, 0) << run.out;
    // The log is made anew in place of what stands there (a large log is no harm either): only a
    // folder keeps it from being made. A profile and saved games that are no files are named as
    // the other files are; an oversized one is damaged, and named so.
    std::vector<std::string> named = {"config.cfg", "settings.cfg", "game_prof.sav"};
    if (c.kind != Hostile::Oversized)
      named.push_back("game_data.sav");
    if (c.kind == Hostile::Folder)
      named.push_back("DUVEZA.TXT");
    else
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(user / "DUVEZA.TXT"))) << "the log was not made anew";
    for (const std::string& file : named)
      EXPECT_NE(run.out.find(file), std::string::npos) << file << " is not named: " << run.out;

    const fs::path key = user / "online" / "hub_account_3.key";
    PutHostile(key, c.kind);
    const RunResult hub = RunTolmaran(m_display.Name(), "-window -online_user 3 -userdir " + user.string() + " -inputscript " + QuitScript(),
                                      seconds, "TOLMARAN_ONLINE=hub TOLMARAN_HUB=127.0.0.1:9");
    EXPECT_EQ(hub.status, 1) << hub.out;
    EXPECT_NE(hub.out.find(key.string() + " is "), std::string::npos) << hub.out;
    for (const std::string& out : {run.out, hub.out}) {
      EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
      EXPECT_EQ(out.find("BadAllocation"), std::string::npos) << out;
    }
  }
}

// A new display mode waits for the player's answer before it reaches the settings file: a run
// killed while "Keep the new display settings?" shows leaves the file with the mode it had. The
// old temporary name of the file holds a FIFO, which is neither waited on nor written into.
TEST_F(ProgramEntry, AKillWhileTheDisplayQuestionShowsLeavesTheModeItHad)
{
  const XK::Test::VirtualDisplay wide("1920x1080x24");  // a desktop with more than one mode to offer
  ASSERT_FALSE(wide.Name().empty());
  const fs::path user = UserDir();
  fs::create_directories(user);
  std::ofstream(user / "config.cfg") << "[width]\n1280\n[height]\n720\n[fullscreen]\n0\n";
  const XK::Test::PlantedFile fifo(user / "config.cfg.tmp", XK::Test::Planted::Fifo, {});
  const std::string script = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 5\nframes 10\n" +
                             PointRow("options", 1, "before") + "click_row options 1\nframes 6\n" + PointRow("options", 1, "chosen") +
                             "click_row options 8\nwait_row fe_question 2 120000\nframes 10\n" + PointRow("fe_question", 2, "asked") +
                             "frames 100000\n";
  StartedTolmaran run(wide.Name(), "-window -userdir " + user.string() + " -inputscript " + Script("kill.txt", script),
                      m_dir.Path() / "out.txt");
  int status = 0;
  ASSERT_TRUE(WaitFor(300, [&] { return fs::exists(m_dir.Path() / "asked") || run.WaitEnd(0, &status); }));
  ASSERT_TRUE(fs::exists(m_dir.Path() / "asked")) << ReadText(m_dir.Path() / "out.txt");
  EXPECT_EQ(ReadRow("before").value, "1280x720");
  EXPECT_NE(ReadRow("chosen").value, "1280x720");
  run.Signal(SIGKILL);
  ASSERT_TRUE(run.WaitEnd(60000, &status));
  EXPECT_TRUE(XK::Test::IsPlainFile(user / "config.cfg"));
  const std::string text = ReadText(user / "config.cfg");
  for (const char* kept : {"[width]\n1280\n", "[height]\n720\n", "[fullscreen]\n0\n"})
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " is not kept:\n" << text;
  EXPECT_FALSE(fifo.WrittenInto());
}

// A relative TOLMARAN_USER_DIR is taken from the folder the program was started in, as the
// switch is: the files land there, not beside the program.
TEST_F(ProgramEntry, ARelativeUserFolderFromTheEnvironmentIsTakenFromTheStartingFolder)
{
  const fs::path start = m_dir.Path() / "start";
  fs::create_directories(start);
  const fs::path here = fs::current_path();
  fs::current_path(start);
  const RunResult run = RunTolmaran(m_display.Name(), "-window -inputscript " + Script("menu.txt", "wait_state 5 300000\nquit\n"), 300,
                                    "TOLMARAN_USER_DIR=v");
  fs::current_path(here);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(fs::exists(start / "v" / "DUVEZA.TXT")) << run.out;
  EXPECT_FALSE(fs::exists(fs::path(XK_TOLMARAN).parent_path() / "v")) << "files were written beside the program";
}

// A user folder, from the switch or the environment, that names a regular file ends the start
// with 1 naming it, the file left as it was.
TEST_F(ProgramEntry, AUserFolderThatIsAFileEndsTheStartNamingIt)
{
  const fs::path file = m_dir.Write("a-file", "the user's own\n");
  for (const bool fromSwitch : {true, false}) {
    SCOPED_TRACE(fromSwitch ? "-userdir" : "TOLMARAN_USER_DIR");
    const RunResult run = RunTolmaran(m_display.Name(), (fromSwitch ? "-window -userdir " + file.string() : std::string("-window")) +
                                                            " -inputscript " + QuitScript(),
                                      60, fromSwitch ? "" : "TOLMARAN_USER_DIR=" + file.string());
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(file.string() + " is not a folder"), std::string::npos) << run.out;
    EXPECT_EQ(ReadText(file), "the user's own\n");
  }
}

// An account key file others may read is made the owner's only (0600) at the online start, and
// the log says so (the hub is not reached here: the start then fails as it would).
TEST_F(ProgramEntry, AKeyFileOpenToOthersIsMadeTheOwnersOnly)
{
  const fs::path key = m_dir.Write("user/online/hub_account_4.key", std::string(32, 'a') + "\n");
  fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  const RunResult run = RunTolmaran(m_display.Name(), "-window -online_user 4 -userdir " + UserDir() + " -inputscript " + QuitScript(), 60,
                                    "TOLMARAN_ONLINE=hub TOLMARAN_HUB=127.0.0.1:9");
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_NE(LogLines(UserDir(), "it is the owner's only now (0600)"), "") << ReadText(fs::path(UserDir()) / "DUVEZA.TXT");
}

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
  std::string out;
  ASSERT_NO_FATAL_FAILURE(StopTheDisplayAndExpectAnEndWithOne(run, output, &out));
  EXPECT_EQ(out.find("terminate called"), std::string::npos) << out;
}

// The display server ends the moment a game's build begins (state 8), while the game-start
// thread draws with it: that thread may then wait for ever inside the window system's library
// for an answer that never comes. The program still ends with 1 within the bound, and the user
// folder's lock went with it: a second start on the folder runs instead of being refused.
TEST_F(ProgramEntry, TheDisplayGoingAwayWhileAGameIsBuiltEndsTheProgramWithOne)
{
  // The scripts here hold the program on a file nobody writes: what ends it is the test's doing.
  SmallWindow(m_dir);
  const fs::path output = m_dir.Path() / "run.txt";
  StartedTolmaran run(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                            Script("game.txt", StartClassicGameScript() + "wait_file " + (m_dir.Path() / "released").string() + " 600000\nquit\n"),
                      output, "LP_NUM_THREADS=2");
  ASSERT_TRUE(WaitForLogLine(UserDir(), "APP: state 7 -> 8", 300)) << ReadText(output);
  std::string out;
  ASSERT_NO_FATAL_FAILURE(StopTheDisplayAndExpectAnEndWithOne(run, output, &out));

  const XK::Test::VirtualDisplay again;
  const RunResult second = RunTolmaran(again.Name(), "-window -userdir " + UserDir() + " -inputscript " + QuitScript(), 120);
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_EQ(second.out.find("is already running"), std::string::npos) << "the lock outlived the program\n" << second.out;
}

// A stop signal while the start loads the game's data (state 2): the loading stops at its next
// step instead of running to its end (state 3 never comes), and the program ends with 0.
TEST_F(ProgramEntry, AStopSignalWhileTheStartLoadsStopsTheLoadingAndEndsWithZero)
{
  SmallWindow(m_dir);
  const fs::path output = m_dir.Path() / "run.txt";
  StartedTolmaran run(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                            Script("menus.txt", "wait_state 5 300000\nwait_file " + (m_dir.Path() / "released").string() + " 600000\nquit\n"),
                      output);
  ASSERT_TRUE(WaitForLogLine(UserDir(), "APP: state 1 -> 2", 300)) << ReadText(output);
  run.Signal(SIGTERM);
  int status = -2;
  ASSERT_TRUE(run.WaitEnd(120000, &status)) << "the program ignored the stop\n" << ReadText(output);
  EXPECT_EQ(status, 0) << ReadText(output);
  EXPECT_NE(ReadText(output).find("ended with 0"), std::string::npos) << ReadText(output);
  EXPECT_FALSE(Follows(States(UserDir()), {3})) << "the loading ran on to its end: " << StatesText(States(UserDir()));
}

// "-userdir u" started from a folder of the user's: the lock and the files are both that
// folder's "u", so a second copy naming the same folder by its full path finds the first.
TEST_F(ProgramEntry, ARelativeUserFolderIsTakenFromTheStartingFolder)
{
  const fs::path start = m_dir.Path() / "start";
  fs::create_directories(start);
  const fs::path here = fs::current_path();
  fs::current_path(start);
  // The first copy stays until the second has come and gone.
  const fs::path secondDone = m_dir.Path() / "second_done";
  auto first = std::make_unique<StartedTolmaran>(m_display.Name(), "-window -userdir u -inputscript " +
                                                                        Script("first.txt", "wait_state 5 300000\nwait_file " + secondDone.string() + " 600000\nquit\n"),
                                                 m_dir.Path() / "first.txt.out");
  fs::current_path(here);
  EXPECT_TRUE(WaitFor(120, [&] { return fs::exists(start / "u" / "DUVEZA.TXT"); })) << "the first copy's files are elsewhere";
  const RunResult second = RunTolmaran(m_display.Name(), "-window -userdir " + (start / "u").string() + " -inputscript " + QuitScript(), 60);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(second.out.find("is already running"), std::string::npos) << second.out;
  std::ofstream(secondDone) << "\n";
  int status = -2;
  EXPECT_TRUE(first->WaitEnd(300000, &status));
  EXPECT_EQ(status, 0) << ReadText(m_dir.Path() / "first.txt.out");
  EXPECT_FALSE(fs::exists(fs::path(XK_TOLMARAN).parent_path() / "u")) << "files were written beside the program";
}

// Two copies on one user folder started from sessions with different runtime folders (a desktop
// session's and a login's): the lock is the folder's own, so the second is refused as already
// running and raises the first one's window. A lock that cannot be had (a folder stands under the
// lock file's name) ends the start with 1, naming the file and why.
TEST_F(ProgramEntry, OneCopyRunsOnAUserFolderWhateverItsRuntimeFolder)
{
  SmallWindow(m_dir);
  std::vector<std::string> runtime;
  for (const char* name : {"runtime-a", "runtime-b"}) {
    const fs::path folder = m_dir.Path() / name;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    runtime.push_back("XDG_RUNTIME_DIR=" + folder.string());
  }
  const fs::path secondDone = m_dir.Path() / "second_done", firstOut = m_dir.Path() / "first.txt.out";
  StartedTolmaran first(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                              Script("first.txt", "wait_state 5 300000\nwait_file " + secondDone.string() + " 600000\nframes 10\nquit\n"),
                        firstOut, runtime[0]);
  // It takes the lock before it opens its log.
  EXPECT_TRUE(WaitFor(120, [&] { return fs::exists(fs::path(UserDir()) / "DUVEZA.TXT"); })) << ReadText(firstOut);
  const RunResult second = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + QuitScript(), 60, runtime[1]);
  std::ofstream(secondDone) << "\n";
  EXPECT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("is already running"), std::string::npos) << second.out;
  int status = -2;
  EXPECT_TRUE(first.WaitEnd(300000, &status));
  EXPECT_EQ(status, 0) << ReadText(firstOut);
  EXPECT_NE(ReadText(firstOut).find("raised 1"), std::string::npos) << ReadText(firstOut);

  const fs::path blocked = m_dir.Path() / "blocked";
  fs::create_directories(blocked / "Tolmaran.lock");
  const RunResult refused = RunTolmaran(m_display.Name(), "-window -userdir " + blocked.string() + " -inputscript " + QuitScript(), 60);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_NE(refused.out.find("Tolmaran cannot start: the user folder's lock file " + (blocked / "Tolmaran.lock").string() +
                             " is a folder, not a lock file"),
            std::string::npos)
      << refused.out;
  EXPECT_FALSE(fs::exists(blocked / "DUVEZA.TXT")) << "the refused copy ran on the folder";
}

// At start the program sweeps the temporaries its killed runs left in every folder it writes
// (the user folder, "online", "online/cloud" and the settings folder) and nothing else of them:
// look-alike names, a temporary of the writer's form around a file the program does not write
// there, and folders of the user's stay.
TEST_F(ProgramEntry, TheStartSweepsItsOwnStaleTemporariesAndNothingElse)
{
  SmallWindow(m_dir);
  const fs::path config = m_dir.Path() / "config";
  // Each folder with a file the program writes there.
  const std::vector<std::pair<fs::path, std::string>> folders = {{UserDir(), "config.cfg"},
                                                                 {fs::path(UserDir()) / "online", "stats.txt"},
                                                                 {fs::path(UserDir()) / "online" / "cloud", "game_prof.sav"},
                                                                 {config / "tolmaran", "settings.cfg"}};
  // No process has the number 2147483600.
  const std::vector<std::string> lookAlikes = {".notes.txt.99999.tmp", ".backup.2024.tmp", ".notes.txt.2147483600-ab.tmp",
                                               ".thesis.2147483600-final1.tmp"};
  for (const auto& [folder, written] : folders) {
    fs::create_directories(folder / ".mydir.99997.tmp");
    std::ofstream(folder / ("." + written + ".2147483600-aB3dE6.tmp")) << "killed";
    for (const std::string& name : lookAlikes)
      std::ofstream(folder / name) << "the user's";
  }
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                                          Script("menu.txt", "wait_state 5 300000\nquit\n"),
                                    300, "XDG_CONFIG_HOME=" + config.string());
  EXPECT_EQ(run.status, 0) << run.out;
  for (const auto& [folder, written] : folders) {
    SCOPED_TRACE(folder.string());
    EXPECT_FALSE(fs::exists(folder / ("." + written + ".2147483600-aB3dE6.tmp")));
    EXPECT_TRUE(fs::is_directory(folder / ".mydir.99997.tmp"));
    for (const std::string& name : lookAlikes)
      EXPECT_EQ(ReadText(folder / name), "the user's") << name;
  }
}

// Neighbours of the same user that keep connecting to the running copy's instance socket without
// sending anything (eight of them, for ten seconds and on until the program has stepped ten more
// frames) hold no frame: the program's watch line goes on counting frames meanwhile. A frame that
// waited on a silent neighbour would never end, as the neighbours never speak.
TEST_F(ProgramEntry, SilentNeighboursOnTheInstanceSocketHoldNoFrame)
{
  const fs::path seen = m_dir.Path() / "seen", done = m_dir.Path() / "done", output = m_dir.Path() / "run.txt";
  StartedTolmaran run(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " +
                                            Script("watch.txt", "wait_state 5 300000\nframes 10\nwatch " + seen.string() + "\nwait_file " +
                                                                    done.string() + " 600000\nquit\n"),
                      output);
  const auto watched = [&](const char* field) {
    std::ifstream in(seen);
    std::string word;
    long value = -1;
    while (in >> word && word != field) {}
    in >> value;
    return value;
  };
  ASSERT_TRUE(WaitFor(300, [&] { return watched("frame") >= 0; })) << ReadText(output);
  const long before = watched("frame");

  std::vector<int> silent(8, -1);
  const auto start = std::chrono::steady_clock::now();
  const auto connecting = [&] {
    const auto spent = std::chrono::steady_clock::now() - start;
    return spent < std::chrono::seconds(10) || (spent < std::chrono::minutes(5) && watched("frame") <= before + 10);
  };
  while (connecting()) {
    for (int& fd : silent) {
      pollfd p{fd, POLLIN, 0};
      char byte;
      if (fd >= 0 && ::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
        ::close(fd);
        fd = -1;
      }
      if (fd < 0)
        fd = XK::InstanceGuard::Connect("Tolmaran", UserDir());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const long during = watched("frame");
  for (int fd : silent)
    if (fd >= 0)
      ::close(fd);

  std::ofstream(done) << "\n";
  int status = -2;
  ASSERT_TRUE(run.WaitEnd(120000, &status)) << ReadText(output);
  EXPECT_EQ(status, 0) << ReadText(output);
  EXPECT_GT(during, before + 10) << "frames stopped while the neighbours connected";
}

// An online start that fails ends the program with 1, and its message names the cause and the
// file to mend: the hub's refusals (a user held by another session, a user the hub knows by
// another key) and a key file that is empty, short, not hexadecimal or a folder.
TEST_F(ProgramEntry, AFailedOnlineStartExitsOneNamingTheCauseAndTheFile)
{
  const TestHub hub(m_dir.Path() / "hub");
  ASSERT_GT(hub.Port(), 0) << "the hub wrote no port file";
  const std::string address = hub.Address();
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
                                      60, hub.Environment());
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
