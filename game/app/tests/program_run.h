#pragma once
// Running the real tolmaran program under a virtual display for the whole-program tests of the
// save, front-end scene, movie and HUD game files: the run, its screenshots, its log's state trace and the
// menus' canvas. Kept in a named namespace so these test files share one unity batch with the
// older whole-program tests, whose helpers are file-local.

#include "game/app/tests/entry_bound.h"
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>
#include <png.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef XK_TOLMARAN
#error "XK_TOLMARAN names the built program"
#endif
#ifndef XK_TEST_SHADER_CACHE
#error "XK_TEST_SHADER_CACHE names the test tree's shared shader cache"
#endif

namespace XK::ProgramRun {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;
  std::string out;
};

// The sanitizer build's exit is slow: the leak check walks the whole heap. Its start to the main
// menu takes longer too, more so on a loaded machine.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kExitMs = 15000;
inline constexpr int kStartSeconds = 90;
#else
inline constexpr int kExitMs = 1000;
inline constexpr int kStartSeconds = 10;
#endif

#ifdef XK_LEAK_SUPPRESSIONS
inline const std::string kRunLeakCheck = " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
                                         " LSAN_OPTIONS=suppressions=" +
                                         std::string(XK_LEAK_SUPPRESSIONS) + ":print_suppressions=0";
#else
inline const std::string kRunLeakCheck;
#endif

// The leak checker's own fatal error at the program's exit (its tracer crashing, say): a failure
// of the run whatever its status, and no finding about the game's memory.
inline void ExpectNoLeakCheckerFailure(const std::string& output)
{
  if (output.find("LeakSanitizer has encountered a fatal error") != std::string::npos)
    ADD_FAILURE() << "the leak checker itself failed at exit";
}

// The settings file ("config.cfg" in the user folder) of a small window, 640 x 360: the software
// rasteriser draws under a third of the first start's pixels (1024 x 768 on the tests' 1280 x 1024
// display), so a test whose window's shape is not under test runs the faster in it.
inline constexpr const char* kSmallWindowConfig = "[width]\n640\n[height]\n360\n[fullscreen]\n0\n";

// The small window for the runs whose user folder is "user" in `dir`: its settings file there.
inline void SmallWindow(const XK::Test::TempDir& dir) { dir.Write("user/config.cfg", kSmallWindowConfig); }
// The first start's window for the same runs: no settings file. For a test that reads pixels at
// fixed places of that window, or the size of what it draws there (text that must fit, labels
// kept apart).
inline void FirstStartWindow(const XK::Test::TempDir& dir) { fs::remove(dir.Path() / "user" / "config.cfg"); }
// An empty user folder in `dir` for a first start's run, in the small window.
inline void FreshUserDir(const XK::Test::TempDir& dir)
{
  fs::remove_all(dir.Path() / "user");
  SmallWindow(dir);
}

// The user's configuration folder, where the program keeps the language chosen in the options:
// a folder of the test program's own, so no run reads or changes the real user's settings. A
// test that checks what is kept there names its own folder in the environment, which wins.
inline const std::string& SettingsHome()
{
  static const XK::Test::TempDir dir;
  static const std::string assignment = " XDG_CONFIG_HOME=" + dir.Path().string() + " ";
  return assignment;
}

// The shaders translated by one run serve every later run of the test tree. The user folder
// a test made for a run gets "shader_cache" as a link to one folder of the tree, so only the
// first run to meet a shader translates it: the translation is a fifth of a start's work under
// the sanitizers. Runs side by side share the folder safely (each translation is written whole
// under a new name, then renamed; the name holds the text's hash). Each entry's first line names
// the translator that made it, a hash of its sources and libraries made by the build, so once
// the translator changes every run translates afresh and replaces what it meets.
// A user folder the run itself is to make, a relative one or one with a shader cache of its own
// is left as it is; the translator and the cache have their own tests.
inline void ShareShaderCache(const std::string& arguments)
{
  const std::string flag = "-userdir ";
  const size_t at = arguments.find(flag);
  if (at == std::string::npos || (at > 0 && arguments[at - 1] != ' '))
    return;
  const size_t from = at + flag.size();
  const fs::path user = arguments.substr(from, arguments.find(' ', from) - from);
  std::error_code error;
  const fs::path link = user / "shader_cache";
  if (!user.is_absolute() || !fs::is_directory(fs::symlink_status(user, error)) || fs::exists(fs::symlink_status(link, error)))
    return;
  fs::create_directories(XK_TEST_SHADER_CACHE, error);
  fs::create_directory_symlink(XK_TEST_SHADER_CACHE, link, error);
}

