// The board played with real X input: the program runs under a virtual display, its input
// script only brings it to the moment and tells where a country is drawn, and xdotool presses,
// holds, drags and releases through the X server as a player's mouse does. Screenshots stay in
// "real_input_shots/" beside the test program.
#include "game/app/tests/program_run.h"
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace RealInputTests {

namespace fs = std::filesystem;

// A country as the script points it: its reference and its pixel in the window.
struct Pointed {
  int continent = -1;
  int country = -1;
  int x = 0;
  int y = 0;
};

// The script's report: application state, the local human's turn state, troops to place.
struct Report {
  int state = -1;
  int turn = -1;
  int place = -1;
  int player = -1;
  int labels = -1;
  float camera = 0.0f;
  int view = -1;
};

using XK::ProgramRun::RowReport;

// The hint line's answer to an attack dragged onto a country that is not the source's neighbour.
const std::string kNotANeighbour = "Not a neighbour: attack only a country next to the one you attack from.";

class RealInput : public ::testing::Test {
protected:
  // `screen`: the virtual display's screen, the desktop the program sees.
  explicit RealInput(const std::string& screen = "1280x1024x24") : m_display(screen) {}

  void SetUp() override
  {
    if (m_display.Name().empty())
      GTEST_FAIL() << "Xvfb cannot be started: " << m_display.Why();
    if (std::system("command -v xdotool > /dev/null") != 0)
      GTEST_SKIP() << "xdotool is not installed";
    // The small window: the script points the countries and rows where the window draws them.
    XK::ProgramRun::SmallWindow(m_dir);
  }
  void TearDown() override
  {
    if (m_run.valid()) {
      for (const std::string& name : m_released)
        Touch(name);
      Touch("end");
      m_result = m_run.get();
    }
    const fs::path kept = fs::path("real_input_shots") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(kept);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing);
    const fs::path log = UserDir() / "DUVEZA.TXT";
    if (HasFailure() && fs::exists(log))
      fs::copy_file(log, kept / "log.txt", fs::copy_options::overwrite_existing);
  }

  fs::path UserDir() const { return m_dir.Path() / "user"; }
  std::string File(const std::string& name) const { return (m_dir.Path() / name).string(); }
  void Touch(const std::string& name) const { std::ofstream(File(name)) << "\n"; }

  // From the start screen to a Classic game of one human and two computers, at full pace.
  static std::string ClassicGame()
  {
    return "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 3\nframes 6\n"
           "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\nwait_turn 600000\n";
  }

  // From the start screen into the tutorial, its welcome tip closed, at full pace.
  static std::string TutorialGame()
  {
    return "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 1\nframes 10\n"
           "click_row career_new 5\nwait_state 11 180000\nframes 30\nclick_row tutorial_tip 2\nframes 10\npacing 0\n";
  }

  // The attack state, then the source and target pointed, reported before and after a real drag
  // between them: the script's tail and the drag, for the drag tests.
  std::string DragScript(const std::string& before) const
  {
    return "play_to_turn_state 12 600000\n" + before + "frames 30\npoint_country attacker " + File("source") +
           "\npoint_country target " + File("target") + "\nshot " + File("attack.png") + "\nreport " + File("before") +
           "\nwait_file " + File("go") + " 600000\nframes 10\nreport " + File("after") + "\nshot " + File("battle.png") + "\n";
  }
  // Once the script has written `ready`, drags from the country pointed in `from` onto the one
  // pointed in `to`, lets the script go on (`go`) and waits for its `after`.
  void DragPointed(const std::string& ready, const std::string& from, const std::string& to, const std::string& go,
                   const std::string& after)
  {
    ASSERT_TRUE(WaitFor(ready)) << Failure();
    const Pointed source = ReadPointed(from), target = ReadPointed(to);
    ASSERT_GE(source.continent, 0);
    ASSERT_GE(target.continent, 0);
    ASSERT_TRUE(Drag(source, target));
    Touch(go);
    ASSERT_TRUE(WaitFor(after)) << Failure();
  }
  // Drags from the pointed source onto the pointed target: the battle opens (turn state 21).
  void ExpectTheDragOpensTheBattle()
  {
    DragPointed("before", "source", "target", "go", "after");
    if (HasFatalFailure())
      return;
    EXPECT_EQ(ReadReport("before").turn, 12) << Failure();
    EXPECT_EQ(ReadReport("after").turn, 21) << Failure();
  }

  // Starts the program on the script; it runs on while the test drives it. `oneCore` keeps the
  // program (and the frames it draws) on a single processor, as a slow machine would.
  void Start(const std::string& script, bool oneCore = false)
  {
    const fs::path file = m_dir.Write("play.txt", "watch " + File("seen") + "\n" + script + "wait_file " + File("end") + " 1800000\nquit\n");
    const std::string display = m_display.Name();
    const std::string arguments = "-window -userdir " + UserDir().string() + " -inputscript " + file.string();
    m_run = std::async(std::launch::async, [display, arguments, oneCore] {
      // The program inherits the starting thread's processors.
      cpu_set_t cores;
      if (oneCore && sched_getaffinity(0, sizeof cores, &cores) == 0) {
        int last = -1;
        for (int core = 0; core < CPU_SETSIZE; ++core)
          last = CPU_ISSET(core, &cores) ? core : last;
        CPU_ZERO(&cores);
        CPU_SET(last, &cores);
        sched_setaffinity(0, sizeof cores, &cores);
      }
      return XK::ProgramRun::RunTolmaran(display, arguments, 1130);
    });
  }

  // Waits until the script wrote `name` (false when the program ended or the time ran out).
  bool WaitFor(const std::string& name, int seconds = 900)
  {
    for (int i = 0; i < seconds * 5; ++i) {
      if (fs::exists(File(name)))
        return true;
      if (m_run.wait_for(std::chrono::milliseconds(200)) == std::future_status::ready) {
        m_result = m_run.get();
        return fs::exists(File(name));
      }
    }
    return false;
  }

  Pointed ReadPointed(const std::string& name) const
  {
    Pointed p;
    std::ifstream(File(name)) >> p.continent >> p.country >> p.x >> p.y;
    return p;
  }

  RowReport ReadRow(const std::string& name) const { return XK::ProgramRun::ReadRowReport(File(name)); }

  using Seen = XK::ProgramRun::WatchLine;
  Seen ReadSeen() const { return XK::ProgramRun::ReadWatchLine(File("seen")); }

  // Waits until the watch line satisfies `done` (false when the program ended or the bound ran
  // out). The bound is generous for a sanitizer build on two busy cores, and a hang still fails
  // in minutes.
  template <class Done>
  bool WaitSeen(Done done)
  {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (m_run.valid() && std::chrono::steady_clock::now() < end) {
      if (done(ReadSeen()))
        return true;
      if (m_run.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready)
        m_result = m_run.get();
    }
    return done(ReadSeen());
  }

  // Sends `commands` with xdotool, then waits until the program has read what they did: a frame
  // that began after they went reads the window's events, and a release queued behind its press
  // reaches the game on the frame after.
  bool Send(const std::string& commands)
  {
    if (!X(commands))
      return false;
    const long sent = ReadSeen().frame;
    return WaitSeen([sent](const Seen& seen) { return seen.frame >= sent + 3; });
  }

  // Moves the pointer to (x, y) and waits until the program has read it there in `frames`
  // frames: by then the board's hover and the menus' mouse-over have chosen what lies under it,
  // as a player's hand resting there lets them.
  bool PointAt(int x, int y, int frames = 3)
  {
    if (!X("mousemove --window %W " + std::to_string(x) + " " + std::to_string(y)))
      return false;
    long first = -1;
    return WaitSeen([&](const Seen& seen) {
      first = seen.x == x && seen.y == y ? (first < 0 ? seen.frame : first) : -1;
      return first >= 0 && seen.frame >= first + frames - 1;
    });
  }
  bool PointAt(const Pointed& p) { return PointAt(p.x, p.y); }

  // Clicks at a point once the program has seen the pointer rest there, and waits until it has
  // read the click.
  bool ClickAt(const std::array<int, 2>& p) { return PointAt(p[0], p[1]) && Send("click 1"); }
  bool ClickAt(const Pointed& p) { return PointAt(p) && Send("click 1"); }

  // Turns the wheel `notches` notches (button 4 away from the player, 5 towards), each read by the
  // program on a frame of its own, with the pointer over the board (the display sends the wheel to
  // the window under it; where the game reads the pointer is no matter here, and the script may
  // hold it), then waits until the camera has come to rest.
  bool Wheel(int button, int notches)
  {
    if (!Send("mousemove --window %W 500 300"))
      return false;
    for (int notch = 0; notch < notches; ++notch)
      if (!Send("click " + std::to_string(button)))
        return false;
    return WaitCameraStill();
  }

  // Waits until the board camera has stood still for ten frames: a flight, a pan or a zoom has
  // ended.
  bool WaitCameraStill()
  {
    XK::ProgramRun::CameraRest rest;
    return WaitSeen([&](const Seen& seen) { return rest.Still(seen); });
  }

  Report ReadReport(const std::string& name) const
  {
    Report r;
    std::string word;
    std::ifstream(File(name)) >> word >> r.state >> word >> r.turn >> word >> r.place >> word >> r.player >> word >> r.labels >> word >> r.camera >> r.view;
    return r;
  }

  // The countries of a report's "label C N X Y" lines whose troop label the shot does not show
  // at its point: there the badge's dark plate fills a good part of a small square round the
  // point and its light digits show in it. Points under the HUD (the turn panel, the hint line) are left
  // out, and with `crowd` those nearer than that to another point (a far, slanted view packs the
  // map's far side into a few pixels, where no two badges can both show); `probed` counts the rest.
  std::string MissingLabels(const std::string& report, const std::string& shot, int* probed, int crowd = 0) const
  {
    XK::ProgramRun::Picture picture;
    if (!XK::ProgramRun::ReadPicture(File(shot), &picture))
      return "no shot " + shot;
    std::vector<std::array<int, 4>> points;
    std::ifstream in(File(report));
    std::string missing, word;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      int continent = 0, country = 0, x = 0, y = 0;
      if (fields >> word >> continent >> country >> x >> y && word == "label")
        points.push_back({continent, country, x, y});
    }
    const auto crowded = [&](const std::array<int, 4>& p) {
      return std::any_of(points.begin(), points.end(), [&](const std::array<int, 4>& q) {
        return &q != &p && std::max(std::abs(q[2] - p[2]), std::abs(q[3] - p[3])) < crowd;
      });
    };
    *probed = 0;
    for (const std::array<int, 4>& p : points) {
      const auto [continent, country, x, y] = p;
      if (picture.UnderHud(x, y) || crowded(p))
        continue;
      ++*probed;
      // The dark plate (about 30 pixels across at the default camera, darkened further by the
      // owner's tint) round the point, the digits near it.
      int plate = 0, ink = 0, all = 0;
      for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
          if (x + dx < 0 || y + dy < 0 || x + dx >= picture.width || y + dy >= picture.height)
            continue;
          const std::array<int, 3> pixel = picture.At(x + dx, y + dy);
          ++all;
          plate += pixel[0] <= 48 && pixel[1] <= 48 && pixel[2] <= 48 ? 1 : 0;
          ink += std::abs(dx) <= 6 && std::abs(dy) <= 6 && pixel[0] > 170 && pixel[1] > 170 && pixel[2] > 170 ? 1 : 0;
        }
      if (plate * 5 < all || ink == 0)
        missing += " (" + std::to_string(continent) + "," + std::to_string(country) + " at " + std::to_string(x) + "," +
                   std::to_string(y) + ")";
    }
    return missing;
  }

  // The screen a report names as the one with the focus ("focus NAME").
  std::string Focus(const std::string& report) const
  {
    const std::string line = Lines(report, "focus ");
    return line.size() > 7 ? line.substr(6, line.size() - 7) : "";
  }

  // A report's "move FROM TO" line, the current player's move being made ("" without one).
  std::string MoveLine(const std::string& report) const
  {
    std::ifstream in(File(report));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("move ", 0) == 0)
        return line;
    return "";
  }

  // The least distance between two troop labels of a report's "label C N X Y" lines, along the
  // axis on which they lie farther apart (pixels; a large number with fewer than two labels).
  int ClosestLabels(const std::string& report) const
  {
    std::vector<std::array<int, 2>> points;
    std::ifstream in(File(report));
    std::string word;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      int continent = 0, country = 0, x = 0, y = 0;
      if (fields >> word >> continent >> country >> x >> y && word == "label")
        points.push_back({x, y});
    }
    int closest = 1 << 20;
    for (size_t i = 0; i < points.size(); ++i)
      for (size_t j = i + 1; j < points.size(); ++j)
        closest = std::min(closest, std::max(std::abs(points[i][0] - points[j][0]), std::abs(points[i][1] - points[j][1])));
    return closest;
  }

  // Runs xdotool on the display with `commands`, the window's id given as %W.
  bool X(const std::string& commands)
  {
    const std::string prefix = "env DISPLAY=" + m_display.Name() + " xdotool ";
    if (m_window.empty()) {
      FILE* pipe = popen((prefix + "search --name '^Tolmaran$' 2>/dev/null").c_str(), "r");
      char line[64] = {};
      if (pipe && fgets(line, sizeof line, pipe))
        m_window = std::to_string(std::atol(line));
      if (pipe)
        pclose(pipe);
      if (m_window.empty() || m_window == "0")
        return false;
    }
    std::string text = commands;
    for (size_t at = text.find("%W"); at != std::string::npos; at = text.find("%W"))
      text.replace(at, 2, m_window);
    return std::system((prefix + text).c_str()) == 0;
  }

  // Where the window stands on the desktop (its top left corner), {-1, -1} when unknown.
  std::array<int, 2> WindowPosition()
  {
    std::array<int, 2> at{-1, -1};
    // The first call finds the window's id as well.
    if (!X("getwindowgeometry %W > /dev/null"))
      return at;
    FILE* pipe = popen(("env DISPLAY=" + m_display.Name() + " xdotool getwindowgeometry --shell " + m_window).c_str(), "r");
    char line[64] = {};
    while (pipe && fgets(line, sizeof line, pipe)) {
      if (std::strncmp(line, "X=", 2) == 0)
        at[0] = std::atoi(line + 2);
      if (std::strncmp(line, "Y=", 2) == 0)
        at[1] = std::atoi(line + 2);
    }
    if (pipe)
      pclose(pipe);
    return at;
  }

  // Moves the pointer from `from` to `to` in eight steps, each seen by the program, over whatever
  // lies between, and rests at `to`.
  bool Travel(const std::array<int, 2>& from, const std::array<int, 2>& to)
  {
    for (int step = 1; step < 8; ++step)
      if (!PointAt(from[0] + (to[0] - from[0]) * step / 8, from[1] + (to[1] - from[1]) * step / 8, 1))
        return false;
    return PointAt(to[0], to[1]);
  }

  // Rests on the source (the hover selects it), presses, drags over to the target, rests there
  // (the hover selects it), releases.
  bool Drag(const Pointed& source, const Pointed& target)
  {
    return PointAt(source) && Send("mousedown 1") && Travel({source.x, source.y}, {target.x, target.y}) && Send("mouseup 1");
  }

  // A report's lines that begin with `word`.
  std::string Lines(const std::string& report, const std::string& word) const
  {
    std::ifstream in(File(report));
    std::string lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(word, 0) == 0)
        lines += line + "\n";
    return lines;
  }

  // Whether a report holds the line.
  bool Has(const std::string& report, const std::string& wanted) const
  {
    std::ifstream in(File(report));
    for (std::string line; std::getline(in, line);)
      if (line == wanted)
        return true;
    return false;
  }

  // The troops a report's "troops C N T S" line gives the country: held (T) and shown (S).
  std::array<int, 2> Troops(const std::string& report, const Pointed& at) const
  {
    std::ifstream in(File(report));
    std::string word;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      int continent = 0, country = 0, held = 0, shown = 0;
      if (fields >> word >> continent >> country >> held >> shown && word == "troops" && continent == at.continent && country == at.country)
        return {held, shown};
    }
    return {-1, -1};
  }

  // A battle opened by a real drag and rolled until it is decided (seeded: it conquers), then
  // the occupy dialog open: its Troops and Move rows pointed, the countries' troops reported
  // ("open"); the test chooses with real input, then "after" reports the move.
  void OpenTheOccupyDialog()
  {
    Start("seed 4\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country attacker " + File("source") +
          "\npoint_country target " + File("target") + "\nwait_file " + File("dragged") + " 600000\nframes 10\nclick_row attack_dialog 7\n"
          "play_to_turn_state 20 600000\nframes 30\npoint_row move_after_attack_dialog 1 " + File("troops_row") +
          "\npoint_row move_after_attack_dialog 3 " + File("move_row") + "\nshot " + File("occupy.png") + "\nreport " + File("open") +
          "\nwait_file " + File("chosen") + " 600000\nframes 30\nreport " + File("after") + "\nshot " + File("moved.png") + "\n");
    ASSERT_TRUE(WaitFor("target")) << Failure();
    m_source = ReadPointed("source");
    m_target = ReadPointed("target");
    ASSERT_TRUE(Drag(m_source, m_target));
    Touch("dragged");
    ASSERT_TRUE(WaitFor("open")) << Failure();
    ASSERT_EQ(ReadReport("open").turn, 20) << Failure();
    // The attack that conquered (the play attacks on where the dragged one did not).
    std::ifstream in(File("open"));
    std::string word;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      Pointed from, to;
      if (fields >> word >> from.continent >> from.country >> to.continent >> to.country && word == "attack") {
        m_source = from;
        m_target = to;
      }
    }
  }

  // What the open dialog offers: the troops that took the country stand in it already and the
  // board shows nothing more moved before the choice; the choice is 3 where the dialog offers it
  // apart from its first count, else one more than that.
  int ChooseOccupyingTroops(int* steps)
  {
    const std::array<int, 2> source = Troops("open", m_source), target = Troops("open", m_target);
    EXPECT_GE(source[0], 2);
    EXPECT_GE(target[0], 1);
    EXPECT_EQ(source[1], source[0]) << "the source shows troops gone before the choice";
    EXPECT_EQ(target[1], target[0]) << "the conquered country shows troops moved in before the choice";
    m_sourceBefore = source[0];
    m_targetBefore = target[0];
    const int chosen = target[0] < 3 && 3 <= target[0] + source[0] - 1 ? 3 : target[0] + 1;
    *steps = chosen - target[0];
    return chosen;
  }

  // The chosen count occupies the conquered country; the rest stays behind.
  void ExpectTheChoiceMoved(int chosen)
  {
    ASSERT_TRUE(WaitFor("after")) << Failure();
    const std::array<int, 2> source = Troops("after", m_source), target = Troops("after", m_target);
    EXPECT_EQ(target[0], chosen) << Failure();
    EXPECT_EQ(source[0], m_sourceBefore - (chosen - m_targetBefore)) << Failure();
    EXPECT_EQ(target[1], target[0]);
    EXPECT_EQ(source[1], source[0]);
    EXPECT_NE(ReadReport("after").turn, 20) << Failure();
  }

  // The script's part of a country chosen on the board and confirmed on the HUD: the country of
  // `role` pointed (to `pointed`) and the HUD's Confirm (row 5); once the test has clicked the
  // country, the report "chosen" and the shot `shot`; once its pointer has gone to Confirm, the
  // report "on_confirm"; then it waits until Confirm is clicked.
  std::string ChoiceScript(const std::string& role, const std::string& pointed, const std::string& shot) const
  {
    return "point_country " + role + " " + File(pointed) + "\npoint_row hud 5 " + File("confirm") + "\nwait_file " + File("clicked") +
           " 600000\nframes 10\nreport " + File("chosen") + "\nshot " + File(shot) + "\nwait_file " + File("travelled") +
           " 600000\nframes 10\nreport " + File("on_confirm") + "\nwait_file " + File("confirmed") + " 600000\n";
  }
  // The test's part: a click on the pointed country marks it as the board's selection in turn
  // state `turn`, the pointer's way to Confirm in steps over the countries between leaves the
  // choice as it is, and Confirm is clicked. `country`: the one clicked.
  void ClickAndConfirm(const std::string& pointed, int turn, Pointed* country)
  {
    ASSERT_TRUE(WaitFor("confirm")) << Failure();
    *country = ReadPointed(pointed);
    const RowReport confirm = ReadRow("confirm");
    ASSERT_GE(country->continent, 0);
    ASSERT_TRUE(ClickAt(*country));
    Touch("clicked");
    ASSERT_TRUE(WaitFor("chosen")) << Failure();
    const std::string selected = "selected " + std::to_string(country->continent) + " " + std::to_string(country->country);
    ASSERT_EQ(ReadReport("chosen").turn, turn) << Failure();
    EXPECT_TRUE(Has("chosen", selected)) << "the clicked country (" << At(*country) << ") is not the board's selection\n"
                                         << Lines("chosen", "selected") << Failure();
    ASSERT_TRUE(Travel({country->x, country->y}, confirm.middle));
    Touch("travelled");
    ASSERT_TRUE(WaitFor("on_confirm")) << Failure();
    EXPECT_TRUE(Has("on_confirm", selected)) << "the way to Confirm moved the choice\n" << Lines("on_confirm", "selected") << Failure();
    ASSERT_TRUE(Send("click 1"));
    Touch("confirmed");
  }

  // A seeded Classic game's reinforcing: once the opening flight has ended, every frame lasts
  // `frameMs` at least (0: as long as it draws) and the country of `role` is pointed and
  // reported ("before"); after the test's `gesture` on it, "after" shows `placed` troops fewer
  // to place.
  void ExpectTroopsPlaced(const std::string& role, int frameMs, const std::function<bool(const Pointed&)>& gesture, int placed)
  {
    Start("seed 6\n" + ClassicGame() + "play_to_turn_state 10 600000\nframes 120\nframe_time " + std::to_string(frameMs) +
          "\npoint_country " + role + " " + File("own") + "\nreport " + File("before") + "\nwait_file " + File("go") +
          " 600000\nframes 4\nreport " + File("after") + "\nframe_time 0\nshot " + File("placed.png") + "\n");
    ASSERT_TRUE(WaitFor("before")) << Failure();
    const Pointed own = ReadPointed("own");
    ASSERT_GE(own.continent, 0);
    ASSERT_TRUE(gesture(own));
    Touch("go");
    ASSERT_TRUE(WaitFor("after")) << Failure();
    const Report before = ReadReport("before"), after = ReadReport("after");
    ASSERT_EQ(before.turn, 10) << Failure();
    ASSERT_GE(before.place, placed);
    EXPECT_EQ(after.place, before.place - placed) << "country " << own.continent << "," << own.country << " at " << At(own)
                                                  << ", camera height " << before.camera << " then " << after.camera << "\n"
                                                  << Failure();
  }

  static std::string At(const Pointed& p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

  std::string Failure() const { return m_result.out + XK::ProgramRun::LogLines(UserDir(), "GAME: player"); }

  XK::Test::VirtualDisplay m_display;
  XK::Test::TempDir m_dir;
  std::future<XK::ProgramRun::RunResult> m_run;
  XK::ProgramRun::RunResult m_result;
  std::string m_window;
  // Files the script waits on that the end of a test writes, so that a test stopped early does
  // not leave its program waiting out their bounds.
  std::vector<std::string> m_released;
  Pointed m_source, m_target;
  int m_sourceBefore = 0, m_targetBefore = 0;
};

