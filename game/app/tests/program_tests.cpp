// The real tolmaran program under a virtual X display (Xvfb, started and stopped here on a
// free display number), driven by its input script: start-up from the built archive, the
// loading screen, the first menu, keys that move through the menus, quit; a second copy; a
// damaged archive. In the sanitizer build every run ends under the leak checker.
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifndef XK_TOLMARAN
#error "XK_TOLMARAN names the built program"
#endif

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
};

#ifdef XK_LEAK_SUPPRESSIONS
// The sanitizer build: the leak checker runs when the program ends (after any options the caller
// set), and a leak fails the run with the checker's exit status and report.
const std::string kLeakCheck = " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
                               " LSAN_OPTIONS=suppressions=" +
                               std::string(XK_LEAK_SUPPRESSIONS) + ":print_suppressions=0";
#else
const std::string kLeakCheck;
#endif

// Runs a command line through the shell with the display set; output and errors together.
Result RunProgram(const std::string& display, const std::string& arguments, const std::string& environment = "")
{
  const std::string command = environment + (display.empty() ? "" : " DISPLAY=" + display) + kLeakCheck +
                              " timeout 300 " + std::string(XK_TOLMARAN) + " " + arguments + " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    result.out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  // The pixel's red, green and blue.
  std::array<int, 3> At(int x, int y) const
  {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
};

bool ReadPng(const fs::path& path, Image* out)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGBA;
  out->width = int(image.width);
  out->height = int(image.height);
  out->rgba.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

bool Near(const std::array<int, 3>& pixel, std::array<int, 3> expected, int tolerance = 12)
{
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - expected[i]) > tolerance)
      return false;
  return true;
}

std::string Write(const XK::Test::TempDir& dir, const char* name, const std::string& text)
{
  return dir.Write(name, text).string();
}

class Program : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (m_display.Name().empty())
      GTEST_SKIP() << "Xvfb cannot be started";
  }
  std::string UserDir() const { return (m_dir.Path() / "user").string(); }

  XK::Test::VirtualDisplay m_display;
  XK::Test::TempDir m_dir;
};

// The menus' colours (menu_boot.lua): the panel and the selected button.
constexpr std::array<int, 3> kPanel = {18, 24, 44};
constexpr std::array<int, 3> kLit = {235, 205, 120};
constexpr std::array<int, 3> kLabel = {240, 240, 240};
constexpr std::array<int, 3> kIdle = {50, 60, 100};

// Whether the label colour appears inside a rectangle of the 1280 x 720 menu canvas, which
// the screen shows scaled to its width and centred.
bool HasLabelText(const Image& shot, int x0, int y0, int x1, int y1)
{
  const double scale = double(shot.width) / 1280.0;
  const int top = int((shot.height - 720.0 * scale) / 2.0);
  for (int y = top + int(y0 * scale); y < top + int(y1 * scale); ++y)
    for (int x = int(x0 * scale); x < int(x1 * scale); ++x)
      if (Near(shot.At(x, y), kLabel, 30))
        return true;
  return false;
}

// The start screen's caption line reads the published "profile" and "game_session" objects
// (menu_boot.lua): a script error there would leave the line empty.
TEST_F(Program, StartsFromTheArchiveShowsLoadingThenTheFirstMenuAndQuits)
{
  const fs::path loading = m_dir.Path() / "loading.png";
  const fs::path menu = m_dir.Path() / "menu.png";
  const std::string script = Write(m_dir, "play.txt",
                                   "wait_state 3\nshot " + loading.string() + "\nwait_state 5\nframes 10\nshot " +
                                       menu.string() + "\nquit\n");
  const Result run = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tolmaran: ended with 0"), std::string::npos) << run.out;

  Image shot;
  ASSERT_TRUE(ReadPng(loading, &shot)) << run.out;
  // The loading screen: the dark panel filling the middle.
  EXPECT_TRUE(Near(shot.At(shot.width / 4, shot.height / 2), kPanel));
  ASSERT_TRUE(ReadPng(menu, &shot));
  // The first menu: its selected entry lit in the middle, below the title.
  EXPECT_TRUE(Near(shot.At(shot.width / 2 - shot.width / 6, shot.height * 3 / 5), kLit));
  EXPECT_TRUE(Near(shot.At(shot.width / 8, shot.height / 2), kPanel));
  EXPECT_TRUE(HasLabelText(shot, 240, 300, 1040, 360)) << "the profile and game type caption";
  // A window taller than 16:9 shows the picture in a band between black bars.
  if (shot.width * 9 < shot.height * 16 - 32) {
    const int bar = (shot.height - shot.width * 9 / 16) / 2;
    for (int y : {2, bar - 3, shot.height - bar + 2, shot.height - 3})
      EXPECT_TRUE(Near(shot.At(shot.width / 2, y), {0, 0, 0}, 2)) << "bar row " << y;
    EXPECT_TRUE(Near(shot.At(shot.width / 4, bar + 3), kPanel)) << "the picture's first rows";
  }
  // The settings were written whole into the user folder and nowhere else.
  EXPECT_TRUE(fs::exists(fs::path(UserDir()) / "config.cfg"));
  EXPECT_FALSE(fs::exists(fs::path(UserDir()) / "config.cfg.tmp"));
}