// What a command prints on the display.
inline std::string OnDisplay(const std::string& display, const std::string& command)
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

// The program with `arguments` on `display` (none: headless) and the `environment` settings,
// output and errors together; the run is ended after `seconds` at most (SIGTERM, and SIGKILL
// ten seconds later should the program not end), or sooner where the test's CTest entry ends
// sooner (entry_bound.h): a bound that can never fit there fails the test unrun.
inline RunResult RunTolmaran(const std::string& display, const std::string& arguments, int seconds = 300,
                             const std::string& environment = "")
{
  const ProgramBound bound = BoundWithinEntry(seconds);
  if (!bound.refusal.empty()) {
    ADD_FAILURE() << bound.refusal;
    return {-1, bound.refusal};
  }
  const int asked = seconds;
  seconds = bound.seconds;
  ShareShaderCache(arguments);
  const std::string command = (display.empty() ? "env -u DISPLAY " : "env DISPLAY=" + display + " ") + SettingsHome() + environment + kRunLeakCheck +
                              " timeout -k 10 " + std::to_string(seconds) + " " + std::string(XK_TOLMARAN) + " " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe))
    result.out += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // timeout's status for a program it stopped.
  if (seconds < asked && (result.status == 124 || result.status == 137))
    result.out += "(the program was stopped after " + std::to_string(seconds) + " s, what was left of its test's CTest entry, not the " +
                  std::to_string(asked) + " s asked)\n";
  ExpectNoLeakCheckerFailure(result.out);
  return result;
}