// At three frames a second, a click of 50 ms on one of the human's countries while it
// reinforces places one troop: the press and the release fall between two frames and still
// count, one after the other. The country is pointed once the opening flight has ended: a
// camera still climbing to its overview moves the country from under the pointer.
TEST_F(RealInput, AShortClickAtThreeFramesASecondPlacesATroop)
{
  // The pointer rests on the country first (the hover chooses it), then a 50 ms click.
  ExpectTroopsPlaced("own", 333, [this](const Pointed& own) { return PointAt(own) && Send("mousedown 1 sleep 0.05 mouseup 1"); }, 1);
}

// A press on a country of three troops or more and a drag onto an enemy neighbour, released
// there, opens the battle: the human's turn goes from the attack (12) to choosing its
// attackers (21) without another click.
TEST_F(RealInput, ADragOntoAnEnemyNeighbourOpensTheBattle)
{
  Start(ClassicGame() + DragScript(""));
  ExpectTheDragOpensTheBattle();
}

// The claim step of a World Conquest game whose players choose their countries: a click on an empty
// country chooses it and marks it as the board's selection, the pointer's way to the HUD's
// Confirm over other countries leaves the choice as it is, and Confirm claims that country.
TEST_F(RealInput, AClickInTheClaimStepMarksTheCountryThatConfirmClaims)
{
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n"
        "click_row conquest_new 5\nframes 4\npoint_row conquest_new 5 " + File("setup") + "\npacing 0\nclick_row conquest_new 8\n"
        "wait_state 11 180000\nplay_to_turn_state 2 600000\n" + ChoiceScript("empty", "claim", "chosen.png") + "frames 10\nreport " +
        File("claimed") + "\n");
  Pointed claim;
  ASSERT_NO_FATAL_FAILURE(ClickAndConfirm("claim", 2, &claim));
  EXPECT_EQ(ReadRow("setup").value, "Players choose");
  ASSERT_TRUE(WaitFor("claimed")) << Failure();
  EXPECT_EQ(Troops("claimed", claim)[0], 1) << "Confirm did not claim the clicked country\n" << Failure();
}

