// The in-game HUD a player meets, through the real program under a virtual display: the menus
// and the HUD are clicked by their screens' names and rows (the input script finds where they
// are drawn), a Classic game starts and announces who plays first, and the HUD's menu leaves
// the game for the main menu. Screenshots stay in "hud_game_shots/" beside the test program.
#include "game/app/tests/battle_report.h"
#include "game/app/tests/program_run.h"
#include "game/app/tests/virtual_display.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace HudGameTests {

namespace fs = std::filesystem;

// The HUD's look (content Lube hud.lua over fe_look.lua): read-only lines write in a dim ink.
constexpr std::array<int, 3> kDimInk = {150, 156, 176};
constexpr std::array<int, 3> kRowLit = {226, 190, 104};
// On a set-up screen with two humans: the Computer players row clicked (two to three), then
// stepped back with Left to none.
constexpr const char* kNoComputers = "click_row classic_new 3\nframes 4\nkey left\nframes 4\nkey left\nframes 4\nkey left\nframes 4\n";

class HudGames : public ::testing::Test {
protected:
  void SetUp() override
  {
    if (m_display.Name().empty())
      GTEST_FAIL() << "Xvfb cannot be started: " << m_display.Why();
    // A small window, which the software rasteriser draws the faster: the HUD and the menus scale
    // with it, and the checks read rows by name or the canvas.
    m_dir.Write("user/config.cfg", XK::ProgramRun::kSmallWindowConfig);
  }

  fs::path UserDir() const { return m_dir.Path() / "user"; }
  // The first start's window instead, for a test that reads small pictures pixel by pixel (the
  // commanders' faces).
  void FirstStartWindow() const { fs::remove(UserDir() / "config.cfg"); }
  std::string Shot(const std::string& name) const { return "shot " + (m_dir.Path() / name).string() + "\n"; }

  // Runs the program on the script (after the command-line `switches`, such as a language's);
  // the screenshots are copied beside the test program. The program's own bound lies inside the
  // test entry's twenty minutes, so a game that hangs ends here with its output, not cut off.
  XK::ProgramRun::RunResult Play(const std::string& script, const std::string& switches = "") const
  {
    const fs::path file = m_dir.Write("play.txt", script);
    XK::ProgramRun::RunResult run = XK::ProgramRun::RunTolmaran(
        m_display.Name(), switches + " -window -userdir " + UserDir().string() + " -inputscript " + file.string(), 1130);
    const fs::path kept = fs::path("hud_game_shots") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(kept);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing);
    return run;
  }

  bool Read(const char* name, XK::ProgramRun::Picture* image) const { return XK::ProgramRun::ReadPicture(m_dir.Path() / name, image); }

  // From the start screen through the main menu and the quick-game list to the Classic set-up,
  // each entry clicked where its screen draws it.
  static std::string ClassicSetUp() { return SetUp(3); }

  // The same to the set-up of the quick-game list's entry `entry` (1 World Conquest, 2 Command
  // Room, 3 Classic).
  static std::string SetUp(int entry)
  {
    return "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game " +
           std::to_string(entry) + "\nframes 6\n";
  }

  // The pause menu's "Computer turns" stepped to "Fast" by a click, and the game resumed: the
  // computers' turns then show their steps and battle rounds for a fifth of the time, in the
  // games whose checks read what the human does.
  static std::string FastComputerTurns()
  {
    return "click_row hud 8\nwait_state 12 60000\nframes 6\nclick_row pause_menu 5\nframes 4\nkey escape\nwait_state 11 60000\nframes 4\n";
  }

  // The World Conquest set-up of a duel: computers stepped from two to one (a count stops at its
  // ends: once on, twice back with Left), then the map row twice (the duel map).
  static std::string DuelSetUp()
  {
    std::string script = SetUp(1);
    for (const int row : {3, -1, -1, 1, 1})
      script += row < 0 ? std::string("key left\nframes 4\n") : "click_row conquest_new " + std::to_string(row) + "\nframes 4\n";
    return script;
  }

  // A Classic game of one human and one computer (the click on the computer count steps it to
  // three, then two steps back) played at full speed through the HUD to its end and back to the main menu, its
  // random draws seeded so that its deal and first dice are the same each run, the computer's
  // turns fast from the human's first turn on; a shot of each new phase
  // ("play_SCREEN_STATE.png") and of the main menu ("main.png").
  std::string ClassicPlayedToTheEnd() const
  {
    return "seed 20261215\n" + ClassicSetUp() + "click_row classic_new 3\nframes 4\nkey left\nframes 4\nkey left\nframes 4\npacing 0\nclick_row classic_new 8\nwait_state 11 180000\n" +
           "wait_turn 600000\n" + FastComputerTurns() + "play_shots " + (m_dir.Path() / "play").string() + "\nplay_game 6 3600000\nframes 10\n" +
           Shot("main.png") + "quit\n";
  }

  // The log's lines of the local humans' indices ("GAME: player P is a local human").
  std::vector<int> Humans() const
  {
    std::vector<int> humans;
    std::istringstream lines(XK::ProgramRun::LogLines(UserDir(), " is a local human"));
    for (std::string line; std::getline(lines, line);) {
      int player = -1;
      if (std::sscanf(line.c_str(), "GAME: player %d", &player) == 1)
        humans.push_back(player);
    }
    return humans;
  }

  // The log's line of `what` for `player` ("GAME: player P WHAT").
  std::string PlayerLine(int player, const std::string& what) const
  {
    return XK::ProgramRun::LogLines(UserDir(), ("GAME: player " + std::to_string(player) + " " + what).c_str());
  }

  bool HasShot(const std::string& name) const { return fs::exists(m_dir.Path() / name); }

  XK::Test::VirtualDisplay m_display;
  XK::Test::TempDir m_dir;
};