// The program started in the background on `display` with the `environment` settings, its
// output and errors going to `output`; the test signals it and waits for its end. A run still
// going when the object goes is killed.
class StartedTolmaran {
public:
  StartedTolmaran(const std::string& display, const std::string& arguments, const fs::path& output,
                  const std::string& environment = "")
  {
    ShareShaderCache(arguments);
    const std::string command = "exec env " + (display.empty() ? "-u DISPLAY " : "DISPLAY=" + display + " ") + SettingsHome() + environment +
                                kRunLeakCheck + " " + std::string(XK_TOLMARAN) + " " + arguments + " >" + output.string() + " 2>&1";
    m_pid = fork();
    if (m_pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
      _exit(127);
    }
  }
  ~StartedTolmaran()
  {
    if (m_pid > 0 && !m_ended) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  StartedTolmaran(const StartedTolmaran&) = delete;
  StartedTolmaran& operator=(const StartedTolmaran&) = delete;

  // A run that has ended is not signalled: its process number may be another's by now.
  void Signal(int signal) const
  {
    if (m_pid > 0 && !m_ended)
      kill(m_pid, signal);
  }
  // Waits at most `milliseconds` for the end; true with the exit status (-1: ended by a
  // signal) when it came.
  bool WaitEnd(int milliseconds, int* status)
  {
    for (int waited = 0; !m_ended && m_pid > 0; waited += 10) {
      int raw = 0;
      if (waitpid(m_pid, &raw, WNOHANG) == m_pid) {
        m_ended = true;
        m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        std::ifstream in(m_output);
        ExpectNoLeakCheckerFailure(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
      } else if (waited >= milliseconds) {
        return false;
      } else {
        usleep(10 * 1000);
      }
    }
    *status = m_status;
    return m_ended;
  }

private:
  fs::path m_output;
  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = -1;
};

// The script's watch line: the last frame the program stepped, where it read the pointer in
// that frame and the board camera's position then (frame -1 before the first line).
struct WatchLine {
  long frame = -1;
  int x = -1;
  int y = -1;
  std::string camera;
};

inline WatchLine ReadWatchLine(const fs::path& file)
{
  WatchLine seen;
  std::string word, x, y, z;
  std::ifstream(file) >> word >> seen.frame >> word >> seen.x >> seen.y >> word >> x >> y >> z;
  seen.camera = x + " " + y + " " + z;
  return seen;
}

// The board camera at rest, from watch lines read one after another: whether it has stood
// still for ten frames (a flight, a pan or a zoom has ended).
class CameraRest {
public:
  bool Still(const WatchLine& seen)
  {
    if (seen.camera != m_position || m_since < 0) {
      m_position = seen.camera;
      m_since = seen.frame;
    }
    return seen.frame >= m_since + 10;
  }

private:
  long m_since = -1;
  std::string m_position;
};

// A state outside the program that its script waits for: a side thread asks `reached` five
// times a second and, once it holds, writes the file `marker`, for the script's wait_file. It asks
// for `seconds` at most; the object's end stops it and joins it.
class StateMarker {
public:
  StateMarker(fs::path marker, std::function<bool()> reached, int seconds)
      : m_thread([this, marker = std::move(marker), reached = std::move(reached), seconds] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!m_stop && std::chrono::steady_clock::now() < deadline) {
            if (reached()) {
              std::ofstream(marker) << "\n";
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
        })
  {
  }
  ~StateMarker()
  {
    m_stop = true;
    m_thread.join();
  }
  StateMarker(const StateMarker&) = delete;
  StateMarker& operator=(const StateMarker&) = delete;

private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::array<int, 3> At(int x, int y) const
  {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  // The pixel of a point of the menus' 1280 x 720 canvas, which the window shows scaled to its
  // width and centred.
  std::array<int, 3> Canvas(double x, double y) const
  {
    const double scale = double(width) / 1280.0;
    const double top = (height - 720.0 * scale) / 2.0;
    return At(int(x * scale), int(top + y * scale));
  }
  // The pixel of a point of the HUD's turn panel, given on the canvas: the panel keeps to the
  // window's top right corner, scaled as the canvas is.
  std::array<int, 3> Panel(double x, double y) const
  {
    const double scale = std::min(double(width) / 1280.0, double(height) / 720.0);
    return At(int(width - (1280.0 - x) * scale), int(y * scale));
  }
  // The pixel of a point of the HUD's hint line, given on the canvas: the line keeps to the
  // window's foot, centred across it.
  std::array<int, 3> Foot(double x, double y) const
  {
    const double scale = std::min(double(width) / 1280.0, double(height) / 720.0);
    return At(int((width - 1280.0 * scale) / 2.0 + x * scale), int(height - (720.0 - y) * scale));
  }
  // Whether a window pixel lies under the HUD, with a little air: the turn panel at the window's
  // top right corner (344 x 370 canvas units), the hint line at its foot (1020 wide, 80 high).
  bool UnderHud(int x, int y) const
  {
    const double scale = std::min(double(width) / 1280.0, double(height) / 720.0);
    const double fromRight = (width - x) / scale, fromFoot = (height - y) / scale;
    const double across = (x - (width - 1280.0 * scale) / 2.0) / scale;
    return (fromRight <= 350.0 && y / scale <= 370.0) || (fromFoot <= 80.0 && across >= 130.0 && across <= 1150.0);
  }
};

inline bool ReadPicture(const fs::path& path, Picture* out)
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

inline bool Close(const std::array<int, 3>& pixel, std::array<int, 3> expected, int tolerance)
{
  for (int i = 0; i < 3; ++i)
    if (std::abs(pixel[i] - expected[i]) > tolerance)
      return false;
  return true;
}

// The application states a run entered, in order, from the log's "APP: state a -> b" lines.
inline std::vector<int> States(const fs::path& userDir)
{
  std::ifstream log(userDir / "DUVEZA.TXT");
  std::vector<int> states;
  for (std::string line; std::getline(log, line);) {
    int from = 0, to = 0;
    if (std::sscanf(line.c_str(), "APP: state %d -> %d", &from, &to) == 2)
      states.push_back(to);
  }
  return states;
}

inline bool Follows(const std::vector<int>& trace, const std::vector<int>& wanted)
{
  return std::search(trace.begin(), trace.end(), wanted.begin(), wanted.end()) != trace.end();
}

inline std::string StatesText(const std::vector<int>& trace)
{
  std::string text;
  for (int state : trace)
    text += std::to_string(state) + " ";
  return text;
}

// The log's lines that hold `needle`.
inline std::string LogLines(const fs::path& userDir, const char* needle)
{
  std::ifstream log(userDir / "DUVEZA.TXT");
  std::string lines;
  for (std::string line; std::getline(log, line);)
    if (line.find(needle) != std::string::npos)
      lines += line + "\n";
  return lines;
}

// Whether a colour appears inside a rectangle of the canvas.
inline bool CanvasHasInk(const Picture& shot, std::array<int, 3> ink, int x0, int y0, int x1, int y1, int tolerance)
{
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Close(shot.Canvas(x, y), ink, tolerance))
        return true;
  return false;
}

// Whether a colour appears inside a rectangle of the HUD's turn panel (canvas units).
inline bool PanelHasInk(const Picture& shot, std::array<int, 3> ink, int x0, int y0, int x1, int y1, int tolerance)
{
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (Close(shot.Panel(x, y), ink, tolerance))
        return true;
  return false;
}

// The lines of the log that report a script error or a menu that does not exist.
inline std::string ScriptProblems(const fs::path& userDir)
{
  return LogLines(userDir, "LUA:") + LogLines(userDir, "no such menu");
}

// The front-end menus' rows: 600 x 46 canvas pixels from x 60 (760 on the game set-up screens, so
// x 68 and 640 lie on every one), the first at y 150, one every 54.
struct MenuPointer {
  int width = 0;
  int height = 0;
  std::string MoveTo(double x, double y) const
  {
    const double scale = double(width) / 1280.0;
    const double top = (height - 720.0 * scale) / 2.0;
    return "move " + std::to_string(int(x * scale)) + " " + std::to_string(int(top + y * scale)) + "\n";
  }
  // The middle of row `row` (from 1).
  std::string MoveToRow(int row) const { return MoveTo(640, 150 + (row - 1) * 54 + 23); }
  // A canvas point of the HUD's turn panel, which keeps to the window's top right corner.
  std::string MoveToPanel(double x, double y) const
  {
    const double scale = std::min(double(width) / 1280.0, double(height) / 720.0);
    return "move " + std::to_string(int(width - (1280.0 - x) * scale)) + " " + std::to_string(int(y * scale)) + "\n";
  }
  // Hovering a row gives it the focus; the pointer then leaves for an empty corner, so that it
  // does not take the focus back from the keys and the controller.
  std::string Focus(int row) const { return MoveToRow(row) + "frames 4\n" + MoveTo(60, 700) + "frames 4\n"; }
};

// A test with its own display, folder and user folder; a failed test keeps its log beside the
// test program (the folder itself goes).
// The main colour of each faction, by id, as the content gives it.
inline std::map<int, std::array<int, 3>> FactionColours()
{
  std::ifstream in(std::string(XK_CONTENT_DIR) + "/DATA_CORE/DATA_ALL_PLATFORMS/Factions/factions.txt");
  std::map<int, std::array<int, 3>> colours;
  int id = -1;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("<ID>", 0) == 0 && std::getline(in, line))
      id = std::stoi(line);
    else if (line.rfind("<COLOURS>", 0) == 0 && std::getline(in, line)) {
      std::replace(line.begin(), line.end(), ',', ' ');
      std::istringstream rgb(line);
      std::array<int, 3> colour{};
      rgb >> colour[0] >> colour[1] >> colour[2];
      colours[id] = colour;
    }
  }
  return colours;
}