// The crypts' freeze, played with real input: a World Conquest game on Proving Grounds whose
// players choose their countries, the human claiming the three crypt countries (Gullreach,
// Tombhollow, Gloamridge) and letting the computer play. At its first turn's end the crypts awaken:
// a click on the computer's country marks it as the board's selection, the pointer's way to the
// HUD's Confirm over other countries leaves it so, and Confirm freezes that country, which the
// board then draws frozen. Shots "freeze_chosen.png", "frozen.png".
TEST_F(RealInput, TheCountryClickedToFreezeIsMarkedAndIsTheOneFrozen)
{
  std::string script = "seed 7\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n";
  for (const int row : {3, -1, -1, 1, 5, 7})
    script += row < 0 ? std::string("key left\nframes 4\n") : "click_row conquest_new " + std::to_string(row) + "\nframes 4\n";
  script += "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\nplay_passive on\n";
  for (const char* crypt : {"1 4", "2 4", "3 2"})
    script += "play_to_turn_state 2 600000\nframes 10\nclick_country " + std::string(crypt) + "\nframes 10\nclick_row hud 5\nframes 10\n";
  script += "play_to_turn_state 29 600000\nframes 30\n" + ChoiceScript("target", "freeze", "freeze_chosen.png") +
            "play_turns 1 600000\nframes 5\nreport " + File("frozen") + "\nshot " + File("frozen.png") + "\n";
  Start(script);
  Pointed freeze;
  ASSERT_NO_FATAL_FAILURE(ClickAndConfirm("freeze", 29, &freeze));
  ASSERT_TRUE(WaitFor("frozen")) << Failure();
  // Once the computer's turn has begun, the board's "draw C N R G B MODELS AIRFIELD ICE ..." lines
  // draw the clicked country alone frozen.
  std::string frozen;
  std::istringstream lines(Lines("frozen", "draw"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word;
    int continent = 0, country = 0, red = 0, green = 0, blue = 0, models = 0, airfield = 0, ice = 0;
    if (fields >> word >> continent >> country >> red >> green >> blue >> models >> airfield >> ice && ice)
      frozen += std::to_string(continent) + " " + std::to_string(country) + "\n";
  }
  EXPECT_EQ(frozen, std::to_string(freeze.continent) + " " + std::to_string(freeze.country) + "\n") << Failure();
}

// The tutorial's first attack, made at the World map's west edge with real input. A drag from
// Tulvaska, the human's country at that edge, onto Chukova, the enemy across the sea link, starts
// nothing: the first round takes its first attack by clicks. A click on Tulvaska frames it with
// Chukova drawn as its copy beyond the edge (the country itself lies a map width east, out of the
// view); a click on that copy opens the battle.
TEST_F(RealInput, TheTutorialsFirstAttackIsClickedOntoACountryDrawnAcrossTheMapsEdge)
{
  Start(TutorialGame() + "play_to_turn_state 12 600000\nframes 30\nclick_row tutorial_tip 2\nframes 30\npoint_country 0 0 " + File("source") +
        "\npoint_country 4 3 " + File("target") + "\nshot " + File("attack.png") + "\nreport " + File("before") + "\nwait_file " +
        File("dragged") + " 600000\nframes 10\nreport " + File("after_drag") + "\nwait_file " + File("clicked") +
        " 600000\nframes 90\npoint_country 0 0 " + File("framed_source") + "\npoint_country 4 3 " + File("copy") + "\nshot " +
        File("framed.png") + "\nwait_file " + File("go") + " 600000\nframes 10\nreport " + File("after") + "\nshot " + File("battle.png") + "\n");
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const Pointed source = ReadPointed("source"), target = ReadPointed("target");
  ASSERT_EQ(source.continent, 0);
  ASSERT_EQ(target.continent, 4);
  ASSERT_EQ(ReadReport("before").turn, 12) << Failure();
  ASSERT_TRUE(Drag(source, target));
  Touch("dragged");
  ASSERT_TRUE(WaitFor("after_drag")) << Failure();
  EXPECT_EQ(ReadReport("after_drag").turn, 12) << "a drag started the tutorial's first attack\n" << Failure();
  ASSERT_TRUE(ClickAt(source));
  Touch("clicked");
  ASSERT_TRUE(WaitFor("copy")) << Failure();
  const Pointed framed = ReadPointed("framed_source"), copy = ReadPointed("copy");
  ASSERT_EQ(copy.continent, 4);
  ASSERT_EQ(copy.country, 3);
  // West of Tulvaska, at the west edge: the copy, not the country at the east end.
  ASSERT_LT(copy.x, framed.x) << "Tulvaska at " << At(framed) << ", Chukova at " << At(copy);
  ASSERT_TRUE(ClickAt(copy));
  Touch("go");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  EXPECT_EQ(ReadReport("after").turn, 21) << Failure();
}

// The tutorial's move step with real input, from the learner's 10-troop Ostervale. A click on it
// while the move tip still stands does nothing (it chose the move's source behind the tip,
// unseen, so the learner's next click on Ostervale dropped the move again); once the tip is read,
// a click on Ostervale starts the move from it.
TEST_F(RealInput, TheTutorialsMoveStartsFromTheCountryClickedOnceItsTipIsRead)
{
  Start("seed 1\n" + TutorialGame() + "play_to_turn_state 14 900000\nframes 60\npoint_country 0 7 " + File("behind_tip") +
        "\nwait_file " + File("clicked") + " 600000\nframes 10\nreport " + File("tip") + "\nclick_row tutorial_tip 2\nframes 30\n" +
        "point_country 0 7 " + File("source") + "\nwait_file " + File("go") + " 600000\nframes 10\nreport " + File("after") +
        "\nshot " + File("move.png") + "\n");
  ASSERT_TRUE(WaitFor("behind_tip")) << Failure();
  const Pointed behindTip = ReadPointed("behind_tip");
  ASSERT_EQ(behindTip.continent, 0);
  ASSERT_TRUE(ClickAt(behindTip));
  Touch("clicked");
  ASSERT_TRUE(WaitFor("source")) << Failure();
  EXPECT_EQ(ReadReport("tip").turn, 14) << Failure();
  EXPECT_EQ(MoveLine("tip"), "") << "a click behind the tip chose a move";
  ASSERT_TRUE(ClickAt(ReadPointed("source")));
  Touch("go");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  EXPECT_EQ(MoveLine("after"), "move 0 7 -1 -1") << Failure();
}

// The tutorial's first round after the human's turn: the computers' turns (at a player's pace),
// whose conquests take feature countries (cities grow, barracks are taken), run to their end
// without any input and the human's turn comes back; every country keeps its troop label during
// a computer's turn and right as the human's turn starts (once the tip that opens the second
// round, on objectives, is read: it stands over the west of the map).
TEST_F(RealInput, TheTutorialsComputerTurnsRunWithoutInputAndKeepTheirLabels)
{
  // The labels' sizes and distances are the first start's window's pixels.
  XK::ProgramRun::FirstStartWindow(m_dir);
  Start("wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 1\nframes 10\n"
        "click_row career_new 5\nwait_state 11 180000\nframes 30\nclick_row tutorial_tip 2\nframes 10\npacing 0\n"
        "play_turns 1 900000\npacing 100\nshot " + File("computer.png") + "\nreport " + File("computer") +
        "\nwait_turn 900000\nclick_row tutorial_tip 2\nframes 30\nshot " + File("back.png") + "\nreport " + File("back") + "\n");
  ASSERT_TRUE(WaitFor("back", 1100)) << Failure();
  const Report computer = ReadReport("computer"), back = ReadReport("back");
  EXPECT_EQ(computer.turn, -1) << "a computer plays";
  EXPECT_GE(back.turn, 0) << "the human's turn came back";
  // Every country in view shows its troop label in the shot: the computer's view (the camera
  // follows its play, closer in) and the human's view of the map as its turn starts, which
  // holds most of the tutorial's 48 countries.
  int probed = 0;
  EXPECT_EQ(MissingLabels("computer", "computer.png", &probed, 20), "") << Failure();
  EXPECT_GT(probed, 0);
  EXPECT_EQ(MissingLabels("back", "back.png", &probed), "") << Failure();
  EXPECT_GE(probed, 24);
  // Neighbouring labels are kept apart in the view the human's turn starts with (the map at its
  // default camera): badges shrink where countries crowd, to no less than about 27 pixels across
  // in this window, and their middles lie at least that far apart, so none lies over another's digits. (The computer's view may be caught in a flight whose far, slanted camera crowds the
  // labels past what they may move.)
  EXPECT_GE(ClosestLabels("back"), 27);
}

// A battle opened by a drag with real input and won (the script rolls until it is decided and
// moves the troops in): back in the attack, the wheel turned away from the player draws the
// camera in and turned towards the player takes it out again.
TEST_F(RealInput, AfterAConquestTheWheelZoomsInAndOut)
{
  Start("seed 4\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country attacker " + File("source") +
        "\npoint_country target " + File("target") + "\nwait_file " + File("dragged") + " 600000\nframes 10\nclick_row attack_dialog 7\n"
        "play_to_turn_state 12 600000\nframes 40\nreport " + File("conquered") + "\nshot " + File("conquest.png") + "\nwait_file " +
        File("in") + " 600000\nframes 30\nreport " + File("zoomed_in") + "\nshot " + File("zoomed_in.png") + "\nwait_file " +
        File("out") + " 600000\nframes 30\nreport " + File("zoomed_out") + "\n");
  ASSERT_TRUE(WaitFor("target")) << Failure();
  ASSERT_TRUE(Drag(ReadPointed("source"), ReadPointed("target")));
  Touch("dragged");
  ASSERT_TRUE(WaitFor("conquered")) << Failure();
  const Report conquered = ReadReport("conquered");
  ASSERT_EQ(conquered.turn, 12) << Failure();
  ASSERT_TRUE(Wheel(4, 3));
  Touch("in");
  ASSERT_TRUE(WaitFor("zoomed_in")) << Failure();
  const Report in = ReadReport("zoomed_in");
  EXPECT_LT(in.camera, conquered.camera - 1.0f) << "camera height " << conquered.camera << " (state " << conquered.view << ") then "
                                                << in.camera << " (state " << in.view << ")\n" << Failure();
  ASSERT_TRUE(Wheel(5, 3));
  Touch("out");
  ASSERT_TRUE(WaitFor("zoomed_out")) << Failure();
  const Report out = ReadReport("zoomed_out");
  EXPECT_GT(out.camera, in.camera + 1.0f) << "camera height " << in.camera << " then " << out.camera << " (state " << out.view << ")";
}

// The source of an attack chosen with a click, the target clicked a moment later where it was
// drawn before that click: the battle opens (21), so the view framing the attack moved nothing
// out from under the pointer.
TEST_F(RealInput, AQuickClickOnTheTargetAfterTheSourceOpensTheBattle)
{
  Start("seed 6\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country attacker " + File("source") + "\npoint_country target " +
        File("target") + "\nreport " + File("before") + "\nwait_file " + File("go") + " 600000\nframes 10\nreport " + File("after") +
        "\nshot " + File("battle.png") + "\nclick_row attack_dialog 6\nwait_dice rolling 60000\nframes 10\nshot " + File("dice.png") +
        "\nwait_dice still 120000\nframes 10\nshot " + File("rolled.png") + "\nreport " + File("rolled") + "\n");
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const Pointed source = ReadPointed("source"), target = ReadPointed("target");
  ASSERT_GE(target.continent, 0);
  ASSERT_TRUE(PointAt(source));
  ASSERT_TRUE(Send("click 1 sleep 0.3 mousemove --window %W " + At(target) + " sleep 0.1 click 1"));
  Touch("go");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  EXPECT_EQ(ReadReport("before").turn, 12) << Failure();
  EXPECT_EQ(ReadReport("after").turn, 21) << Failure();
  // After the roll the dialog writes each side's troops and what the round cost (rolled.png):
  // a script error there left its rows as they were before the roll.
  ASSERT_TRUE(WaitFor("rolled")) << Failure();
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
}

// Reinforcing with the pointer resting on the player's westmost country: a click places a troop,
// and a second click at the same pixel a second later places another. The board stays still
// under the resting pointer, so the second click lands where the first did.
TEST_F(RealInput, ASecondClickAtTheSamePixelASecondLaterPlacesASecondTroop)
{
  ExpectTroopsPlaced("own_west", 0, [this](const Pointed& own) { return ClickAt(own) && Send("sleep 1 click 1"); }, 2);
}

// On one processor with every frame held to 83 ms (12 frames a second), a drag of 100 ms from the
// source onto an enemy neighbour opens the battle: the press and the release may fall in two
// consecutive frames, and the drag is judged by where each happened.
TEST_F(RealInput, AQuickDragAtTwelveFramesASecondOpensTheBattle)
{
  Start("seed 6\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country attacker " + File("source") +
            "\npoint_country target " + File("target") + "\nframe_time 83\nreport " + File("before") + "\nwait_file " + File("go") +
            " 600000\nframes 10\nframe_time 0\nreport " + File("after") + "\nshot " + File("battle.png") + "\n",
        true);
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const Pointed source = ReadPointed("source"), target = ReadPointed("target");
  ASSERT_GE(target.continent, 0);
  const std::string middle = std::to_string((source.x + target.x) / 2) + " " + std::to_string((source.y + target.y) / 2);
  ASSERT_TRUE(PointAt(source));
  ASSERT_TRUE(Send("mousedown 1 sleep 0.03 mousemove --window %W " + middle + " sleep 0.03 mousemove --window %W " + At(target) +
                   " sleep 0.04 mouseup 1"));
  Touch("go");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  EXPECT_EQ(ReadReport("before").turn, 12) << Failure();
  EXPECT_EQ(ReadReport("after").turn, 21) << Failure();
}

// An attack's source chosen with a click frames it closer; Escape drops the choice (the view
// goes back, the game is not paused), and then the wheel draws the camera in and out again.
TEST_F(RealInput, EscapeDropsAChosenSourceAndTheWheelThenZooms)
{
  Start("seed 6\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country attacker " + File("source") + "\nreport " +
        File("before") + "\nwait_file " + File("chosen_go") + " 600000\nframes 5\nreport " + File("chosen") + "\nshot " + File("chosen.png") +
        "\nwait_file " + File("dropped_go") + " 600000\nframes 5\nreport " + File("dropped") + "\nshot " + File("dropped.png") +
        "\nwait_file " + File("in_go") + " 600000\nframes 5\nreport " + File("in") + "\nwait_file " + File("out_go") +
        " 600000\nframes 5\nreport " + File("out") + "\n");
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const Pointed source = ReadPointed("source");
  ASSERT_GE(source.continent, 0);
  ASSERT_TRUE(ClickAt(source));
  ASSERT_TRUE(WaitCameraStill());
  Touch("chosen_go");
  ASSERT_TRUE(WaitFor("chosen")) << Failure();
  const Report before = ReadReport("before"), chosen = ReadReport("chosen");
  ASSERT_EQ(chosen.view, 2) << "the source and its targets are framed\n" << Failure();
  ASSERT_TRUE(Send("key --window %W Escape"));
  ASSERT_TRUE(WaitCameraStill());
  Touch("dropped_go");
  ASSERT_TRUE(WaitFor("dropped")) << Failure();
  const Report dropped = ReadReport("dropped");
  EXPECT_EQ(dropped.state, 11) << "Escape paused the game instead of dropping the source";
  EXPECT_EQ(dropped.turn, 12);
  EXPECT_EQ(dropped.view, 1);
  EXPECT_NEAR(dropped.camera, before.camera, 0.05f) << "the view went back";
  ASSERT_TRUE(Wheel(4, 2));
  Touch("in_go");
  ASSERT_TRUE(WaitFor("in")) << Failure();
  const Report in = ReadReport("in");
  EXPECT_LT(in.camera, dropped.camera - 0.5f) << Failure();
  ASSERT_TRUE(Wheel(5, 2));
  Touch("out_go");
  ASSERT_TRUE(WaitFor("out")) << Failure();
  EXPECT_GT(ReadReport("out").camera, in.camera + 0.5f) << Failure();
}

// With the battle dialog open, the keyboard's P opens the pause menu over it (and so does a
// controller's Start); Resume brings the dialog back as it was, and Escape keeps its meaning in
// the dialog: the attack is called off. Shot "paused_battle.png".
TEST_F(RealInput, POrStartPausesOverTheBattleDialogAndEscapeStillRetreats)
{
  Start("pad 9 up\nseed 20261215\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 20\nclick_country front\nframes 10\n"
        "click_country target\nframes 20\nreport " + File("open") + "\nwait_file " + File("p_go") + " 600000\nframes 5\nreport " +
        File("paused") + "\nshot " + File("paused_battle.png") + "\nclick_row pause_menu 1\nframes 10\nreport " + File("resumed") +
        "\npad 9 down\nframes 3\npad 9 up\nframes 10\nreport " + File("started") + "\nclick_row pause_menu 1\nframes 10\nreport " +
        File("ready") + "\nwait_file " + File("escape_go") + " 600000\nframes 10\nreport " + File("escaped") + "\n");
  ASSERT_TRUE(WaitFor("open")) << Failure();
  ASSERT_EQ(ReadReport("open").turn, 21) << "the battle dialog is not open\n" << Failure();
  ASSERT_TRUE(Send("key --window %W p"));
  Touch("p_go");
  ASSERT_TRUE(WaitFor("paused")) << Failure();
  EXPECT_EQ(ReadReport("paused").state, 12) << "P did not pause over the battle dialog";
  ASSERT_TRUE(WaitFor("resumed")) << Failure();
  EXPECT_EQ(ReadReport("resumed").state, 11);
  EXPECT_EQ(ReadReport("resumed").turn, 21) << "the battle dialog went with the pause";
  ASSERT_TRUE(WaitFor("started")) << Failure();
  EXPECT_EQ(ReadReport("started").state, 12) << "the controller's Start did not pause over the battle dialog";
  ASSERT_TRUE(WaitFor("ready")) << Failure();
  ASSERT_EQ(ReadReport("ready").turn, 21) << Failure();
  ASSERT_TRUE(Send("key --window %W Escape"));
  Touch("escape_go");
  ASSERT_TRUE(WaitFor("escaped")) << Failure();
  EXPECT_EQ(ReadReport("escaped").state, 11) << "Escape paused instead of retreating";
  EXPECT_EQ(ReadReport("escaped").turn, 12) << "Escape did not call the attack off";
}

// The Known World at its default view, the human reinforcing: the pointer rests on the troop
// badges that stand closest to another (where a badge may reach over a border or a neighbour),
// each in turn, and each rest selects the badge's own country.
TEST_F(RealInput, ThePointerOnABadgeOfTheKnownWorldSelectsItsOwnCountry)
{
  // The part the HUD leaves free is given in the first start's window's pixels.
  XK::ProgramRun::FirstStartWindow(m_dir);
  constexpr int kBadges = 6;
  // Pointing a country hands the pointer to the real one.
  std::string script = "seed 6\n" + ClassicGame() + "play_to_turn_state 10 600000\nframes 120\npoint_country own " + File("own") +
                       "\nreport " + File("labels") + "\n";
  for (int i = 0; i < kBadges; ++i)
    script += "wait_file " + File("go" + std::to_string(i)) + " 600000\nframes 5\nreport " + File("at" + std::to_string(i)) + "\n";
  Start(script);
  ASSERT_TRUE(WaitFor("labels")) << Failure();
  ASSERT_EQ(ReadReport("labels").turn, 10) << Failure();
  // The labels in the part the HUD leaves free, the most crowded first.
  struct Label {
    int continent, country, x, y, nearest;
  };
  std::vector<Label> labels;
  std::ifstream in(File("labels"));
  std::string word;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Label l{};
    if (fields >> word >> l.continent >> l.country >> l.x >> l.y && word == "label" && l.x < 900 && l.y > 40 && l.y < 620)
      labels.push_back(l);
  }
  ASSERT_GE(int(labels.size()), kBadges);
  for (Label& l : labels) {
    l.nearest = 1 << 20;
    for (const Label& other : labels)
      if (&other != &l)
        l.nearest = std::min(l.nearest, std::abs(other.x - l.x) + std::abs(other.y - l.y));
  }
  std::sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.nearest < b.nearest; });
  for (int i = 0; i < kBadges; ++i) {
    const Label& l = labels[size_t(i)];
    ASSERT_TRUE(PointAt(l.x, l.y));
    Touch("go" + std::to_string(i));
    ASSERT_TRUE(WaitFor("at" + std::to_string(i))) << Failure();
    int continent = -1, country = -1;
    std::ifstream report(File("at" + std::to_string(i)));
    for (std::string line; std::getline(report, line);) {
      std::istringstream fields(line);
      if (fields >> word && word == "selected")
        fields >> continent >> country;
    }
    EXPECT_EQ(continent, l.continent) << "badge of " << l.continent << "," << l.country << " at " << l.x << "," << l.y;
    EXPECT_EQ(country, l.country) << "badge of " << l.continent << "," << l.country << " at " << l.x << "," << l.y;
  }
}