// One human and two computer players: the game starts with the first player announced on the
// hint line (screenshot "started.png"), the opening sweep runs its 3.3 s over the first frames
// however long they took ("sweep.png" in the middle of it; the script waits until the camera rests
// after it), the HUD's "Menu" pauses the game,
// "Quit to the main menu" asks, and "Yes" leaves the game for the main menu: 11 -> 12 -> 13 ->
// 5 -> 6, with no script error on the way.
TEST_F(HudGames, ClassicGameStartsAnnouncedAndItsMenuLeavesForTheMainMenuByClicks)
{
  std::string script = ClassicSetUp() + "click_row classic_new 8\nwait_state 11 180000\nframes 1\n" + Shot("started.png");
  // The opening sweep runs on over the next frames, however long the first ones took.
  script += "frames 6\n" + Shot("sweep.png") + "wait_camera 300000\n";
  script += "click_row hud 8\nwait_state 12 60000\nframes 6\n" + Shot("paused.png");
  script += "click_row pause_menu 6\nframes 6\n" + Shot("question.png") + "click_row fe_question 2\nwait_state 6 300000\nframes 10\n" +
            Shot("main.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> trace = XK::ProgramRun::States(UserDir());
  EXPECT_TRUE(XK::ProgramRun::Follows(trace, {11, 12, 13, 5, 6})) << XK::ProgramRun::StatesText(trace);

  int sweepFrames = 0;
  float sweepSeconds = 0.0f;
  const std::string sweep = XK::ProgramRun::LogLines(UserDir(), "BOARD: the opening sweep ran");
  ASSERT_EQ(std::sscanf(sweep.c_str(), "BOARD: the opening sweep ran %d frames over %f s", &sweepFrames, &sweepSeconds), 2)
      << "the sweep ended before the game was paused";
  // Counted in full, the frames that loaded and first drew the game ended the sweep at once.
  EXPECT_GE(sweepFrames, 10) << sweep;
  EXPECT_GE(sweepSeconds, 3.0f) << sweep;
  EXPECT_EQ(XK::ProgramRun::LogLines(UserDir(), "look material"), "") << "the map's flood and eruption looks load";

  XK::ProgramRun::Picture shot;
  ASSERT_TRUE(Read("started.png", &shot)) << run.out;
  // The panel's player and phase lines. (The announcement of who plays first holds the hint
  // line for a few seconds only, too short to be sure of on a loaded machine; its text is the
  // HUD object's, tested with the rows.)
  EXPECT_TRUE(XK::ProgramRun::PanelHasInk(shot, kDimInk, 964, 30, 1252, 60, 40)) << "the player's line";
  EXPECT_TRUE(XK::ProgramRun::PanelHasInk(shot, kDimInk, 964, 70, 1252, 100, 40)) << "the phase line";
  ASSERT_TRUE(Read("paused.png", &shot));
  EXPECT_TRUE(XK::ProgramRun::Close(shot.Canvas(414, 130 + 56 + 23), kRowLit, 40)) << "Resume has the focus";
  ASSERT_TRUE(Read("main.png", &shot));
  // The main menu's entries: a column of rows from x 60, the first at y 150, one every 54. The
  // pointer stays where "Yes" was clicked (the question's first button, below its three-row
  // text), over the fourth entry.
  EXPECT_TRUE(XK::ProgramRun::Close(shot.Canvas(68, 150 + 3 * 54 + 23), kRowLit, 40)) << "the multiplayer entry";
}

// The pause menu's "Computer turns" row, stepped to "Fast" with the keys: the next computer's
// turn runs its pauses at a fifth (the report's pace), the hint line says so, and the row
// stepped back to "Normal" gives the computers their pace again. When the human's turn comes
// back after the fast turns, no country the computers moved between is still lit white, nor
// its badge grown (only the human's own selection is drawn larger).
TEST_F(HudGames, ComputerTurnsPlayFastFromThePauseMenuAndNormalAgain)
{
  // Up to the top row first (wherever the focus was left), then down to "Computer turns".
  const auto paceRow = [](const char* step) {
    std::string keys = "click_row hud 8\nwait_state 12 60000\nframes 6\n";
    for (int i = 0; i < 6; ++i)
      keys += "key up\nframes 2\n";
    for (int i = 0; i < 4; ++i)
      keys += "key down\nframes 2\n";
    return keys + "key " + step + "\nframes 4\nkey escape\nwait_state 11 60000\nframes 4\n";
  };
  const fs::path fast = m_dir.Path() / "fast.txt", normal = m_dir.Path() / "normal.txt", back = m_dir.Path() / "back.txt";
  std::string script = "seed 20261216\n" + ClassicSetUp() + "pacing 100\nclick_row classic_new 8\nwait_turn 180000\nframes 10\n";
  script += paceRow("right") + "play_turns 1 600000\nreport " + fast.string() + "\nframes 20\n" + Shot("fast.png");
  script += "wait_turn 600000\nframes 10\nreport " + back.string() + "\n" + Shot("back.png") + paceRow("left") +
            "play_turns 1 600000\nreport " + normal.string() + "\nquit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const auto pace = [](const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    const size_t at = line.find(" pace ");
    return at == std::string::npos ? -1.0f : std::stof(line.substr(at + 6));
  };
  EXPECT_FLOAT_EQ(pace(fast), 0.2f) << "a computer's turn after Fast";
  EXPECT_FLOAT_EQ(pace(normal), 1.0f) << "a computer's turn after Normal";

  // The human's turn after the fast ones: "draw C N R G B ..." gives each country's land colour
  // (white is 100 100 100), "grown C N" each badge drawn larger, "selected C N" the selection.
  std::ifstream in(back);
  std::string white, grown, selected;
  int countries = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    int c = 0, n = 0;
    if (!(fields >> word >> c >> n))
      continue;
    const std::string country = " " + std::to_string(c) + "/" + std::to_string(n);
    int red = 0, green = 0, blue = 0;
    if (word == "draw" && fields >> red >> green >> blue && ++countries && red == 100 && green == 100 && blue == 100)
      white += country;
    else if (word == "grown")
      grown += country;
    else if (word == "selected")
      selected = country;
  }
  EXPECT_GT(countries, 0) << "no country's look in the report";
  EXPECT_EQ(white, "") << "countries still lit white";
  EXPECT_TRUE(grown.empty() || grown == selected) << "grown badges:" << grown << "; the selection:" << selected;
}