// Whether a pixel shows the colour under the board's lighting: the colour scaled by a factor
// between a half (a continent in shade) and a little above one (a lit one).
inline bool ShowsColour(const std::array<int, 3>& pixel, const std::array<int, 3>& colour)
{
  double dot = 0, norm = 0;
  for (int i = 0; i < 3; ++i) {
    dot += pixel[i] * colour[i];
    norm += colour[i] * colour[i];
  }
  const double scale = norm > 0 ? dot / norm : 0;
  if (scale < 0.5 || scale > 1.2)
    return false;
  double off = 0;
  for (int i = 0; i < 3; ++i)
    off += (pixel[i] - scale * colour[i]) * (pixel[i] - scale * colour[i]);
  return off < 15.0 * 15.0;
}

// From the main menu: quick game, the list's entry `entry` (1 World Conquest, 2 Command Room, 3
// Classic); on its set-up screen `screen` the rows `clicks` are clicked in order (a click steps a
// choice on; a negative entry is a Left key, which steps the row last clicked back: a count stops
// at its ends), then "Start game" at full speed; the script waits for the game.
inline std::string QuickGameFromMainMenu(int entry, const char* screen, std::initializer_list<int> clicks)
{
  std::string script = "click_row main 2\nframes 6\nclick_row quick_game " + std::to_string(entry) + "\nframes 6\n";
  for (const int row : clicks)
    script += row < 0 ? std::string("key left\nframes 4\n") : "click_row " + std::string(screen) + " " + std::to_string(row) + "\nframes 4\n";
  return script + "pacing 0\nclick_row " + screen + " 8\nwait_state 11 120000\n";
}