// In the attack step, with real input: a click on one of the player's countries that cannot
// attack says why on the hint line ("idle.png"), and so does an attack dragged from a source onto
// an enemy country that is not its neighbour ("far.png"); neither opens a battle. The hint line,
// which holds an answer for a few seconds only, is read once it shows one (either answer for an
// idle country speaks of "that country").
TEST_F(RealInput, AClickOrADragThatCannotAttackSaysWhy)
{
  Start("seed 6\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country idle " + File("idle") + "\nwait_file " +
        File("clicked") + " 600000\nwait_row_text hud 9 300000 hat country\npoint_row hud 9 " + File("idle_hint") + "\nshot " +
        File("idle.png") + "\npoint_country attacker " + File("source") + "\npoint_country far " + File("far") + "\nwait_file " +
        File("dragged") + " 600000\nwait_row_text hud 9 300000 " + kNotANeighbour + "\npoint_row hud 9 " + File("far_hint") +
        "\nreport " + File("after") + "\nshot " + File("far.png") + "\n");
  ASSERT_TRUE(WaitFor("idle")) << Failure();
  const Pointed idle = ReadPointed("idle");
  ASSERT_GE(idle.continent, 0);
  ASSERT_TRUE(ClickAt(idle));
  Touch("clicked");
  DragPointed("far", "source", "far", "dragged", "after");
  const std::string idleLine = ReadRow("idle_hint").value;
  EXPECT_TRUE(idleLine == "That country has a single troop: an attack needs two, as one stays behind." ||
              idleLine == "No enemy borders that country: attack from one with an enemy neighbour.")
      << idleLine;
  EXPECT_EQ(ReadRow("far_hint").value, kNotANeighbour);
  EXPECT_EQ(ReadReport("after").turn, 12) << Failure();
}