// "Save and quit" at a moment the game cannot be saved (two humans at one computer: never)
// says why in a message and saves nothing; the game goes on.
TEST_F(HudGames, ASaveThatCannotBeMadeNowSaysWhy)
{
  std::string script = ClassicSetUp() + "click_row classic_new 2\nframes 4\n" + kNoComputers;
  script += "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\nframes 6\nclick_row hud 8\nwait_state 12 60000\nframes 6\n"
            "click_row pause_menu 2\nframes 10\n" + Shot("refused.png") + "click_row fe_dialog 2\nframes 6\nquit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << "the message never came: " << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  EXPECT_EQ(XK::ProgramRun::LogLines(UserDir(), "SAVE: "), "") << "nothing is saved";
  const std::vector<int> trace = XK::ProgramRun::States(UserDir());
  EXPECT_FALSE(XK::ProgramRun::Follows(trace, {12, 13, 5, 6})) << "the game did not end: " << XK::ProgramRun::StatesText(trace);
}

// The human's reinforcement by clicks: once its turn reaches the reinforcing phase, a click on
// one of its countries after another places a troop each (screenshots "reinforce.png" and
// "placed.png"); with every troop placed, "End reinforcing" goes straight on to the attack
// (turn state 12) instead of asking about troops left unplaced.
TEST_F(HudGames, AHumansClicksOnItsCountriesPlaceEveryReinforcement)
{
  std::string script = ClassicSetUp() + "click_row classic_new 8\nwait_state 11 180000\nwait_turn 600000\nframes 10\n";
  // The turn's start, its trade and whatever the map's features show on the way (an eruption's
  // zoom and its news) are played as a player would, up to the reinforcement.
  script += "play_to_turn_state 10 600000\nframes 20\n" + Shot("reinforce.png");
  // More clicks than a first turn brings troops: the spare ones place nothing.
  for (int click = 0; click < 14; ++click)
    script += "click_country own\nframes 6\n";
  script += Shot("placed.png") + "click_row hud 5\nframes 30\n" + Shot("attack.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::string turns = XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  const size_t reinforcing = turns.rfind(" turn state 10\n");
  ASSERT_NE(reinforcing, std::string::npos) << turns;
  const size_t lineStart = turns.rfind('\n', reinforcing) + 1;
  const std::string player = turns.substr(lineStart, reinforcing - lineStart);
  EXPECT_NE(turns.find(player + " turn state 12\n", reinforcing), std::string::npos) << turns;
}

// The set-up's "Battle animations": On, the human's first attack, rolled with the attack
// dialog's "Roll", throws the dice on the board; Off, the same battle is fought without them
// ("HUD: the battle's dice are thrown" in the log or not). Shots "attack_dialog.png", "battle.png".
class HudBattleAnimations : public HudGames, public ::testing::WithParamInterface<bool> {};

TEST_P(HudBattleAnimations, TheSetUpsBattleAnimationsDecideWhetherTheDiceAreThrown)
{
  const bool animations = GetParam();
  // The animations row steps from On to Off.
  std::string script = "seed 20261215\n" + ClassicSetUp() + (animations ? "" : "click_row classic_new 7\nframes 4\n");
  script += "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\nwait_turn 600000\nplay_to_turn_state 12 600000\nframes 20\n";
  script += "click_country front\nframes 10\nclick_country target\nframes 20\n" + Shot("attack_dialog.png");
  script += "click_row attack_dialog 6\nframes 30\n" + Shot("battle.png") + "wait_dice still 120000\nframes 10\nquit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> humans = Humans();
  ASSERT_EQ(humans.size(), 1u);
  ASSERT_NE(PlayerLine(humans[0], "turn state 21"), "") << "the human's attack rolled no dice";
  EXPECT_EQ(XK::ProgramRun::LogLines(UserDir(), "HUD: the battle's dice are thrown") != "", animations);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, HudBattleAnimations, ::testing::Bool());

// In a World Conquest battle the attack dialog shows the two commanders at the left of its
// attackers' and defenders' lines, each in its side's colour (their faces react to the dice
// outside Classic). Shot
// "commanders.png": the faces are bright in the middle and dark at the eyes, where the row
// without a face was one even panel. Under them the dialog names the two countries, each with
// the player who holds it: "From ALASKA (Aldric)", "Against ... (a computer player)".
TEST_F(HudGames, TheAttackDialogShowsBothCommandersAndNamesBothSides)
{
  FirstStartWindow();
  std::string script = "seed 20261215\n" + SetUp(1) + "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\n" + FastComputerTurns();
  script += "wait_turn 600000\nplay_to_turn_state 12 600000\nframes 20\n";
  const fs::path from = m_dir.Path() / "from.txt", against = m_dir.Path() / "against.txt";
  script += "click_country front\nframes 10\nclick_country target\nframes 20\n" + Shot("commanders.png");
  script += "point_row attack_dialog 3 " + from.string() + "\npoint_row attack_dialog 4 " + against.string() + "\nquit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  // A side's line: an upper-case country and, in brackets, a player's name.
  const std::string attacker = XK::ProgramRun::ReadRowReport(from).value, defender = XK::ProgramRun::ReadRowReport(against).value;
  const std::regex line(R"(([A-Z][A-Z .'-]*) \((.+)\))");
  std::smatch attackerParts, defenderParts;
  ASSERT_TRUE(std::regex_match(attacker, attackerParts, line)) << attacker;
  ASSERT_TRUE(std::regex_match(defender, defenderParts, line)) << defender;
  EXPECT_NE(attackerParts[1], defenderParts[1]) << "the two countries";
  EXPECT_NE(attackerParts[2], defenderParts[2]) << "the two players";
  XK::ProgramRun::Picture shot;
  ASSERT_TRUE(Read("commanders.png", &shot));
  // The attack dialog's panel (400, 200), its first two rows from y 256 a row (34) and its gap
  // (6) apart; a face stands at a row's left end, 34 pixels square.
  for (const int row : {0, 1}) {
    SCOPED_TRACE(row);
    const double top = 256 + row * 40;
    const std::array<int, 3> cheek = shot.Canvas(416 + 17, top + 24);
    const std::array<int, 3> eye = shot.Canvas(416 + 0.38 * 34, top + 0.56 * 34);
    const int cheekLight = cheek[0] + cheek[1] + cheek[2];
    const int eyeLight = eye[0] + eye[1] + eye[2];
    EXPECT_GT(cheekLight - eyeLight, 150) << "cheek " << cheekLight << ", eye " << eyeLight;
  }
}

// The move dialog stands over the board where the move's countries are: below its buttons it
// names them, "From" the source and "To" the target, each in upper case. (The computers' turns
// are fast, and the human ends its first attack step without a battle.)
TEST_F(HudGames, TheMoveDialogNamesTheMovesTwoCountries)
{
  std::string script = "seed 20261215\n" + SetUp(1) + "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\n" + FastComputerTurns();
  script += "wait_turn 600000\nplay_to_turn_state 12 600000\nclick_row hud 5\nwait_turn_state 14 120000\nframes 20\n";
  const fs::path from = m_dir.Path() / "from.txt", to = m_dir.Path() / "to.txt";
  script += "click_country own\nframes 10\nclick_country move_to\nframes 20\n" + Shot("move.png");
  script += "point_row move_dialog 5 " + from.string() + "\npoint_row move_dialog 6 " + to.string() + "\nquit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const XK::ProgramRun::RowReport source = XK::ProgramRun::ReadRowReport(from), target = XK::ProgramRun::ReadRowReport(to);
  const std::regex name(R"([A-Z][A-Z .'-]*)");
  EXPECT_EQ(source.label, "From");
  EXPECT_EQ(target.label, "To");
  EXPECT_TRUE(std::regex_match(source.value, name)) << source.value;
  EXPECT_TRUE(std::regex_match(target.value, name)) << target.value;
  EXPECT_NE(source.value, target.value);
}

// A French Classic game: its computer players go by their factions' French names, as the text
// tables give them (8-bit in the log, as the game keeps its names), not by the English ones. The
// log names each player at its first turn; after the human's first turn one computer has had its.
TEST_F(HudGames, AFrenchClassicGamesComputersGoByTheirFactionsFrenchNames)
{
  const std::string script = "seed 7\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n" +
                             "play_turns 1 600000\nframes 30\n" + Shot("played.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script, "-french ");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::set<std::string> french = {"L\xe9gion pourpre",   "Flotte d'azur", "Garde verdoyante",
                                        "Compagnie d'ambre", "Cercle violet", "Guet d'ivoire"};
  std::istringstream lines(XK::ProgramRun::LogLines(UserDir(), " is a computer (name record"));
  int computers = 0;
  for (std::string line; std::getline(lines, line); ++computers) {
    const size_t at = line.find(" named ");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(french.count(line.substr(at + 7)), 1u) << line;
  }
  EXPECT_GE(computers, 1) << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
}

// A whole Classic game of one human and one computer player on the default map, played at full
// speed through clicks on the board and the HUD to its end and back to the main menu (11 -> 13
// -> 5 -> 6): the human places, attacks, moves, and trades the card set the cards dialog proposes.
// A shot of each new phase stays in "hud_game_shots/".
TEST_F(HudGames, AClassicGameIsPlayedToItsEndThroughTheHud)
{
  const XK::ProgramRun::RunResult run = Play(ClassicPlayedToTheEnd());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> trace = XK::ProgramRun::States(UserDir());
  EXPECT_TRUE(XK::ProgramRun::Follows(trace, {11, 13, 5, 6})) << XK::ProgramRun::StatesText(trace);
  // What the human did, by the phases the play met in its turns.
  for (const char* shot : {"play_hud_10.png", "play_attack_dialog_21.png", "play_hud_14.png", "play_cards_dialog_8.png", "play_game_over_-1.png"})
    EXPECT_TRUE(HasShot(shot)) << shot;
  const std::vector<int> humans = Humans();
  ASSERT_EQ(humans.size(), 1u) << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  EXPECT_NE(PlayerLine(humans[0], "is a local human (name record 0)"), "") << "the profile's seat carries its name's value";
  const std::string computers = XK::ProgramRun::LogLines(UserDir(), " is a computer (name record");
  EXPECT_EQ(std::count(computers.begin(), computers.end(), '\n'), 1) << "the one computer chosen plays: " << computers;
  // An attack rolled its dice, a conquest moved troops in, a move of the move phase found its
  // destination, and a card set was traded.
  EXPECT_NE(PlayerLine(humans[0], "turn state 21"), "") << "the human made no attack";
  EXPECT_NE(PlayerLine(humans[0], "turn state 20"), "") << "the human conquered no country";
  EXPECT_NE(run.out.find("play: move_to clicked"), std::string::npos) << "the human made no move";
  EXPECT_NE(PlayerLine(humans[0], "traded a card set"), "") << "the human traded no card set";
}

// World Conquest and Command Room games of one human and one computer on the duel map (the third
// map of the two-player list), played to their end through the HUD: the objectives list opens
// from the turn panel at the human's first turn ("objectives.png"; the computer's turns are fast
// from then on), and at the end of a turn in
// which the human met an objective the claim dialog lists it with its reward, says that a claim
// costs the turn's star, and the human claims it (the play aims at the open objective cheapest to meet, as a player reading the list would,
// and keeps the troops that hold its countries).
class HudObjectiveGames : public HudGames, public ::testing::WithParamInterface<std::pair<int, const char*>> {};

TEST_P(HudObjectiveGames, AGameIsPlayedToItsEndAndTheHumanClaimsAnObjective)
{
  const auto [entry, screen] = GetParam();
  // Seeded: the deal, the dice and the computer's choices are the same each run, and this
  // seed's games are won by the human within its first five turns.
  std::string script = "seed 1\n" + SetUp(entry);
  // Computers stepped from two to one (a count stops at its ends: once on, twice back with Left),
  // then the map row twice.
  for (const int row : {3, -1, -1, 1, 1})
    script += row < 0 ? std::string("key left\nframes 4\n") : "click_row " + std::string(screen) + " " + std::to_string(row) + "\nframes 4\n";
  script += "pacing 0\nclick_row " + std::string(screen) + " 8\nwait_state 11 180000\nwait_turn 600000\nframes 4\n";
  script += "click_row hud 7\nframes 6\n" + Shot("objectives.png") + "click_row hud_objectives 9\nframes 4\n" + FastComputerTurns();
  script += "play_shots " + (m_dir.Path() / "play").string() + "\nplay_game 6 3600000\nframes 10\n" + Shot("main.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> trace = XK::ProgramRun::States(UserDir());
  EXPECT_TRUE(XK::ProgramRun::Follows(trace, {11, 13, 5, 6})) << XK::ProgramRun::StatesText(trace);
  XK::ProgramRun::Picture shot;
  ASSERT_TRUE(Read("objectives.png", &shot)) << run.out;
  // The list's first objective line, in the read-only lines' ink.
  EXPECT_TRUE(XK::ProgramRun::CanvasHasInk(shot, kDimInk, 306, 136, 974, 170, 40)) << "the first objective";
  const std::vector<int> humans = Humans();
  ASSERT_EQ(humans.size(), 1u) << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  EXPECT_TRUE(HasShot("play_current_objective_dialog_18.png")) << "the claim dialog never opened";
  // The objective was met by a conquest, which earned the turn's star: the claim dialog says, on
  // its last line (under "Not now", rows from y 256 a row 40 apart), that a claim costs that star.
  XK::ProgramRun::Picture claim;
  ASSERT_TRUE(Read("play_current_objective_dialog_18.png", &claim));
  EXPECT_TRUE(XK::ProgramRun::CanvasHasInk(claim, kDimInk, 356, 462, 924, 490, 40)) << "no word of the star a claim costs";
  EXPECT_NE(PlayerLine(humans[0], "claimed objective"), "") << XK::ProgramRun::LogLines(UserDir(), "claimed objective");
}

INSTANTIATE_TEST_SUITE_P(WorldConquestAndCommandRoom, HudObjectiveGames,
                         ::testing::Values(std::make_pair(1, "conquest_new"), std::make_pair(2, "command_new")));

// How often `player` entered turn state `state` in the log ("GAME: player P turn state S").
static int TurnStateCount(const fs::path& userDir, int player, int state)
{
  const std::string line = "GAME: player " + std::to_string(player) + " turn state " + std::to_string(state);
  std::istringstream lines(XK::ProgramRun::LogLines(userDir, line.c_str()));
  int count = 0;
  for (std::string l; std::getline(lines, l);)
    count += l.size() >= line.size() && l.compare(l.size() - line.size(), line.size(), line) == 0;
  return count;
}

// Hot-seat: two local humans and no computer take turns in one window. Each one's turn shows its
// name on the turn panel ("first.png", "second.png"), and the hand-over shows the next human's
// turn beginning ("handover.png"), the hint line naming the player whose turn it is. Each plays
// two whole turns by clicks (places its troops, attacks, moves, and goes through any step its
// conquests lead to) and the other's turn follows.
TEST_F(HudGames, TwoLocalHumansTakeTurnsInOneWindow)
{
  // Humans stepped from one to two, computers from two to none.
  std::string script = ClassicSetUp() + "click_row classic_new 2\nframes 4\n" + kNoComputers;
  script += Shot("seats.png") + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  // A hot-seat game may not be saved, so the play goes to the first human's reinforcement
  // (wait_turn waits for a turn that may be saved); then four whole turns, two of each.
  script += "play_to_turn_state 10 600000\nframes 4\n" + Shot("first.png") + "play_shots " + (m_dir.Path() / "play").string() +
            "\nplay_turns 1 900000\nframes 2\n" + Shot("handover.png") + "point_row hud 9 " + (m_dir.Path() / "handover_hint").string() + "\nplay_to_turn_state 10 600000\nframes 4\n" +
            Shot("second.png") + "play_turns 3 2700000\nframes 4\n" + Shot("back.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> humans = Humans();
  ASSERT_EQ(humans.size(), 2u) << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  EXPECT_EQ(XK::ProgramRun::LogLines(UserDir(), " is a computer"), "");
  // Each reinforced, attacked (the dice of a battle) and moved in two turns of its own.
  for (int human : humans)
    for (int state : {10, 21, 14}) {
      EXPECT_GE(TurnStateCount(UserDir(), human, state), 2) << "player " << human << ", turn state " << state << "\n"
                                                 << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
    }
  XK::ProgramRun::Picture first, second;
  ASSERT_TRUE(Read("first.png", &first)) << run.out;
  ASSERT_TRUE(Read("second.png", &second)) << run.out;
  // The turn panel's player line (its name and colour swatch) differs between the two turns.
  int differing = 0;
  for (int y = 30; y < 60; ++y)
    for (int x = 964; x < 1252; ++x)
      differing += !XK::ProgramRun::Close(first.Panel(x, y), second.Panel(x, y), 30);
  EXPECT_GT(differing, 50) << "the panel names the same player in both turns";
  // The hint line tells the players at the computer whose turn begins.
  const std::string hint = XK::ProgramRun::ReadRowReport(m_dir.Path() / "handover_hint").value;
  const std::string begins = " begins a turn.";
  EXPECT_TRUE(hint.size() > begins.size() && hint.compare(hint.size() - begins.size(), begins.size(), begins) == 0) << hint;
}

// The attack dialog's Dice row stepped down to two before the first Roll keeps two for the
// battle's next round, where it once went back to three.
TEST_F(HudGames, TheDiceChosenForABattleStayForItsNextRound)
{
  std::string script = "seed 20261215\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  script += "wait_turn 600000\nplay_to_turn_state 12 600000\nframes 20\nclick_country front\nframes 10\nclick_country target\n";
  script += std::string("frames 20\nkey up\nframes 4\nkey left\nframes 4\n") + "point_row attack_dialog 5 " + (m_dir.Path() / "first").string() + "\n" +
            "click_row attack_dialog 6\nframes 30\nwait_row attack_dialog 5 60000\nframes 4\n" +
            "point_row attack_dialog 5 " + (m_dir.Path() / "next").string() + "\n" + Shot("next_round.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  ASSERT_EQ(XK::ProgramRun::ReadRowReport(m_dir.Path() / "first").value, "2") << "the Dice row did not step down";
  EXPECT_EQ(XK::ProgramRun::ReadRowReport(m_dir.Path() / "next").value, "2");
}

// A battle rolled until decided shows none of its rounds: once decided, the occupy dialog
// ("occupy.png") and then the hint line ("hint.png") give its last dice and what the whole battle
// cost each side, and those losses are what the two countries lost. Seeded: the human's first
// attack conquers.
TEST_F(HudGames, ABattleRolledUntilDecidedEndsWithItsLastDiceAndBothSidesLosses)
{
  const fs::path before = m_dir.Path() / "before", after = m_dir.Path() / "after", hint = m_dir.Path() / "hint";
  std::string script = "seed 20261215\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  script += "wait_turn 600000\nplay_to_turn_state 12 600000\nframes 20\nclick_country front\nframes 10\nclick_country target\n";
  script += "frames 20\nreport " + before.string() + "\nclick_row attack_dialog 7\nwait_turn_state 20 600000\nframes 2\nreport " + after.string() + "\n";
  for (const int row : {4, 5})
    script += "point_row move_after_attack_dialog " + std::to_string(row) + " " + (m_dir.Path() / ("occupy" + std::to_string(row))).string() + "\n";
  script += Shot("occupy.png") + "click_row move_after_attack_dialog 2\nframes 10\npoint_row hud 9 " + hint.string() + "\n" + Shot("hint.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  XK::ProgramRun::ExpectConquestSummedUp(XK::ProgramRun::ReadTroops(before), XK::ProgramRun::ReadTroops(after),
                                         XK::ProgramRun::ReadRowReport(hint).value, XK::ProgramRun::ReadRowReport(m_dir.Path() / "occupy4").label,
                                         XK::ProgramRun::ReadRowReport(m_dir.Path() / "occupy5").label);
}

// The computers' battles as the human at the screen reads them on the hint line (one human who
// lets the others play, three computers; the line read every other frame through their first two
// rounds):
// a battle between the two computers names both of them, and no battle is told in the names of
// the human, whose own battles say "you".
TEST_F(HudGames, TheComputersBattlesAreToldInTheirNamesAndYouIsSaidOnlyToTheHuman)
{
  constexpr int kRounds = 2, kReadsARound = 300, kReads = kRounds * kReadsARound;
  const fs::path human = m_dir.Path() / "human";
  std::string script = "seed 20261215\n" + ClassicSetUp() + "click_row classic_new 3\nframes 4\npacing 0\nclick_row classic_new 8\n"
                       "wait_state 11 180000\nplay_passive on\nwait_turn 600000\npoint_row hud 1 " + human.string() + "\n";
  for (int read = 0; read < kReads; ++read) {
    if (read % kReadsARound == 0)
      script += "play_turns 1 600000\n";
    script += "point_row hud 9 " + (m_dir.Path() / ("hint" + std::to_string(read))).string() + "\nframes 2\n";
  }
  script += "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::string humanName = XK::ProgramRun::ReadRowReport(human).label;
  ASSERT_NE(humanName, "");
  std::set<std::string> lines;
  for (int read = 0; read < kReads; ++read) {
    const std::string line = XK::ProgramRun::ReadRowReport(m_dir.Path() / ("hint" + std::to_string(read))).label;
    if (line.rfind("Battle over:", 0) == 0)
      lines.insert(line);
  }
  const std::regex yours(R"(Battle over: you lost \d+, they lost \d+\. Last dice: .*)");
  const std::regex named(R"(Battle over: (.+) lost \d+, (.+) lost \d+\. Last dice: .*)");
  int others = 0;
  std::string seen;
  for (const std::string& line : lines) {
    seen += line + "\n";
    std::smatch parts;
    if (std::regex_match(line, yours))
      continue;
    ASSERT_TRUE(std::regex_match(line, parts, named)) << line;
    EXPECT_NE(parts[1], parts[2]) << line;
    EXPECT_NE(parts[1], humanName) << line;
    EXPECT_NE(parts[2], humanName) << line;
    ++others;
  }
  EXPECT_GT(others, 0) << "no battle between the computers was told in their names:\n" << seen;
}

// Reinforcing ended with troops still to place ("End reinforcing anyway"): the turn panel's line
// no longer offers them to place, it says they wait for the next turn.
TEST_F(HudGames, TroopsLeftUnplacedReadAsKeptForTheNextTurn)
{
  const fs::path troops = m_dir.Path() / "troops", report = m_dir.Path() / "report";
  std::string script = "seed 20261215\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  script += "wait_turn 600000\nplay_to_turn_state 10 600000\nframes 20\nclick_row hud 5\nframes 10\n";
  script += "click_row reinforcement_confirmation_dialog 2\nframes 20\nreport " + report.string() + "\npoint_row hud 3 " + troops.string() + "\n" +
            Shot("kept.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  EXPECT_EQ(XK::ProgramRun::ReadTroops(report).turn, 12);
  const XK::ProgramRun::RowReport row = XK::ProgramRun::ReadRowReport(troops);
  EXPECT_EQ(row.label, "Kept for next turn");
  EXPECT_GT(std::atoi(row.value.c_str()), 0) << row.value;
}

// A World Conquest duel (one computer, the duel map): a turn whose player holds no stars (the
// human's second: its first conquered nothing, so earned none) has a star trade with nothing to
// ask, which passes by itself: the turn goes on to the reinforcements with no click (outside the
// tutorial too).
TEST_F(HudGames, AStarTradeWithNoStarsPassesByItself)
{
  const fs::path report = m_dir.Path() / "report";
  std::string script = "seed 20261215\n" + DuelSetUp() + "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\n" + FastComputerTurns();
  script += "play_passive on\nplay_to_turn_state 12 600000\nplay_to_turn_state 5 600000\nframes 10\nclick_row hud 5\nwait_turn_state 10 120000\nframes 2\n";
  script += "report " + report.string() + "\n" +
            Shot("reinforce.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  EXPECT_EQ(XK::ProgramRun::ReadTroops(report).turn, 10);
}

// The same duel, its human passive: its first turn meets an objective and claims it, its second
// meets none. That turn's claim step has nothing to choose and passes by itself once the move
// step's Continue ends the turn: with no other click the computer plays and the human's third
// turn begins.
TEST_F(HudGames, AClaimStepWithNoObjectiveMetPassesByItself)
{
  std::string script = "seed 20261215\n" + DuelSetUp() + "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\n" + FastComputerTurns();
  script += "play_passive on\nplay_to_turn_state 18 600000\nplay_to_turn_state 14 600000\nframes 10\nclick_row hud 5\n";
  script += "wait_turn_state 5 180000\nquit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::vector<int> humans = Humans();
  ASSERT_EQ(humans.size(), 1u) << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  // Both turns stood in the claim step; only the first claimed.
  EXPECT_EQ(TurnStateCount(UserDir(), humans[0], 18), 2) << XK::ProgramRun::LogLines(UserDir(), "GAME: player");
  const std::string claims = PlayerLine(humans[0], "claimed objective");
  EXPECT_EQ(std::count(claims.begin(), claims.end(), '\n'), 1) << claims;
}

// The Players list opened from the turn panel as the computers' turns begin, and left open: the
// computers play their turns under it (each start, trade and battle moves on as it does under the
// bare panel) and the human's next turn comes with the list still up ("list.png").
TEST_F(HudGames, ComputerTurnsGoOnUnderThePlayersList)
{
  const fs::path report = m_dir.Path() / "report", row = m_dir.Path() / "row";
  std::string script = "seed 20261215\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  script += "wait_turn 600000\nplay_passive on\nplay_turns 1 600000\nclick_row hud 6\nwait_turn 300000\nframes 2\nreport " +
            report.string() + "\npoint_row hud_players 1 " + row.string() + "\n" + Shot("list.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const int turn = ReadTroops(report).turn;
  EXPECT_TRUE(turn == 4 || turn == 5) << "the human's next turn did not begin: turn state " << turn;
  EXPECT_NE(XK::ProgramRun::ReadRowReport(row).label, "") << "the list did not stay open";
}

// In the attack step a click on one of the player's countries that cannot attack (a single
// troop, or no enemy neighbour) says why on the hint line.
TEST_F(HudGames, AClickOnACountryThatCannotAttackSaysWhy)
{
  const fs::path hint = m_dir.Path() / "hint";
  std::string script = "seed 20261215\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  script += "wait_turn 600000\nplay_to_turn_state 12 600000\nframes 20\nclick_country idle\nframes 10\npoint_row hud 9 " + hint.string() +
            "\n" + Shot("refused.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::string line = XK::ProgramRun::ReadRowReport(hint).value;
  EXPECT_TRUE(line == "That country has a single troop: an attack needs two, as one stays behind." ||
              line == "No enemy borders that country: attack from one with an enemy neighbour.")
      << line;
}

// A World Conquest duel (one computer, the duel map) that the human loses: it places its troops
// but never attacks. The game-over box says the human lost to the computer, and gives the
// game's figures as the war record counts them: the troops the human lost, the enemy troops it
// defeated in its defence ("lost.png").
TEST_F(HudGames, TheGameOverBoxOfALostGameSaysSoAndGivesTheGamesFigures)
{
  std::string script = "seed 20261215\n" + DuelSetUp();
  script += "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\n" + FastComputerTurns() + "play_passive on\nplay_game 13 1800000\nwait_row game_over 2 60000\n";
  for (const int row : {1, 4, 5})
    script += "point_row game_over " + std::to_string(row) + " " + (m_dir.Path() / ("row" + std::to_string(row))).string() + "\n";
  script += Shot("lost.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const auto row = [this](int n) { return XK::ProgramRun::ReadRowReport(m_dir.Path() / ("row" + std::to_string(n))); };
  EXPECT_EQ(row(1).label, "You lost to");
  EXPECT_NE(row(1).value, "");
  EXPECT_EQ(row(4).label, "Enemy troops defeated");
  EXPECT_EQ(row(5).label, "Own troops lost");
  EXPECT_GT(std::atoi(row(5).value.c_str()), 0) << row(5).value;
}

// Each battle die on the table, how far its roll has played and how long its roll is ("die SLOT
// SECONDS LENGTH" lines of a report), by slot.
struct DieRoll {
  double seconds = 0.0;
  double length = 0.0;
  bool operator==(const DieRoll&) const = default;
};
std::map<int, DieRoll> DiceRolls(const fs::path& report)
{
  std::map<int, DieRoll> rolls;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    int slot = -1;
    DieRoll roll;
    if (std::sscanf(line.c_str(), "die %d %lf %lf", &slot, &roll.seconds, &roll.length) == 3)
      rolls[slot] = roll;
  }
  return rolls;
}

// The human's first battle, its dice thrown on the board: paused (Escape) while they roll, they
// stand where they were through the 30 frames the paused game draws, and those still rolling roll on once
// the game resumes (shot "paused.png"); a die whose roll had played to its end stays at rest.
// After Resume the dice are read on each of the next frames: the game's clock may take a frame
// or more to run again (a frame can be slow on a busy machine), so the test looks for a frame
// where every rolling die has moved on, not at one fixed moment.
TEST_F(HudGames, PausingWhileTheDiceRollHoldsThemUntilTheGameResumes)
{
  constexpr int kResumedLooks = 120;
  const auto report = [this](const std::string& name) { return "report " + (m_dir.Path() / name).string() + "\n"; };
  std::string script = "seed 20261215\n" + ClassicSetUp() + "pacing 0\nclick_row classic_new 8\nwait_state 11 180000\n";
  script += "wait_turn 600000\nplay_to_turn_state 12 600000\nframes 20\nclick_country front\nframes 10\nclick_country target\n";
  script += "frames 20\nclick_row attack_dialog 6\nwait_dice rolling 60000\nframes 1\nkey escape\nwait_state 12 120000\nframes 2\n" +
            report("held") + "frames 30\n" + report("still") + Shot("paused.png") + "click_row pause_menu 1\nwait_state 11 120000\n";
  for (int look = 0; look < kResumedLooks; ++look)
    script += "frames 1\n" + report("resumed" + std::to_string(look));
  script += "quit\n";
  const XK::ProgramRun::RunResult run = Play(script);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  const std::map<int, DieRoll> held = DiceRolls(m_dir.Path() / "held"), still = DiceRolls(m_dir.Path() / "still");
  ASSERT_FALSE(held.empty()) << "no dice rolled when the game was paused";
  EXPECT_EQ(still, held) << "the dice rolled on during the pause";
  std::map<int, DieRoll> rolling;
  for (const auto& [slot, roll] : held)
    if (roll.seconds < roll.length - 1e-4)
      rolling[slot] = roll;
  ASSERT_FALSE(rolling.empty()) << "every die had come to rest before the pause";
  const auto movedOn = [&rolling](const std::map<int, DieRoll>& resumed) {
    return std::all_of(rolling.begin(), rolling.end(), [&resumed](const auto& die) {
      return resumed.count(die.first) && resumed.at(die.first).seconds > die.second.seconds;
    });
  };
  std::map<int, DieRoll> resumed;
  for (int look = 0; look < kResumedLooks && !movedOn(resumed); ++look)
    resumed = DiceRolls(m_dir.Path() / ("resumed" + std::to_string(look)));
  for (const auto& [slot, roll] : rolling) {
    ASSERT_TRUE(resumed.count(slot)) << "die " << slot << " left the table";
    EXPECT_GT(resumed.at(slot).seconds, roll.seconds) << "die " << slot << " stood still after the game resumed";
  }
}

// A computer player's map-feature zoom says what happens on the HUD's hint line, after its name,
// in the language that runs. World Conquest on Cinder Isles (the map row stepped twice), seeded so
// that a computer moves first: once the capitals stand, its turn opens with the volcano's roll,
// whose zoom the line names while the camera flies there (the script waits for the caption on the
// line, then reads it; shot "volcano.png").
class HudZoomCaptions : public HudGames, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(HudZoomCaptions, AComputersVolcanoZoomIsCaptionedOnTheHintLine)
{
  const auto [language, caption] = GetParam();
  const fs::path hint = m_dir.Path() / "hint";
  std::string script = "seed 20261215\n" + SetUp(1) + "click_row conquest_new 1\nframes 4\nclick_row conquest_new 1\nframes 4\n";
  script += "pacing 0\nclick_row conquest_new 8\nwait_state 11 180000\nplay_turns 1 600000\n";
  script += "wait_row_text hud 9 300000 " + std::string(caption) + "\npoint_row hud 9 " + hint.string() + "\n" + Shot("volcano.png") + "quit\n";
  const XK::ProgramRun::RunResult run = Play(script, language);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(XK::ProgramRun::ScriptProblems(UserDir()), "");
  ASSERT_NE(XK::ProgramRun::LogLines(UserDir(), "a computer player)"), "") << "the human moved first";
  const std::string value = XK::ProgramRun::ReadRowReport(hint).value;
  EXPECT_NE(value.find(caption), std::string::npos) << value;
}

INSTANTIATE_TEST_SUITE_P(EnglishAndGerman, HudZoomCaptions,
                         ::testing::Values(std::pair<const char*, const char*>{"", "stirs the volcano, but it stays quiet."},
                                           std::pair<const char*, const char*>{"-german", "weckt den Vulkan, doch er bleibt ruhig."}));

} // namespace HudGameTests