// The start screen's Enter to the main menu, once the start screen is up (minutes at most).
inline const char* const kToMainMenu = "wait_state 5 300000\nframes 10\nkey return\nframes 6\n";

// Main menu, quick game, Classic; on its set-up: computers stepped from two on to three and back
// to one, the map row once (Frostmere, second of the Classic maps for two), animations off; then
// "Start game" at full speed. The board set-up stays at its default, the random deal.
inline std::string StartClassicGameScript()
{
  return kToMainMenu + QuickGameFromMainMenu(3, "classic_new", {3, -3, -3, 1, 7});
}

// The leaderboard screen's entry lines: 760 x 36 canvas pixels from x 60, the first at y 258
// (fe_leaderboards.lua); their text is light on the dark panel. An entry's score stands at the
// line's right end (from x kEntryScoreX), where a message in its place draws nothing.
constexpr int kEntryScoreX = 720;
inline int LightPixelsOfEntry(const Picture& shot, int line, int fromX = 70, int toX = 810)
{
  const int top = 258 + (line - 1) * 36;
  int light = 0;
  for (int y = top + 4; y < top + 30; ++y)
    for (int x = fromX; x < toX; x += 2) {
      const std::array<int, 3> pixel = shot.Canvas(x, y);
      light += pixel[0] > 120 && pixel[1] > 120 && pixel[2] > 120;
    }
  return light;
}

// A row as the input script's point_row writes it: its middle, a choice's "<" and ">" arrows
// (window pixels; 0, 0 for a row that is no choice), the value it shows and its label.
struct RowReport {
  std::array<int, 2> middle{};
  std::array<int, 2> back{};
  std::array<int, 2> on{};
  std::string value;
  std::string label;
};

inline RowReport ReadRowReport(const fs::path& file)
{
  RowReport r;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    std::array<int, 2>* point = word == "row" ? &r.middle : word == "back" ? &r.back : word == "on" ? &r.on : nullptr;
    if (point)
      fields >> (*point)[0] >> (*point)[1];
    else if (word == "value")
      r.value = line.size() > 6 ? line.substr(6) : "";
    else if (word == "label")
      r.label = line.size() > 6 ? line.substr(6) : "";
  }
  return r;
}

class ProgramTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (m_display.Name().empty())
      GTEST_FAIL() << "Xvfb cannot be started: " << m_display.Why();
  }
  void TearDown() override
  {
    const fs::path log = fs::path(UserDir()) / "DUVEZA.TXT";
    if (HasFailure() && fs::exists(log)) {
      const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
      std::error_code ignored;
      fs::copy_file(log, std::string(info->name()) + ".log.txt", fs::copy_options::overwrite_existing, ignored);
    }
  }
  std::string UserDir() const { return (m_dir.Path() / "user").string(); }
  std::string Script(const char* name, const std::string& text) const { return m_dir.Write(name, text).string(); }
  std::string ShotTo(const char* name) const { return "shot " + (m_dir.Path() / name).string() + "\n"; }
  // The script line that writes row `row` of screen `screen` as point_row does, to `name`.
  std::string PointRow(const char* screen, int row, const std::string& name) const
  {
    return "point_row " + std::string(screen) + " " + std::to_string(row) + " " + (m_dir.Path() / name).string() + "\n";
  }
  RowReport ReadRow(const std::string& name) const { return ReadRowReport(m_dir.Path() / name); }
  bool ReadShot(const char* name, Picture* picture) const { return ReadPicture(m_dir.Path() / name, picture); }
  // Keeps a screenshot beside the test program, to be looked at.
  void KeepShot(const char* name, const std::string& as) const
  {
    std::error_code ignored;
    fs::copy_file(m_dir.Path() / name, as, fs::copy_options::overwrite_existing, ignored);
  }
  // The window's size, from a first run's start screen.
  MenuPointer Pointer()
  {
    const std::string script = Script("size.txt", "wait_state 5\n" + ShotTo("size.png") + "quit\n");
    RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script);
    Picture shot;
    MenuPointer pointer;
    if (ReadShot("size.png", &shot)) {
      pointer.width = shot.width;
      pointer.height = shot.height;
    }
    return pointer;
  }

  XK::Test::VirtualDisplay m_display;
  XK::Test::TempDir m_dir;
};

} // namespace XK::ProgramRun