// A map feature's news at the start of the human's turn, with real clicks: World Conquest on The
// Cinder Isles (the map row stepped twice), seeded so that the human moves first (the first
// player rolls the volcano as each of its turns begins) and the volcano erupts as its third turn
// begins; the human lets the computers play. Continue at that turn's start takes it into the
// eruption's zoom, where the hint line says the map is showing its news; Continue clicked there
// is answered on that line instead of vanishing ("news.png"). Once the news has been read the
// turn comes to its reinforcement; with every troop placed, Continue (now "End reinforcing")
// clicked again moves the turn on to its attacks.
TEST_F(RealInput, ContinueClickedDuringAMapFeaturesNewsIsAnsweredAndTakesTheStepAfterIt)
{
  std::string script = "seed 1\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n"
                       "click_row conquest_new 1\nframes 4\nclick_row conquest_new 1\nframes 4\npacing 0\nclick_row conquest_new 8\n"
                       "wait_state 11 180000\nplay_passive on\n";
  // The set-up's turn start and its capital, the first turn's start, two whole turns, the third's start.
  script += "play_to_turn_state 1 600000\nplay_to_turn_state 5 600000\nplay_turns 2 1200000\nplay_to_turn_state 5 600000\nframes 10\n";
  script += "point_row hud 5 " + File("continue") + "\nreport " + File("start") + "\nwait_turn_state 23 120000\nframes 2\npoint_row hud 9 " +
            File("news") + "\nreport " + File("zoom") + "\nwait_file " + File("clicked") + " 600000\nframes 3\nreport " + File("during") +
            "\npoint_row hud 9 " + File("answer") + "\nshot " + File("news.png") + "\nwait_row feature_dialog 2 120000\n"
            "click_row feature_dialog 2\nwait_turn_state 10 120000\nframes 10\n";
  // More clicks than the troops to place: the spare ones place nothing.
  for (int click = 0; click < 20; ++click)
    script += "click_country own\nframes 6\n";
  script += "point_row hud 5 " + File("end_reinforcing") + "\nreport " + File("placed") + "\nwait_file " + File("again") +
            " 600000\nframes 10\nreport " + File("after") + "\n";
  Start(script);
  ASSERT_TRUE(WaitFor("start")) << Failure();
  ASSERT_EQ(ReadReport("start").turn, 5) << Failure();
  ASSERT_TRUE(ClickAt(ReadRow("continue").middle));
  ASSERT_TRUE(WaitFor("zoom")) << Failure();
  // The pointer rests on Continue still.
  ASSERT_TRUE(Send("click 1"));
  Touch("clicked");
  ASSERT_TRUE(WaitFor("answer")) << Failure();
  EXPECT_EQ(ReadRow("news").value, "The map is showing its news: your turn goes on once it has.");
  ASSERT_EQ(ReadReport("during").turn, 23) << "the news was over before the click\n" << Failure();
  EXPECT_EQ(ReadRow("answer").value, "Not yet: the step moves on once the map has shown its news. Press again then.");
  ASSERT_TRUE(WaitFor("placed")) << Failure();
  const Report placed = ReadReport("placed");
  ASSERT_EQ(placed.turn, 10) << Failure();
  ASSERT_EQ(placed.place, 0) << Failure();
  ASSERT_TRUE(ClickAt(ReadRow("end_reinforcing").middle));
  Touch("again");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  EXPECT_EQ(ReadReport("after").turn, 12) << Failure();
}

// While reinforcing, the pointer resting on one of the player's countries draws its badge
// larger ("grown" in the report); once the pointer leaves it for the turn panel, or for the
// outside of the window, the badge is back to the ordinary size.
TEST_F(RealInput, AnEnlargedBadgeShrinksOnceThePointerLeavesItsCountry)
{
  // Each stop shoots, then reports, the board once the test has moved the pointer (the report
  // written, the shot is whole).
  std::string script = "seed 6\n" + ClassicGame() + "play_to_turn_state 10 600000\nframes 120\npoint_country own_west " + File("own") + "\n";
  for (const char* stop : {"on", "hud", "back", "out"})
    script += "wait_file " + File(std::string(stop) + "_go") + " 600000\nframes 5\nshot " + File(std::string(stop) + ".png") + "\nreport " + File(stop) + "\n";
  Start(script);
  ASSERT_TRUE(WaitFor("own")) << Failure();
  const Pointed own = ReadPointed("own");
  ASSERT_GE(own.continent, 0);
  const std::string grown = "grown " + std::to_string(own.continent) + " " + std::to_string(own.country);
  // Over the board the program reads the pointer where it rests; over the panel the menus take it,
  // and outside the window it reaches the program as the window's leaving: there a few frames
  // after the move do.
  const auto step = [this](int x, int y, const std::string& name, bool overBoard = true) {
    ASSERT_TRUE(overBoard ? PointAt(x, y) : Send("mousemove --window %W " + std::to_string(x) + " " + std::to_string(y)));
    Touch(name + "_go");
    ASSERT_TRUE(WaitFor(name)) << Failure();
  };
  step(own.x, own.y, "on");
  ASSERT_TRUE(Has("on", grown)) << "the badge under the pointer is not enlarged\n" << Lines("on", "grown");
  // The turn panel stands at the window's top right corner, whatever the window's size.
  XK::ProgramRun::Picture window;
  ASSERT_TRUE(XK::ProgramRun::ReadPicture(File("on.png"), &window));
  step(window.width - 100, 120, "hud", false);
  EXPECT_FALSE(Has("hud", grown)) << "the badge stayed enlarged under the turn panel's pointer";
  step(own.x, own.y, "back");
  EXPECT_TRUE(Has("back", grown));
  // Below the window, on the 1024-line screen.
  ASSERT_LT(window.height, 1000);
  step(own.x, 1000, "out", false);
  EXPECT_FALSE(Has("out", grown)) << "the badge stayed enlarged with the pointer outside the window";
}

// After a conquest the occupy dialog's count, chosen with the mouse (each click on the Troops row
// steps it up, then a click on Move), is the conquered country's garrison: the troops that took it
// and as many more as make the count; the rest stay in the attacking country.
TEST_F(RealInput, TheTroopsChosenWithTheMouseToOccupyAConqueredCountryAreWhatMoves)
{
  OpenTheOccupyDialog();
  int steps = 0;
  const int chosen = ChooseOccupyingTroops(&steps);
  // Each click on the Troops row's ">" steps the count up.
  const XK::ProgramRun::RowReport troopsRow = XK::ProgramRun::ReadRowReport(File("troops_row")), moveRow = XK::ProgramRun::ReadRowReport(File("move_row"));
  Pointed troops, move;
  troops.x = troopsRow.on[0];
  troops.y = troopsRow.on[1];
  move.x = moveRow.middle[0];
  move.y = moveRow.middle[1];
  ASSERT_GT(troops.x, 0) << "the Troops row shows no arrows";
  ASSERT_TRUE(PointAt(troops));
  for (int i = 0; i < steps; ++i)
    ASSERT_TRUE(Send("click 1"));
  ASSERT_TRUE(ClickAt(move));
  Touch("chosen");
  ExpectTheChoiceMoved(chosen);
}