TEST_F(Program, ScriptedKeysOpenTheFirstMenuAndMoveItsFocus)
{
  // The start screen, Return (its selection opens the first menu), then Down (the focus moves
  // from the first entry to the second).
  const fs::path start = m_dir.Path() / "start.png";
  const fs::path opened = m_dir.Path() / "opened.png";
  const fs::path moved = m_dir.Path() / "moved.png";
  const std::string script =
      Write(m_dir, "play.txt",
            "wait_state 5\nframes 10\nshot " + start.string() + "\nkey return\nframes 10\nshot " + opened.string() +
                "\nkey down\nframes 10\nshot " + moved.string() + "\nquit\n");
  const Result run = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;

  // Where the first menu's first and second entries are drawn.
  const auto first = [](const Image& image) { return image.At(image.width * 3 / 8, image.height * 5 / 12); };
  const auto second = [](const Image& image) { return image.At(image.width * 3 / 8, image.height * 13 / 24); };
  Image shot;
  ASSERT_TRUE(ReadPng(start, &shot)) << run.out;
  EXPECT_TRUE(Near(first(shot), kPanel));
  EXPECT_TRUE(Near(second(shot), kPanel));
  ASSERT_TRUE(ReadPng(opened, &shot)) << run.out;
  EXPECT_TRUE(Near(first(shot), kLit)) << "Return did not open the first menu";
  EXPECT_TRUE(Near(second(shot), kIdle));
  ASSERT_TRUE(ReadPng(moved, &shot)) << run.out;
  EXPECT_TRUE(Near(first(shot), kIdle)) << "Down did not move the focus";
  EXPECT_TRUE(Near(second(shot), kLit));
}

TEST_F(Program, TheGameObjectOpensTheMenusAndItsQuitEndsTheProgram)
{
  const fs::path menu = m_dir.Path() / "menus.png";
  const std::string script = Write(m_dir, "play.txt",
                                   "wait_state 5\nframes 5\nkey return\nwait_state 6 10000\nframes 10\nshot " +
                                       menu.string() + "\nkey down\nframes 2\nkey down\nframes 2\nkey return\n"
                                       "wait_state 14 10000\n");
  const Result run = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("tolmaran: ended with 0"), std::string::npos) << run.out;
  Image shot;
  ASSERT_TRUE(ReadPng(menu, &shot)) << run.out;
  // "main" open with its first entry lit (the same place as in the test above).
  EXPECT_TRUE(Near(shot.At(shot.width * 3 / 8, shot.height * 5 / 12), kLit));
  EXPECT_TRUE(Near(shot.At(shot.width / 8, shot.height / 2), kPanel));
}

TEST_F(Program, PlayFromTheFirstMenuStartsAGameThatNoMenuHoldsBack)
{
  // The menu stays open when Play is chosen; the game start closes it, shows the loading screen,
  // builds the game and plays it.
  const fs::path playing = m_dir.Path() / "playing.png";
  const std::string script = Write(m_dir, "play.txt",
                                   "wait_state 5\nframes 5\nkey return\nwait_state 6 10000\nframes 5\nkey return\n"
                                   "wait_state 11 20000\nframes 5\nshot " + playing.string() + "\nquit\n");
  const Result run = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
  EXPECT_EQ(run.status, 0) << run.out;
  Image shot;
  ASSERT_TRUE(ReadPng(playing, &shot)) << run.out;
  EXPECT_FALSE(Near(shot.At(shot.width * 3 / 8, shot.height * 5 / 12), kLit)) << "the first menu is closed";
}