// The same choice with the keys: Right steps the Troops row up, Down twice reaches Move, Return.
TEST_F(RealInput, TheTroopsChosenWithTheKeysToOccupyAConqueredCountryAreWhatMoves)
{
  OpenTheOccupyDialog();
  int steps = 0;
  const int chosen = ChooseOccupyingTroops(&steps);
  // The keys go to the window under the pointer (a display without a window manager).
  const XK::ProgramRun::RowReport troopsRow = XK::ProgramRun::ReadRowReport(File("troops_row"));
  Pointed troops;
  troops.x = troopsRow.middle[0];
  troops.y = troopsRow.middle[1];
  ASSERT_TRUE(PointAt(troops));
  for (int i = 0; i < steps; ++i)
    ASSERT_TRUE(Send("key Right"));
  for (const char* key : {"Down", "Down", "Return"})
    ASSERT_TRUE(Send(std::string("key ") + key));
  Touch("chosen");
  ExpectTheChoiceMoved(chosen);
}

// A choice's arrows with the mouse, on the quick game's Classic set-up: a click on the Computer
// players row's "<" steps it back and one on its ">" steps it on (2, 1, 2, 3, 2).
TEST_F(RealInput, AChoicesLeftArrowStepsItBackAndItsRightArrowOn)
{
  const std::vector<std::pair<std::string, std::string>> steps = {{"back", "1"}, {"on", "2"}, {"on", "3"}, {"back", "2"}};
  std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 3\nframes 10\n"
                       "point_row classic_new 3 " + File("row0") + "\n";
  for (size_t n = 1; n <= steps.size(); ++n)
    script += "wait_file " + File("go" + std::to_string(n)) + " 600000\nframes 10\npoint_row classic_new 3 " + File("row" + std::to_string(n)) + "\n";
  Start(script + "shot " + File("stepped.png") + "\n");
  ASSERT_TRUE(WaitFor("row0")) << Failure();
  const RowReport start = ReadRow("row0");
  ASSERT_EQ(start.value, "2") << Failure();
  ASSERT_GT(start.back[0], 0);
  ASSERT_GT(start.on[0], start.back[0]);
  for (size_t n = 1; n <= steps.size(); ++n) {
    const auto& [arrow, expected] = steps[n - 1];
    SCOPED_TRACE("click " + std::to_string(n) + " on " + arrow);
    ASSERT_TRUE(ClickAt(arrow == "back" ? start.back : start.on));
    Touch("go" + std::to_string(n));
    ASSERT_TRUE(WaitFor("row" + std::to_string(n))) << Failure();
    EXPECT_EQ(ReadRow("row" + std::to_string(n)).value, expected) << Failure();
  }
}

// A choice's "<" stands where it stood whatever its value's width, and a row of numbers stops at
// its ends. The sound volume is stepped from its default 5 by a click and six Right keys, and stops
// at 10. Clicked at the place the "<" had before the first click: the volume goes from 10 down to 0
// and stays there (twelve clicks), and the Classic map row steps back from the world to the
// last of its maps and on back to The Dominions of Qarveth, names of other widths.
TEST_F(RealInput, AChoicesLeftArrowStaysPutAndAVolumeStopsAtNothing)
{
  struct Case {
    const char* name;
    int clicks;
    const char* before;
    const char* after;
  };
  std::string rightSixTimes;
  for (int i = 0; i < 6; ++i)
    rightSixTimes += "key right\nframes 4\n";
  const std::vector<Case> cases = {{"volume", 12, "10", "0"}, {"map", 2, "The Known World", "The Dominions of Qarveth"}};
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 5\nframes 10\nclick_row options 3\nframes 4\n" + rightSixTimes +
        "point_row options 3 " + File("volume_before") +
        "\nwait_file " + File("volume_clicked") + " 600000\nframes 10\npoint_row options 3 " + File("volume_after") +
        "\nshot " + File("volume.png") + "\nkey escape\nframes 10\nclick_row main 2\nframes 6\nclick_row quick_game 3\nframes 10\n"
        "point_row classic_new 1 " + File("map_before") + "\nwait_file " + File("map_clicked") + " 600000\nframes 10\n"
        "point_row classic_new 1 " + File("map_after") + "\nshot " + File("map.png") + "\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    ASSERT_TRUE(WaitFor(name + "_before")) << Failure();
    const RowReport before = ReadRow(name + "_before");
    ASSERT_EQ(before.value, c.before) << Failure();
    ASSERT_TRUE(PointAt(before.back[0], before.back[1]));
    for (int i = 0; i < c.clicks; ++i)
      ASSERT_TRUE(Send("click 1"));
    Touch(name + "_clicked");
    ASSERT_TRUE(WaitFor(name + "_after")) << Failure();
    const RowReport after = ReadRow(name + "_after");
    EXPECT_EQ(after.value, c.after) << Failure();
    EXPECT_EQ(after.back, before.back) << "the \"<\" moved with the value";
    EXPECT_EQ(after.on, before.on) << "the \">\" moved with the value";
  }
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
}

// A map a Classic game may take stays locked elsewhere: The Dunewild Expanse chosen with the mouse
// on the Classic set-up and played, then on the Command Room's set-up after that game, reads as
// locked with the mission that opens it, and its Start game starts nothing.
TEST_F(RealInput, AClassicMapChosenBeforeCannotStartALockedCommandRoomGame)
{
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 3\nframes 10\n"
        "point_row classic_new 1 " + File("classic") + "\nwait_file " + File("chosen") + " 600000\nframes 10\npoint_row classic_new 1 " +
        File("chosen_map") + "\npacing 0\nclick_row classic_new 8\nwait_state 11 180000\nframes 30\nclick_row hud 8\nwait_state 12 60000\n"
        "frames 6\nclick_row pause_menu 6\nframes 6\nclick_row fe_question 2\nwait_state 6 300000\nframes 10\nclick_row main 2\nframes 6\n"
        "click_row quick_game 2\nframes 10\npoint_row command_new 1 " + File("command") + "\nclick_row command_new 8\nframes 30\n"
        "shot " + File("refused.png") + "\nreport " + File("after_start") + "\n");
  ASSERT_TRUE(WaitFor("classic")) << Failure();
  const RowReport map = ReadRow("classic");
  // Three seats in Classic: the world, Frostmere Reach, then The Dunewild Expanse.
  ASSERT_TRUE(ClickAt(map.on));
  ASSERT_TRUE(ClickAt(map.on));
  Touch("chosen");
  ASSERT_TRUE(WaitFor("chosen_map")) << Failure();
  ASSERT_EQ(ReadRow("chosen_map").value, "The Dunewild Expanse") << Failure();
  ASSERT_TRUE(WaitFor("after_start")) << Failure();
  const std::string command = ReadRow("command").value;
  EXPECT_EQ(command, "The Dunewild Expanse (locked: mission 3)");
  EXPECT_EQ(ReadReport("after_start").state, 6) << "a locked map started a game\n" << Failure();
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
}

// The name a profile file holds (its first 33 bytes) and the controller bound to it (offset 40).
static std::pair<std::string, int> StoredProfile(const fs::path& file)
{
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44)
    return {"(no file)", -2};
  int32_t controller = 0;
  std::memcpy(&controller, bytes.data() + 40, 4);
  return {std::string(bytes.data(), strnlen(bytes.data(), 33)), controller};
}

// The Profiles screen with the mouse: the empty second slot is chosen and used, then renamed with
// the rename screen's ">"; the start screen and the game then name the player so, and the files
// keep the second profile as the one the keyboard and mouse play with.
TEST_F(RealInput, AProfileChosenOnTheProfilesScreenIsTheOneThatPlays)
{
  Start("wait_state 5 300000\nframes 10\npoint_row press_start 2 " + File("first") + "\nkey return\nframes 6\nclick_row main 6\nframes 10\n"
        "point_row profiles 2 " + File("slot") + "\nwait_file " + File("clicked_slot") + " 600000\nframes 10\npoint_row profiles 2 " +
        File("chosen") + "\npoint_row profiles 6 " + File("use") + "\nwait_file " + File("clicked_use") + " 600000\n"
        "wait_row fe_dialog 2 60000\nframes 6\npoint_row fe_dialog 1 " + File("message") + "\nshot " + File("used.png") +
        "\nclick_row fe_dialog 2\nframes 10\npoint_row profiles 1 " + File("first_after") + "\npoint_row profiles 2 " +
        File("second_after") + "\npoint_row profiles 7 " + File("rename") + "\nwait_file " + File("clicked_rename") +
        " 600000\nframes 10\npoint_row profile_name 1 " + File("name") + "\npoint_row profile_name 2 " + File("ok") + "\nwait_file " +
        File("renamed") + " 600000\nframes 10\nshot " + File("renamed.png") + "\nclick_row profiles 9\nframes 10\nkey escape\n"
        "frames 10\npoint_row press_start 2 " + File("start") + "\nkey return\nframes 6\nclick_row main 2\nframes 6\n"
        "click_row quick_game 3\nframes 6\npacing 0\nclick_row classic_new 8\nwait_state 11 180000\nwait_turn 600000\nframes 10\n"
        "point_row hud 1 " + File("in_game") + "\nshot " + File("in_game.png") + "\n");
  ASSERT_TRUE(WaitFor("slot")) << Failure();
  const std::string persona = ReadRow("first").value;
  EXPECT_NE(persona, "New player");
  EXPECT_EQ(ReadRow("slot").value, "");
  ASSERT_TRUE(ClickAt(ReadRow("slot").middle));
  Touch("clicked_slot");
  ASSERT_TRUE(WaitFor("use")) << Failure();
  EXPECT_EQ(ReadRow("chosen").value, "Chosen");
  ASSERT_TRUE(ClickAt(ReadRow("use").middle));
  Touch("clicked_use");
  ASSERT_TRUE(WaitFor("rename")) << Failure();
  EXPECT_EQ(ReadRow("message").value, "You now play as Aldric.");
  EXPECT_EQ(ReadRow("first_after").value, "");
  EXPECT_EQ(ReadRow("second_after").value, "In use");
  ASSERT_TRUE(ClickAt(ReadRow("rename").middle));
  Touch("clicked_rename");
  ASSERT_TRUE(WaitFor("ok")) << Failure();
  const RowReport name = ReadRow("name");
  EXPECT_EQ(name.value, "Aldric");
  ASSERT_TRUE(ClickAt(name.on));
  ASSERT_TRUE(ClickAt(ReadRow("ok").middle));
  Touch("renamed");
  ASSERT_TRUE(WaitFor("start")) << Failure();
  EXPECT_EQ(ReadRow("start").value, "Brenna");
  EXPECT_EQ(StoredProfile(UserDir() / "online" / "cloud" / "game_prof_2.sav"), std::make_pair(std::string("Brenna"), 0));
  EXPECT_EQ(StoredProfile(UserDir() / "online" / "cloud" / "game_prof.sav"), std::make_pair(persona, -1));
  ASSERT_TRUE(WaitFor("in_game")) << Failure();
  EXPECT_EQ(ReadRow("in_game").value, "Brenna") << Failure();
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
}

// A profile that cannot be written says so and why, in the system's words: here its file's name
// is taken by a folder. The slot and Use are clicked while every frame lasts three seconds, as a
// sanitizer build on busy cores may draw them: the clicks wait on what the program has seen, so
// the second does not land before the first has chosen the slot.
TEST_F(RealInput, AProfileThatCannotBeSavedSaysWhy)
{
  fs::create_directories(UserDir() / "online" / "cloud" / "game_prof_2.sav");
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 6\nframes 10\npoint_row profiles 2 " + File("slot") +
        "\npoint_row profiles 6 " + File("use") + "\nframe_time 3000\nwait_file " + File("clicked") +
        " 600000\nframe_time 0\nwait_row fe_dialog 2 60000\nframes 6\npoint_row fe_dialog 1 " + File("message") + "\nshot " +
        File("refused.png") + "\n");
  ASSERT_TRUE(WaitFor("use")) << Failure();
  ASSERT_TRUE(ClickAt(ReadRow("slot").middle));
  ASSERT_TRUE(ClickAt(ReadRow("use").middle));
  Touch("clicked");
  ASSERT_TRUE(WaitFor("message")) << Failure();
  const std::string message = ReadRow("message").value;
  EXPECT_EQ(message.rfind("The profile could not be saved. ", 0), 0u) << message;
  EXPECT_GT(message.size(), std::string("The profile could not be saved. ").size() + 1) << "no reason given: " << message;
}

// An attack dragged from a source the player has clicked, while the camera frames it and its
// targets (no drag starts then), onto an enemy country that is not its neighbour says why on the
// hint line and opens no battle ("framed_far.png"). The countries are pointed once the framing
// flight, which waits a moment after the click, has ended; the hint line is read once it shows the
// answer, which it holds for a few seconds only.
TEST_F(RealInput, ADragFromAClickedSourceOntoACountryNotItsNeighbourSaysWhy)
{
  Start("seed 6\n" + ClassicGame() + "play_to_turn_state 12 600000\nframes 30\npoint_country attacker " + File("source") +
        "\nwait_file " + File("clicked") + " 600000\nframes 10\npoint_country attacker " + File("framed") + "\npoint_country far " +
        File("far") + "\nreport " + File("before") + "\nwait_file " + File("dragged") + " 600000\nwait_row_text hud 9 300000 " +
        kNotANeighbour + "\npoint_row hud 9 " + File("hint") + "\nreport " + File("after") + "\nshot " + File("framed_far.png") + "\n");
  ASSERT_TRUE(WaitFor("source")) << Failure();
  const Pointed source = ReadPointed("source");
  ASSERT_GE(source.continent, 0);
  ASSERT_TRUE(ClickAt(source));
  Touch("clicked");
  DragPointed("before", "framed", "far", "dragged", "after");
  if (HasFatalFailure())
    return;
  EXPECT_EQ(ReadReport("before").view, 2) << "the camera does not frame the clicked source\n" << Failure();
  EXPECT_EQ(ReadRow("hint").value, kNotANeighbour) << Failure();
  EXPECT_EQ(ReadReport("after").turn, 12) << Failure();
}

// While the "Troops left" question stands over the board, the board takes no order: clicks on one
// of the player's countries left of the question, a drag from it and the arrow keys place
// nothing and leave the question open ("asked.png"); Keep placing closes it, and a click on the
// country then places a troop.
TEST_F(RealInput, TheBoardBehindTheTroopsLeftQuestionTakesNoOrder)
{
  Start("seed 6\n" + ClassicGame() + "play_to_turn_state 10 600000\nframes 120\npoint_country own_west " + File("own") +
        "\npoint_row hud 5 " + File("end") + "\nreport " + File("before") + "\nwait_file " + File("asked_go") +
        " 600000\nwait_row reinforcement_confirmation_dialog 3 60000\nframes 6\npoint_row reinforcement_confirmation_dialog 3 " +
        File("keep") + "\nreport " + File("asked") + "\nwait_file " + File("behind_go") + " 600000\nframes 10\nreport " +
        File("behind") + "\nshot " + File("asked.png") + "\nwait_file " + File("kept_go") + " 600000\nframes 10\nreport " +
        File("after") + "\n");
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const Pointed own = ReadPointed("own");
  ASSERT_GE(own.continent, 0);
  const Report before = ReadReport("before");
  ASSERT_EQ(before.turn, 10) << Failure();
  ASSERT_GE(before.place, 2);
  ASSERT_TRUE(ClickAt(ReadRow("end").middle));
  Touch("asked_go");
  ASSERT_TRUE(WaitFor("asked")) << Failure();
  ASSERT_EQ(Focus("asked"), "reinforcement_confirmation_dialog") << Failure();
  const RowReport keep = ReadRow("keep");
  // The question stands in the middle of the window: the country lies left of it.
  ASSERT_LT(own.x, keep.middle[0] - 140) << "the country lies under the question";
  ASSERT_TRUE(ClickAt(own));
  ASSERT_TRUE(Send("click 1"));
  ASSERT_TRUE(Send("mousedown 1"));
  ASSERT_TRUE(PointAt(own.x + 40, own.y + 20));
  ASSERT_TRUE(Send("mouseup 1"));
  ASSERT_TRUE(Send("key Up key Left"));
  Touch("behind_go");
  ASSERT_TRUE(WaitFor("behind")) << Failure();
  const Report behind = ReadReport("behind");
  EXPECT_EQ(behind.place, before.place) << "troops were placed behind the question\n" << Failure();
  EXPECT_EQ(Troops("behind", own), Troops("before", own)) << Failure();
  EXPECT_EQ(Focus("behind"), "reinforcement_confirmation_dialog") << Failure();
  ASSERT_TRUE(ClickAt(keep.middle));
  ASSERT_TRUE(ClickAt(own));
  Touch("kept_go");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  const Report after = ReadReport("after");
  EXPECT_EQ(Focus("after"), "hud") << Failure();
  EXPECT_EQ(after.turn, 10) << Failure();
  EXPECT_EQ(after.place, before.place - 1) << "the board took no click once the question was closed\n" << Failure();
}

// World Conquest on The Cinder Isles, seeded as for the news test above: Continue at the third
// turn's start brings the volcano's news, and once it is read the HUD moves the trade step (no
// stars to trade) on by itself. One Tab pressed just as it does (the frames slowed to 1.5 s, the
// press reaching the game in the reinforce step's first frames) was meant for the trade step: the
// reinforce step goes on, with no "Troops left" question and every troop still to place.
TEST_F(RealInput, OneTabAsTheTradeStepEndsLeavesTheReinforceStepRunning)
{
  Start("seed 1\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n"
        "click_row conquest_new 1\nframes 4\nclick_row conquest_new 1\nframes 4\npacing 0\nclick_row conquest_new 8\nwait_state 11 180000\n"
        "play_passive on\nplay_to_turn_state 1 600000\nplay_to_turn_state 5 600000\nplay_turns 2 1200000\nplay_to_turn_state 5 600000\n"
        "frames 10\npoint_row hud 5 " + File("continue") + "\nreport " + File("start") + "\nwait_turn_state 23 120000\n"
        "wait_row feature_dialog 2 120000\nframes 6\nclick_row feature_dialog 2\nwait_turn_state 10 120000\nframe_time 1500\nreport " +
        File("entered") + "\nwait_file " + File("pressed") + " 600000\nframes 4\nframe_time 0\nframes 10\nreport " + File("after") +
        "\nshot " + File("reinforcing.png") + "\n");
  ASSERT_TRUE(WaitFor("start")) << Failure();
  ASSERT_EQ(ReadReport("start").turn, 5) << Failure();
  ASSERT_TRUE(ClickAt(ReadRow("continue").middle));
  ASSERT_TRUE(WaitFor("entered")) << Failure();
  const Report entered = ReadReport("entered");
  ASSERT_EQ(entered.turn, 10) << Failure();
  ASSERT_EQ(Focus("entered"), "hud") << Failure();
  ASSERT_GT(entered.place, 0);
  ASSERT_TRUE(X("key Tab"));
  Touch("pressed");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  const Report after = ReadReport("after");
  EXPECT_EQ(after.turn, 10) << Failure();
  EXPECT_EQ(Focus("after"), "hud") << "the press asked to end the reinforcements\n" << Failure();
  EXPECT_EQ(after.place, entered.place) << Failure();
}

// In the move step (the attacks let go, so the strongest country keeps its troops) a drag from one
// of the player's countries onto a neighbour of its own asks how many troops go, as clicking the
// two does; the count is stepped down once with its "<" from the most the dialog offers, and Move
// moves that many ("dialog.png", "moved.png").
TEST_F(RealInput, ADragInTheMoveStepMovesTheTroopsChosen)
{
  Start("seed 6\n" + ClassicGame() + "play_passive on\nplay_to_turn_state 14 600000\nframes 30\npoint_country own " + File("source") +
        "\npoint_country move_to " + File("target") + "\nreport " + File("before") + "\nwait_file " + File("dragged") +
        " 600000\nwait_row move_dialog 3 60000\nframes 6\npoint_row move_dialog 1 " + File("troops") + "\npoint_row move_dialog 3 " +
        File("move") + "\nshot " + File("dialog.png") + "\nwait_file " + File("chosen") + " 600000\nframes 10\nreport " + File("after") +
        "\nshot " + File("moved.png") + "\n");
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const Pointed source = ReadPointed("source"), target = ReadPointed("target");
  ASSERT_GE(source.continent, 0);
  ASSERT_GE(target.continent, 0);
  ASSERT_EQ(ReadReport("before").turn, 14) << Failure();
  const int sourceBefore = Troops("before", source)[0], targetBefore = Troops("before", target)[0];
  ASSERT_GE(sourceBefore, 3) << "the dialog would offer a single count";
  ASSERT_TRUE(Drag(source, target));
  Touch("dragged");
  ASSERT_TRUE(WaitFor("move")) << "the drag opened no move dialog\n" << Failure();
  const RowReport troops = ReadRow("troops");
  ASSERT_EQ(troops.value, std::to_string(sourceBefore - 1)) << Failure();
  ASSERT_GT(troops.back[0], 0) << "the Troops row shows no arrows";
  ASSERT_TRUE(ClickAt(troops.back));
  ASSERT_TRUE(ClickAt(ReadRow("move").middle));
  Touch("chosen");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  const int moved = sourceBefore - 2;
  EXPECT_EQ(Troops("after", source)[0], sourceBefore - moved) << Failure();
  EXPECT_EQ(Troops("after", target)[0], targetBefore + moved) << Failure();
  EXPECT_EQ(Focus("after"), "hud") << Failure();
}