TEST_F(Program, WithoutADisplayItDrawsHeadlessThroughEgl)
{
  const fs::path menu = m_dir.Path() / "menu.png";
  const std::string script = Write(m_dir, "play.txt", "wait_state 5\nframes 5\nshot " + menu.string() + "\nquit\n");
  const Result run = RunProgram("", "-window -userdir " + UserDir() + " -inputscript " + script, "env -u DISPLAY");
  EXPECT_EQ(run.status, 0) << run.out;
  Image shot;
  ASSERT_TRUE(ReadPng(menu, &shot)) << run.out;
  EXPECT_TRUE(Near(shot.At(shot.width / 2 - shot.width / 6, shot.height * 3 / 5), kLit));
}

TEST_F(Program, SecondCopyTellsTheUserAndRaisesTheFirst)
{
  const std::string first = Write(m_dir, "first.txt", "wait_state 5\nwait 15000\nquit\n");
  Result firstRun;
  std::thread running([&] { firstRun = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + first); });
  // Start the second copy once the first holds its lock: it takes the lock before it opens its
  // log, so the log's existence says it holds it.
  const fs::path log = fs::path(UserDir()) / "DUVEZA.TXT";
  for (int i = 0; i < 600 && !fs::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(fs::exists(log)) << "the first copy never started";
  const std::string second = Write(m_dir, "second.txt", "quit\n");
  const Result secondRun = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + second);
  running.join();
  EXPECT_EQ(secondRun.status, 0);
  EXPECT_NE(secondRun.out.find("is already running"), std::string::npos) << secondRun.out;
  EXPECT_EQ(firstRun.status, 0) << firstRun.out;
  EXPECT_NE(firstRun.out.find("raised 1"), std::string::npos) << firstRun.out;
}

TEST_F(Program, MissingScriptFunctionIsReportedOnceAndDoesNotHoldTheProgram)
{
  // Loose files beside the archive are read first under the developer switch: a loading
  // screen without "get_is_loading_finished".
  const fs::path data = m_dir.Path() / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(XK_TOLMARAN).parent_path() / "DATA_CORE.WAD", data / "DATA_CORE.WAD");
  m_dir.Write("data/DATA_CORE/DATA_ALL_PLATFORMS/Lube/loading_screen.lua",
              "Screen = {}\nui:create_menu(\"Screen\", { name = \"loading_screen\" })\n");
  const std::string script = Write(m_dir, "play.txt", "wait_state 5\nframes 5\nquit\n");
  const Result run = RunProgram("", "-developer -datadir " + data.string() + " -userdir " + UserDir() + " -inputscript " + script,
                                "env -u DISPLAY");
  EXPECT_EQ(run.status, 0) << run.out;
  std::ifstream log(fs::path(UserDir()) / "DUVEZA.TXT");
  int warnings = 0;
  for (std::string line; std::getline(log, line);)
    warnings += line.find("[get_is_loading_finished]") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(Program, DamagedArchiveStopsStartUpNamingIt)
{
  const fs::path data = m_dir.Path() / "data";
  fs::create_directories(data);
  const fs::path archive = data / "DATA_CORE.WAD";
  fs::copy_file(fs::path(XK_TOLMARAN).parent_path() / "DATA_CORE.WAD", archive);
  {
    std::fstream file(archive, std::ios::in | std::ios::out | std::ios::binary);
    const std::streamoff middle = std::streamoff(fs::file_size(archive) / 2);
    file.seekg(middle);
    const char byte = char(file.get() ^ 0x5a);
    file.seekp(middle);
    file.put(byte);
  }
  const std::string script = Write(m_dir, "quit.txt", "quit\n");
  const Result run =
      RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -datadir " + data.string() + " -inputscript " + script);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("DATA_CORE.WAD"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("failed verification"), std::string::npos) << run.out;
}

TEST_F(Program, OnlineServicesThatCannotStartEndTheProgramWithTheirMessage)
{
  const std::string script = Write(m_dir, "quit.txt", "quit\n");
  const Result run = RunProgram(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script,
                                "TOLMARAN_ONLINE=null");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("STEAM_REQUIRED"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("ended with"), std::string::npos) << "the loop never ran";
}

} // namespace