// The desktop moves the window under a pointer at rest on the main menu's Quick game row, by as
// far as the Options row lies below it: X tells the program of no motion, the Options row now
// lies under the pointer, and the game reads the pointer there. A click without motion opens
// Options, not the row the pointer rested on before the move.
TEST_F(RealInput, AClickAfterTheWindowMovedUnderARestingPointerActsWhereThePointerIs)
{
  m_released = {"clicked"};
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\npoint_row main 2 " + File("quick") + "\npoint_row main 5 " +
        File("options") + "\nwait_file " + File("clicked") + " 600000\nframes 10\nreport " + File("after") + "\n");
  ASSERT_TRUE(WaitFor("options")) << Failure();
  const RowReport quick = ReadRow("quick"), options = ReadRow("options");
  ASSERT_GT(options.middle[1], quick.middle[1]);
  ASSERT_TRUE(PointAt(quick.middle[0], quick.middle[1]));
  const std::array<int, 2> before = WindowPosition();
  ASSERT_GE(before[1], 0);
  ASSERT_TRUE(Send("windowmove %W " + std::to_string(before[0]) + " " + std::to_string(before[1] + quick.middle[1] - options.middle[1])));
  ASSERT_EQ(WindowPosition()[1], before[1] + quick.middle[1] - options.middle[1]);
  ASSERT_TRUE(Send("click 1"));
  Touch("clicked");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  const Seen seen = ReadSeen();
  EXPECT_EQ(seen.x, options.middle[0]);
  EXPECT_EQ(seen.y, options.middle[1]) << "the game's pointer stayed where the pointer was in the window before the move";
  EXPECT_EQ(Focus("after"), "options") << Failure();
}

// A desktop of 1920 x 1080, whose display lists that one mode.
class RealInputOnAFullHdDesktop : public RealInput {
protected:
  RealInputOnAFullHdDesktop() : RealInput("1920x1080x24") {}

  // A new display mode that is not kept goes back: the window, the settings file and the
  // options' display row return to the 1280 x 720 window of before, when the player clicks "Go
  // back" and when the question stands unanswered for its 15 seconds. The mode is stepped with
  // the row's ">" and applied. The question is answered a few frames after it shows: its 15
  // seconds run on the clock, and on busy cores 30 frames of a sanitizer build outlast them.
  void ExpectADisplayModeNotKeptToGoBack()
  {
    std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 5\nframes 10\npoint_row options 1 " + File("before") + "\n";
    for (const char* way : {"clicked", "timed"}) {
      const std::string w = way;
      script += "wait_file " + File(w + "_stepped") + " 600000\nframes 10\npoint_row options 1 " + File(w + "_chosen") +
                "\nclick_row options 8\nwait_row fe_question 3 120000\nframes 4\nshot " + File(w + "_asked.png") +
                "\npoint_row fe_question 3 " + File(w + "_question") + "\n" +
                (w == "clicked" ? "wait_file " + File("answered") + " 600000\n" : std::string()) +
                "wait_row options 1 120000\nframes 30\nshot " + File(w + "_after.png") + "\npoint_row options 1 " + File(w + "_after") + "\n";
    }
    Start(script);
    ASSERT_TRUE(WaitFor("before")) << Failure();
    RowReport row = ReadRow("before");
    ASSERT_EQ(row.value, "1280x720") << Failure();
    for (const char* way : {"clicked", "timed"}) {
      SCOPED_TRACE(way);
      const std::string w = way;
      ASSERT_TRUE(ClickAt(row.on));
      Touch(w + "_stepped");
      ASSERT_TRUE(WaitFor(w + "_question")) << Failure();
      const std::string chosen = ReadRow(w + "_chosen").value;
      ASSERT_NE(chosen, "1280x720") << Failure();
      XK::ProgramRun::Picture asked;
      ASSERT_TRUE(XK::ProgramRun::ReadPicture(File(w + "_asked.png"), &asked));
      EXPECT_NE(std::to_string(asked.width) + "x" + std::to_string(asked.height), "1280x720") << "the new mode was not applied";
      if (w == "clicked") {
        ASSERT_TRUE(ClickAt(ReadRow(w + "_question").middle));
        Touch("answered");
      }
      ASSERT_TRUE(WaitFor(w + "_after")) << Failure();
      row = ReadRow(w + "_after");
      EXPECT_EQ(row.value, "1280x720") << Failure();
      XK::ProgramRun::Picture after;
      ASSERT_TRUE(XK::ProgramRun::ReadPicture(File(w + "_after.png"), &after));
      EXPECT_EQ(std::to_string(after.width) + "x" + std::to_string(after.height), "1280x720") << "the window stayed in the new mode";
      std::ifstream config(UserDir() / "config.cfg");
      const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
      EXPECT_NE(text.find("[width]\n1280\n"), std::string::npos) << text;
      EXPECT_NE(text.find("[height]\n720\n"), std::string::npos) << text;
      EXPECT_NE(text.find("[fullscreen]\n0\n"), std::string::npos) << text;
    }
    EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  }
};

TEST_F(RealInputOnAFullHdDesktop, ADisplayModeNotKeptGoesBackByGoBackAndByItself)
{
  fs::create_directories(UserDir());
  std::ofstream(UserDir() / "config.cfg") << "[width]\n1280\n[height]\n720\n[fullscreen]\n0\n";
  ExpectADisplayModeNotKeptToGoBack();
}

// The same on a first start, without a settings file: the mode to go back to is the first
// start's window, which the desktop's own list of modes does not hold.
TEST_F(RealInputOnAFullHdDesktop, AFirstStartsDisplayModeNotKeptGoesBackToItsWindow)
{
  XK::ProgramRun::FirstStartWindow(m_dir);
  ExpectADisplayModeNotKeptToGoBack();
}

// A window as large as the desktop goes back to the first start's 1280 x 720: the options'
// display row offers it, its "<" chooses it, Apply asks whether to keep it over the options,
// Keep returns to them and the settings file keeps it.
TEST_F(RealInputOnAFullHdDesktop, TheDisplayModeListGoesBackTo1280x720From1920x1080)
{
  fs::create_directories(UserDir());
  std::ofstream(UserDir() / "config.cfg") << "[width]\n1920\n[height]\n1080\n[fullscreen]\n0\n";
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 5\nframes 10\npoint_row options 1 " + File("before") +
        "\nwait_file " + File("back") + " 600000\nframes 10\npoint_row options 1 " + File("stepped") + "\nclick_row options 8\n"
        "wait_row fe_question 2 120000\nframes 10\nshot " + File("question.png") + "\nclick_row fe_question 2\nframes 30\n"
        "point_row options 1 " + File("kept") + "\nshot " + File("kept.png") + "\n");
  ASSERT_TRUE(WaitFor("before")) << Failure();
  const RowReport before = ReadRow("before");
  ASSERT_EQ(before.value, "1920x1080") << Failure();
  ASSERT_TRUE(ClickAt(before.back));
  Touch("back");
  ASSERT_TRUE(WaitFor("stepped")) << Failure();
  EXPECT_EQ(ReadRow("stepped").value, "1280x720") << Failure();
  ASSERT_TRUE(WaitFor("kept")) << "Keep did not return to the options\n" << Failure();
  EXPECT_EQ(ReadRow("kept").value, "1280x720") << Failure();
  std::ifstream config(UserDir() / "config.cfg");
  const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[width]\n1280\n"), std::string::npos) << text;
}

// Apply places the new mode's window anew on the desktop, under the pointer that rests where
// Apply was clicked: X tells the program of no motion. The game reads the pointer where it now is
// in the window, not at Apply's old place there (where "Go back" stands), so a click without
// motion while the question stands answers nothing and keeps the new mode on trial; Keep, clicked
// then, keeps it ("still.png").
TEST_F(RealInputOnAFullHdDesktop, AClickWithoutMotionAfterApplyActsWhereThePointerIs)
{
  fs::create_directories(UserDir());
  std::ofstream(UserDir() / "config.cfg") << "[width]\n1280\n[height]\n720\n[fullscreen]\n0\n";
  m_released = {"stepped", "still", "kept"};
  Start("wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 5\nframes 10\npoint_row options 1 " + File("row") +
        "\npoint_row options 8 " + File("apply") + "\nwait_file " + File("stepped") + " 600000\nframes 10\npoint_row options 1 " +
        File("chosen") + "\nwait_row fe_question 3 120000\nframes 4\npoint_row fe_question 2 " + File("keep") +
        "\npoint_row fe_question 3 " + File("back") + "\nwait_file " + File("still") + " 600000\nframes 4\nreport " + File("asked") +
        "\nshot " + File("still.png") + "\nwait_file " + File("kept") + " 600000\nwait_row options 1 120000\nframes 10\npoint_row options 1 " +
        File("after") + "\n");
  ASSERT_TRUE(WaitFor("apply")) << Failure();
  ASSERT_TRUE(ClickAt(ReadRow("row").on));
  Touch("stepped");
  ASSERT_TRUE(WaitFor("chosen")) << Failure();
  const std::string chosen = ReadRow("chosen").value;
  ASSERT_EQ(chosen, "1920x1080") << Failure();
  const RowReport apply = ReadRow("apply");
  const std::array<int, 2> before = WindowPosition();
  ASSERT_TRUE(ClickAt(apply.middle));
  ASSERT_TRUE(WaitFor("back")) << Failure();
  const std::array<int, 2> after = WindowPosition();
  ASSERT_NE(after, before) << "Apply did not move the window";
  // Where the resting pointer now stands in the window.
  const std::array<int, 2> pointer{apply.middle[0] + before[0] - after[0], apply.middle[1] + before[1] - after[1]};
  const RowReport keep = ReadRow("keep"), back = ReadRow("back");
  SCOPED_TRACE("Apply at " + std::to_string(apply.middle[0]) + "," + std::to_string(apply.middle[1]) + ", the window from " +
               std::to_string(before[0]) + "," + std::to_string(before[1]) + " to " + std::to_string(after[0]) + "," +
               std::to_string(after[1]) + ", Keep at " + std::to_string(keep.middle[0]) + "," + std::to_string(keep.middle[1]) +
               ", Go back at " + std::to_string(back.middle[0]) + "," + std::to_string(back.middle[1]));
  ASSERT_TRUE(Send("click 1"));
  Touch("still");
  ASSERT_TRUE(WaitFor("asked")) << Failure();
  const Seen seen = ReadSeen();
  EXPECT_EQ(seen.x, pointer[0]);
  EXPECT_EQ(seen.y, pointer[1]) << "the game's pointer stayed at Apply's old place in the window";
  const bool asked = Focus("asked") == "fe_question";
  EXPECT_TRUE(asked) << "the click without motion answered the question\n" << Failure();
  if (asked) {
    ASSERT_TRUE(ClickAt(keep.middle));
  }
  Touch("kept");
  ASSERT_TRUE(WaitFor("after")) << Failure();
  EXPECT_EQ(ReadRow("after").value, "1920x1080") << Failure();
  std::ifstream config(UserDir() / "config.cfg");
  const std::string text((std::istreambuf_iterator<char>(config)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[width]\n1920\n"), std::string::npos) << text;
}

} // namespace RealInputTests
