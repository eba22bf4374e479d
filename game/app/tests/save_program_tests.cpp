// Saved games through the whole program: a Classic game saved from the pause menu on the
// human's turn, the program quit, started again, "Load game" naming it and resuming the same
// turn; and a save the store cannot write.
//
// The game is the shortest road to a human's turn that may be saved: one human and one computer
// on Frostmere (the smallest board offered in Classic), the countries dealt at random (no placing
// by hand), battles not animated, the computer at full pace, in a 640 x 360 window (the software
// rasteriser's frames cost by the pixel).
#include "game/app/tests/program_run.h"
#include "game/app/tests/profile_file.h"

#include "game/profiles/save_game_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace XK::ProgramRun {
namespace {

// The turn panel of the HUD (content Lube hud.lua, kept to the window's top right corner): canvas
// x 948 to 1268, its player, phase and troops lines and its next-step row from y 16 to 240 (in
// Classic, which has no stars line, the next step's row is the fourth, about y 149 to 183); a
// focused row is lit.
constexpr std::array<int, 3> kPanelRowLit = {226, 190, 104};
// The ink of a menu row without the focus and with it (content Lube fe_look.lua).
constexpr std::array<int, 3> kRowInk = {236, 236, 240};
constexpr std::array<int, 3> kLitRowInk = {22, 24, 36};
// Each run starts the program and builds or loads a game; the slowest seen under the sanitizer
// on a loaded machine are well inside this.
constexpr int kPlayingRunSeconds = 240;

class SavedGame : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    // Both runs read the display settings from the user folder.
    SmallWindow(m_dir);
  }

  RunResult Run(const char* name, const std::string& script)
  {
    return RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script(name, script), kPlayingRunSeconds);
  }
};

TEST_F(SavedGame, SavedFromThePauseMenuResumesTheSameTurnAfterARestart)
{
  // The HUD's "Menu" row opens the pause menu, whose second row is "Save and quit".
  const std::string save = StartClassicGameScript() + "wait_turn 180000\nframes 20\n" + ShotTo("saved_turn.png") +
                           "click_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\n"
                           "wait_state 6 300000\nframes 10\nquit\n";
  const RunResult saved = Run("save.txt", save);
  EXPECT_EQ(saved.status, 0) << saved.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const std::vector<int> first = States(UserDir());
  EXPECT_TRUE(Follows(first, {11, 12, 13, 5, 6})) << StatesText(first);
  const std::string saveLine = LogLines(UserDir(), "SAVE: ");
  const bool savedAfterFlight = saveLine.find("saved after the opening flight") != std::string::npos;
  EXPECT_NE(saveLine, "") << "the game was not saved";

  // Load game, then its quick-game slot (where a game that is not a campaign mission is saved).
  const std::string load = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 3\nframes 6\n" + ShotTo("load_game.png") +
                           "click_row load_game 2\n"
                           "wait_state 11 120000\nwait_turn 120000\nframes 20\n" +
                           ShotTo("loaded_turn.png") + "quit\n";
  const RunResult loaded = Run("load.txt", load);
  EXPECT_EQ(loaded.status, 0) << loaded.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  // A game saved after the opening flight resumes without it, one saved during it (a slow
  // machine reaches the human's turn first) with it.
  EXPECT_NE(LogLines(UserDir(), "LOAD: ").find(savedAfterFlight ? "without the opening flight" : "with the opening flight"),
            std::string::npos)
      << saveLine << LogLines(UserDir(), "LOAD: ");

  // The quick-game slot's line names the game (its map, whose turn, when it was saved): text
  // that reaches well left of where "Empty" would begin. (The screen's rows are 66 canvas
  // pixels high, one every 74 from y 150.)
  Picture loadScreen;
  ASSERT_TRUE(ReadShot("load_game.png", &loadScreen)) << loaded.out;
  KeepShot("load_game.png", "program_load_game.png");
  // The row is lit when the pointer rests on it.
  EXPECT_TRUE(CanvasHasInk(loadScreen, kRowInk, 280, 232, 440, 282, 30) || CanvasHasInk(loadScreen, kLitRowInk, 280, 232, 440, 282, 30))
      << "the quick-game slot says nothing of its game";

  Picture before, after;
  ASSERT_TRUE(ReadShot("saved_turn.png", &before)) << saved.out;
  ASSERT_TRUE(ReadShot("loaded_turn.png", &after)) << loaded.out;
  KeepShot("saved_turn.png", "program_saved_turn.png");
  KeepShot("loaded_turn.png", "program_loaded_turn.png");
  int differing = 0, lit = 0;
  for (int y = 16; y < 240; ++y)
    for (int x = 952; x < 1264; ++x) {
      differing += !Close(before.Panel(x, y), after.Panel(x, y), 30);
      lit += Close(after.Panel(x, y), kPanelRowLit, 30);
    }
  EXPECT_LT(differing, 40) << "the turn panel reads differently after the load";
  EXPECT_GT(lit, 1000) << "the next step is not offered after the load";
}

// The report's first line with its camera figures left out: the program state, the human's turn
// state, the troops to place and the current player.
std::string ReportedMoment(const fs::path& report)
{
  std::ifstream in(report);
  std::string line;
  std::getline(in, line);
  return line.substr(0, line.find(" labels "));
}

// A World Conquest game on Proving Grounds with a dealt board, saved at the human's "Your turn
// begins" of the set-up (before the capital is placed), loads back into that moment: the same
// step and player, the panel offering the step (shots "setup_saved.png", "setup_loaded.png").
TEST_F(SavedGame, ASaveAtTheSetUpsTurnStartLoadsBackIntoIt)
{
  const fs::path savedReport = m_dir.Path() / "saved.txt", loadedReport = m_dir.Path() / "loaded.txt";
  const std::string save = "seed 3\n" + std::string(kToMainMenu) + QuickGameFromMainMenu(1, "conquest_new", {3, -1, -1, 1, 7}) +
                           "wait_turn 120000\nframes 20\nreport " + savedReport.string() + "\n" + ShotTo("setup_saved.png") +
                           "click_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\nwait_state 6 300000\nframes 10\nquit\n";
  const RunResult saved = Run("save.txt", save);
  ASSERT_EQ(saved.status, 0) << saved.out;
  ASSERT_NE(LogLines(UserDir(), "SAVE: "), "") << "the game was not saved";
  const std::string moment = ReportedMoment(savedReport);
  ASSERT_NE(moment.find(" turn 5 "), std::string::npos) << moment;

  const std::string load = std::string(kToMainMenu) + "click_row main 3\nframes 6\nclick_row load_game 2\nwait_state 11 120000\n"
                           "wait_turn 120000\nframes 20\nreport " + loadedReport.string() + "\n" + ShotTo("setup_loaded.png") + "quit\n";
  const RunResult loaded = Run("load.txt", load);
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_EQ(LogLines(UserDir(), "saved game refused"), "");
  EXPECT_EQ(ReportedMoment(loadedReport), moment);
  KeepShot("setup_saved.png", "program_setup_saved.png");
  KeepShot("setup_loaded.png", "program_setup_loaded.png");
}

// The report's lines of one kind ("view", "site", "troops"), in order.
std::vector<std::string> ReportLines(const fs::path& report, const std::string& kind)
{
  std::vector<std::string> lines;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kind + " ", 0) == 0)
      lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A World Conquest game on Proving Grounds (one human, one computer, seeded), saved on the
// human's turn once the capitals stand and the play has taken countries, then loaded: from the
// first frame of the loaded game the board view shows what it showed when saved, each country's
// troop label and the capital and city models on it, and the sites' holders, not only the same
// rules' state.
TEST_F(SavedGame, ALoadedGameShowsTheBoardViewAsItWasSaved)
{
  const fs::path savedReport = m_dir.Path() / "saved.txt", firstReport = m_dir.Path() / "first.txt",
                 loadedReport = m_dir.Path() / "loaded.txt";
  std::string save = "seed 3\nwait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 2\nframes 6\nclick_row quick_game 1\nframes 6\n";
  // Computers from two to one (once on, twice back: a count stops at its ends), then the map.
  for (const int row : {3, -1, -1, 1, 7})
    save += row < 0 ? std::string("key left\nframes 4\n") : "click_row conquest_new " + std::to_string(row) + "\nframes 4\n";
  save += "pacing 0\nclick_row conquest_new 8\nwait_state 11 120000\nplay_turns 2 900000\nwait_turn 600000\nframes 20\nreport " +
          savedReport.string() + "\n" + ShotTo("view_saved.png") +
          "click_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\nwait_state 6 300000\nframes 10\nquit\n";
  const RunResult saved = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("save.txt", save), 900);
  ASSERT_EQ(saved.status, 0) << saved.out;
  ASSERT_NE(LogLines(UserDir(), "SAVE: "), "") << "the game was not saved";

  const std::string load = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 3\nframes 6\nclick_row load_game 2\n"
                           "wait_state 11 120000\nframes 1\nreport " + firstReport.string() + "\n" + ShotTo("view_first.png") +
                           "wait_turn 120000\nframes 20\nreport " + loadedReport.string() + "\n" + ShotTo("view_loaded.png") + "quit\n";
  const RunResult loaded = Run("load.txt", load);
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  KeepShot("view_saved.png", "program_view_saved.png");
  KeepShot("view_first.png", "program_view_first.png");
  KeepShot("view_loaded.png", "program_view_loaded.png");

  const std::vector<std::string> view = ReportLines(savedReport, "view");
  ASSERT_FALSE(view.empty());
  int capitals = 0;
  for (const std::string& line : view) {
    std::istringstream fields(line);
    std::string word;
    int continent = 0, country = 0, label = 0, capital = 0;
    fields >> word >> continent >> country >> label >> capital;
    capitals += capital > 0;
  }
  EXPECT_EQ(capitals, 2) << "both players' capitals stand on the saved board";
  EXPECT_EQ(ReportLines(loadedReport, "view"), view) << "label, capital and city models per country";
  EXPECT_EQ(ReportLines(loadedReport, "site"), ReportLines(savedReport, "site"));
  EXPECT_EQ(ReportLines(loadedReport, "troops"), ReportLines(savedReport, "troops"));
  // The first frame already shows the saved troop numbers.
  EXPECT_EQ(ReportLines(firstReport, "view"), view);
}

// The pointer resting on Kelpstrand (continent 1, country 3) of Proving Grounds.
constexpr const char* kRestOnKelpstrand = "hover_country 1 3\nframes 10\n";

// Every country of a loaded World Conquest game on Proving Grounds (every kind of map feature; one
// human, one computer) is drawn as it was when saved: its land's colour, its feature models,
// airfield and freeze, its badge and the figure on it. Seed 13 deals the computer all three
// crypts; the human places its troops, passes its attacks by (the panel's next-step row) and
// plays its move, so the computer keeps them, takes countries and freezes one of the human's,
// which stays frozen over the human's turn that is saved (a frozen country lost its colour, models
// and badge on a load), and its crypts glow awake from that freeze on (the glow went on a load). Both reports are taken with the pointer resting on Kelpstrand: the hover
// lights a country and its continent. Shots "drawn_saved.png", "drawn_loaded.png".
TEST_F(SavedGame, ALoadedGameDrawsEveryCountryAsItWasSaved)
{
  const fs::path savedReport = m_dir.Path() / "saved.txt", loadedReport = m_dir.Path() / "loaded.txt";
  const std::string save = "seed 13\n" + std::string(kToMainMenu) + QuickGameFromMainMenu(1, "conquest_new", {3, -1, -1, 1, 7}) +
                           "play_turns 1 900000\nplay_to_turn_state 12 300000\nframes 10\nclick_row hud 5\nplay_turns 1 300000\n"
                           "wait_turn 600000\nframes 20\n" + kRestOnKelpstrand + "report " + savedReport.string() + "\n" +
                           ShotTo("drawn_saved.png") +
                           "click_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\nwait_state 6 300000\nframes 10\nquit\n";
  const RunResult saved = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script("save.txt", save), 900);
  ASSERT_EQ(saved.status, 0) << saved.out;
  ASSERT_NE(LogLines(UserDir(), "SAVE: "), "") << "the game was not saved";

  const std::string load = std::string(kToMainMenu) + "click_row main 3\nframes 6\nclick_row load_game 2\nwait_state 11 120000\n"
                           "wait_turn 120000\nframes 20\n" + kRestOnKelpstrand + "report " + loadedReport.string() + "\n" +
                           ShotTo("drawn_loaded.png") + "quit\n";
  const RunResult loaded = Run("load.txt", load);
  ASSERT_EQ(loaded.status, 0) << loaded.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("drawn_saved.png", "program_drawn_saved.png");
  KeepShot("drawn_loaded.png", "program_drawn_loaded.png");

  const std::vector<std::string> drawn = ReportLines(savedReport, "draw");
  ASSERT_EQ(drawn.size(), 20u);
  int frozen = 0, awake = 0;
  for (const std::string& line : drawn) {
    std::istringstream fields(line);
    std::string word;
    int continent = 0, country = 0, red = 0, green = 0, blue = 0, models = 0, airfield = 0, ice = 0, badge = 0, figure = 0, glow = 0;
    fields >> word >> continent >> country >> red >> green >> blue >> models >> airfield >> ice >> badge >> figure >> glow;
    frozen += ice;
    awake += glow;
    EXPECT_EQ(badge, 1) << line << ": every country holds troops, so every badge shows, not only the one under the pointer";
  }
  ASSERT_EQ(frozen, 1) << "the computer's freeze stands on the saved board";
  ASSERT_EQ(awake, 3) << "the computer's three crypts woke at its freeze";
  EXPECT_EQ(ReportLines(loadedReport, "selected"), ReportLines(savedReport, "selected"));
  EXPECT_EQ(ReportLines(loadedReport, "draw"), drawn) << "colour, feature models, airfield, freeze, badge, figure and crypt glow per country";
}

// A saved-games file ("online/cloud/game_data.sav" in the user folder) holding `record` in
// slot 1, sealed with the store's checksum.
std::vector<uint8_t> SealedSaveFile(const std::vector<uint8_t>& record)
{
  std::vector<uint8_t> file(XK::CSaveGameStore::kSaveFileSize, 0);
  file[4] = 2;  // the slot mask: slot 1
  std::copy(record.begin(), record.end(), file.begin() + 8 + XK::CSaveGameStore::kRecordSize);
  SealSaveFile(&file);
  return file;
}

// A record with its marker and `byte` at each other offset.
std::vector<uint8_t> MarkedRecord(uint8_t (*byte)(size_t offset))
{
  std::vector<uint8_t> record(XK::CSaveGameStore::kRecordSize);
  for (size_t i = 0; i < record.size(); ++i)
    record[i] = byte(i);
  record[XK::CSaveGameStore::kRecordMarkerOffset] = XK::CSaveGameStore::kRecordMarker & 0xFF;
  record[XK::CSaveGameStore::kRecordMarkerOffset + 1] = XK::CSaveGameStore::kRecordMarker >> 8;
  return record;
}

// The saved games the player had: slot 1 holding a game whose record bytes count up.
std::vector<uint8_t> PreviousSaveFile()
{
  return SealedSaveFile(MarkedRecord([](size_t i) { return static_cast<uint8_t>(i); }));
}

std::vector<uint8_t> FileBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The account the program runs under when the test runs as root, whom permissions do not stop.
constexpr uid_t kUnprivileged = 65534;

// "Save and quit" where the store cannot write (its folder read-only for the program: the
// program runs under an unprivileged account when the test runs as root) says that the save
// failed, keeps the game going, and leaves the saved games the player had as they were.
// Shot "save_failed.png".
TEST_F(SavedGame, ASaveTheStoreCannotWriteSaysSoAndKeepsThePreviousSave)
{
  const fs::path cloud = fs::path(UserDir()) / "online" / "cloud";
  fs::create_directories(cloud);
  const std::vector<uint8_t> previous = PreviousSaveFile();
  std::ofstream(cloud / XK::kSaveFileName, std::ios::binary)
      .write(reinterpret_cast<const char*>(previous.data()), static_cast<std::streamsize>(previous.size()));
  std::string runAs;
  if (geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null") != 0)
      GTEST_SKIP() << "no setpriv to run the program without root's rights";
    // The account owns the test's folder (the user folder, the script, the shots) but cannot
    // write the store's folder.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_dir.Path()))
      ASSERT_EQ(lchown(entry.path().c_str(), kUnprivileged, kUnprivileged), 0) << entry.path();
    ASSERT_EQ(chown(m_dir.Path().c_str(), kUnprivileged, kUnprivileged), 0);
    runAs = "setpriv --reuid=" + std::to_string(kUnprivileged) + " --regid=" + std::to_string(kUnprivileged) +
            " --clear-groups env";
  }
  fs::permissions(cloud, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  const std::string script =
      Script("save.txt", StartClassicGameScript() + "wait_turn 180000\nframes 20\nclick_row hud 8\nwait_state 12 60000\nframes 4\n"
                                                    "click_row pause_menu 2\nframes 20\n" + ShotTo("save_failed.png") +
                                                    "click_row fe_dialog 2\nframes 6\nquit\n");
  const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + script,
                                    kPlayingRunSeconds, runAs);
  // The test's folder is removed whole at the end: the store's folder takes writes again.
  fs::permissions(cloud, fs::perms::owner_write, fs::perm_options::add);
  // The script waits for the message's "OK" row: a run that never showed it fails.
  EXPECT_EQ(run.status, 0) << "the message never came: " << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  // The log and the message give the system's reason (the test runs the program where its
  // folder is not writable).
  EXPECT_NE(LogLines(UserDir(), "the saved game could not be written (Permission denied); the last save stays"), "")
      << LogLines(UserDir(), "SAVE");
  const std::vector<int> trace = States(UserDir());
  EXPECT_FALSE(Follows(trace, {12, 13})) << "the game ended: " << StatesText(trace);
  EXPECT_EQ(FileBytes(cloud / XK::kSaveFileName), previous) << "the previous saved games changed";
  for (const fs::directory_entry& entry : fs::directory_iterator(cloud))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  KeepShot("save_failed.png", "program_save_failed.png");
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Whether the texts appear in the output in this order.
bool InOrder(const std::string& out, std::initializer_list<const char*> texts)
{
  size_t at = 0;
  for (const char* text : texts) {
    at = out.find(text, at);
    if (at == std::string::npos)
      return false;
    at += std::strlen(text);
  }
  return true;
}

int Count(const std::string& out, const std::string& text)
{
  int count = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size()))
    ++count;
  return count;
}

// A damaged saved-games file is told at start-up (state 4) and again when Load Game opens, and
// kept aside byte for byte; a sound file whose saved game the record checks refuse shows that
// slot as damaged and says so when it is chosen, instead of leaving for a load that fails.
// Shots "corrupt_at_start.png", "load_corrupt.png", "slot_damaged.png", "load_damaged.png".
TEST_F(SavedGame, DamagedSavedGamesAreToldAndKeptAside)
{
  const fs::path cloud = fs::path(UserDir()) / "online" / "cloud";
  fs::create_directories(cloud);
  std::vector<uint8_t> truncated = PreviousSaveFile();
  truncated.resize(1000);
  WriteBytes(cloud / XK::kSaveFileName, truncated);
  const RunResult told = Run("told.txt", "wait_state 4 60000\nframes 10\n" + ShotTo("corrupt_at_start.png") +
                                             "click_row fe_dialog 2\nwait_state 5 60000\nframes 10\nkey return\nframes 6\n"
                                             "click_row main 3\nframes 10\n" + ShotTo("load_corrupt.png") +
                                             "click_row fe_dialog 2\nframes 6\n" + ShotTo("slot_of_damaged_file.png") +
                                             "click_row load_game 2\nframes 6\nclick_row fe_dialog 2\nframes 6\nquit\n");
  // The script waits for each message's "OK" row: a run that never showed one fails. Each box
  // is printed on standard error too: the start-up one, Load Game's, then the slot's (the file
  // cut short still marks slot 1 as saved: it reads "Damaged").
  EXPECT_EQ(told.status, 0) << told.out;
  EXPECT_TRUE(InOrder(told.out, {"The saved games are damaged", "The saved games are damaged", "This saved game is damaged"}))
      << told.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_TRUE(Follows(States(UserDir()), {3, 4, 5})) << StatesText(States(UserDir()));
  EXPECT_EQ(FileBytes(cloud / XK::kDamagedSaveFileName), truncated);
  EXPECT_EQ(FileBytes(cloud / XK::kSaveFileName), truncated) << "the damaged file was written over";
  KeepShot("corrupt_at_start.png", "program_corrupt_at_start.png");
  KeepShot("load_corrupt.png", "program_load_corrupt.png");
  KeepShot("slot_of_damaged_file.png", "program_slot_of_damaged_file.png");

  // The checksum holds, the quick-game slot's record does not (it counts up from 0).
  fs::remove(cloud / XK::kDamagedSaveFileName);
  const std::vector<uint8_t> refused = PreviousSaveFile();
  WriteBytes(cloud / XK::kSaveFileName, refused);
  const RunResult chosen = Run("chosen.txt", "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 3\nframes 10\n" +
                                                 ShotTo("slot_damaged.png") + "click_row load_game 2\nframes 10\n" +
                                                 ShotTo("load_damaged.png") + "click_row fe_dialog 2\nframes 6\nquit\n");
  EXPECT_EQ(chosen.status, 0) << chosen.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  const std::vector<int> trace = States(UserDir());
  EXPECT_FALSE(Follows(trace, {10})) << "left for a load that cannot work: " << StatesText(trace);
  EXPECT_NE(LogLines(UserDir(), "LOAD: [slot 1] the saved game is damaged"), "");
  EXPECT_EQ(FileBytes(cloud / XK::kDamagedSaveFileName), refused);
  KeepShot("slot_damaged.png", "program_slot_damaged.png");
  KeepShot("load_damaged.png", "program_load_damaged.png");
}

// A sealed record that decodes but that the load's check refuses (rules variant 0, game type 0):
// choosing it says the game could not be loaded, the slot reads "Damaged" from then on and says
// so when chosen again, and the saved games are kept aside. Shot "refused_slot.png".
TEST_F(SavedGame, ASavedGameTheLoadRefusesSaysSoAndReadsDamaged)
{
  const fs::path cloud = fs::path(UserDir()) / "online" / "cloud";
  fs::create_directories(cloud);
  const std::vector<uint8_t> refused = SealedSaveFile(MarkedRecord([](size_t i) { return uint8_t(i == 20 ? 1 : 0); }));
  WriteBytes(cloud / XK::kSaveFileName, refused);
  const RunResult run = Run("refused.txt", "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 3\nframes 10\n"
                                           "click_row load_game 2\nclick_row fe_dialog 2\nframes 6\nclick_row main 3\nframes 10\n" +
                                           ShotTo("refused_slot.png") + "click_row load_game 2\nframes 6\nclick_row fe_dialog 2\nframes 6\nquit\n");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  EXPECT_TRUE(InOrder(run.out, {"The saved game could not be loaded.", "This saved game is damaged"})) << run.out;
  EXPECT_NE(LogLines(UserDir(), "saved game refused: rules variant 0"), "");
  EXPECT_EQ(FileBytes(cloud / XK::kDamagedSaveFileName), refused);
  KeepShot("refused_slot.png", "program_refused_slot.png");
}

// Damaged profile files (a flipped bit in the first profile's data record, the second's cut
// short) are kept aside byte for byte at start-up and told, each once, in the player's language
// (French here), the log naming each file and its damage. Shot "profile_damaged.png".
TEST_F(SavedGame, DamagedProfileFilesAreToldAndKeptAside)
{
  const fs::path cloud = fs::path(UserDir()) / "online" / "cloud";
  fs::create_directories(cloud);
  // A sealed profile file of zero parts (name 44 bytes, settings 4,136, data 380, each followed
  // by its checksum), then a bit flipped in its data record.
  std::vector<uint8_t> first(XK::CSaveGameStore::kProfileFileSize, 0), second(3000, 7);
  for (const auto& [offset, size] : {std::pair<size_t, size_t>{0, 44}, {48, 4136}, {4188, 380}}) {
    const uint32_t sum = xk_SaveGame_Checksum(first.data() + offset, size);
    for (size_t i = 0; i < 4; ++i)
      first[offset + size + i] = static_cast<uint8_t>(sum >> (8 * i));
  }
  first[4300] ^= 0x10;
  WriteBytes(cloud / XK::kProfileFileName, first);
  WriteBytes(cloud / "game_prof_2.sav", second);
  const RunResult run = RunTolmaran(m_display.Name(), "-window -french -userdir " + UserDir() + " -inputscript " +
                                                          Script("told.txt", "wait_state 4 60000\nframes 10\n" + ShotTo("profile_damaged.png") +
                                                                                 "click_row fe_dialog 2\nframes 6\nclick_row fe_dialog 2\n"
                                                                                 "wait_state 5 60000\nframes 10\nkey return\nframes 10\nquit\n"),
                                    kPlayingRunSeconds);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(InOrder(run.out, {"Le fichier de profil game_prof.sav est endommagé", "Le fichier de profil game_prof_2.sav est endommagé"}))
      << run.out;
  EXPECT_EQ(Count(run.out, "Le fichier de profil"), 2) << run.out;
  EXPECT_NE(LogLines(UserDir(), "[game_prof.sav] damaged (the data record does not match its checksum); kept aside"), "");
  EXPECT_NE(LogLines(UserDir(), "[game_prof_2.sav] damaged (3000 bytes where 4576 belong); kept aside"), "");
  EXPECT_EQ(FileBytes(cloud / XK::kDamagedProfileFileName), first);
  EXPECT_EQ(FileBytes(cloud / "game_prof_2-damaged.sav"), second);
  KeepShot("profile_damaged.png", "program_profile_damaged.png");
}

// Save and quit while a battle's dice roll (the human's first attack, one round rolled, paused
// with P while the dice are thrown) is refused with the "Not now" line and the game goes on; the
// round's losses stand, and a save once the round is finished loads back with them: a load never
// throws the dice again. Shot "roll_refused.png".
TEST_F(SavedGame, SaveAndQuitWhileTheDiceRollIsRefusedAndTheRollStands)
{
  const fs::path before = m_dir.Path() / "before.txt", rolling = m_dir.Path() / "rolling.txt", refusal = m_dir.Path() / "refusal.txt",
                 rolled = m_dir.Path() / "rolled.txt", loaded = m_dir.Path() / "loaded.txt";
  // Battle animations stay on: the dice are thrown on the board and the round waits for them.
  std::string save = "seed 20261215\n" + std::string(kToMainMenu) + QuickGameFromMainMenu(3, "classic_new", {3, -3, -3, 1}) +
                     "wait_turn 180000\nplay_to_turn_state 12 600000\nframes 20\nclick_country front\nframes 10\nclick_country target\n"
                     "frames 20\nreport " + before.string() + "\nclick_row attack_dialog 6\nreport " + rolling.string() +
                     "\nkey 25\nwait_state 12 60000\nclick_row pause_menu 2\nframes 10\n" + PointRow("fe_dialog", 1, "refusal.txt") +
                     ShotTo("roll_refused.png") + "click_row fe_dialog 2\nframes 4\nclick_row pause_menu 1\n";
  // The round finished, the turn waits for the player (on the board, or in the attack dialog
  // for the next round: P pauses over it).
  save += "wait_turn 600000\nframes 20\nreport " + rolled.string() + "\nkey 25\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\n"
          "wait_state 6 300000\nframes 10\nquit\n";
  const RunResult saved = Run("save.txt", save);
  ASSERT_EQ(saved.status, 0) << saved.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("roll_refused.png", "program_roll_refused.png");
  ASSERT_EQ(ReportedMoment(rolling).substr(0, 16), "state 11 turn 22") << "the dice are not rolling";
  EXPECT_EQ(ReadRowReport(refusal).label.rfind("Not now:", 0), 0u) << ReadRowReport(refusal).label;
  const std::string saves = LogLines(UserDir(), "SAVE: [slot");
  ASSERT_NE(saves, "") << "the game was not saved once the round was finished";
  EXPECT_EQ(std::count(saves.begin(), saves.end(), '\n'), 1) << saves;
  EXPECT_NE(ReportLines(rolled, "troops"), ReportLines(before, "troops")) << "the round cost no troops";

  const std::string load = std::string(kToMainMenu) + "click_row main 3\nframes 6\nclick_row load_game 2\nwait_state 11 120000\n"
                           "wait_turn 120000\nframes 20\nreport " + loaded.string() + "\nquit\n";
  const RunResult resumed = Run("load.txt", load);
  ASSERT_EQ(resumed.status, 0) << resumed.out;
  EXPECT_EQ(ReportLines(loaded, "troops"), ReportLines(rolled, "troops")) << "the load undid the roll";
}

// Leaving a game asks first. A new game's question says it will not be saved; a game loaded from
// a saved game says that its saved game is deleted too, and leaving it does delete it: Load Game
// reads "Empty" for its slot. Shot "resumed_question.png".
TEST_F(SavedGame, LeavingALoadedGameSaysItsSavedGameIsDeleted)
{
  // The question answered No, then the game saved.
  const std::string save = StartClassicGameScript() + "wait_turn 180000\nframes 20\nclick_row hud 8\nwait_state 12 60000\nframes 4\n"
                           "click_row pause_menu 6\nframes 4\n" + PointRow("fe_question", 1, "new_question.txt") +
                           "click_row fe_question 3\nframes 4\nclick_row pause_menu 2\nwait_state 6 300000\nframes 10\nquit\n";
  const RunResult saved = Run("save.txt", save);
  ASSERT_EQ(saved.status, 0) << saved.out;
  ASSERT_NE(LogLines(UserDir(), "SAVE: "), "") << "the game was not saved";
  EXPECT_EQ(ReadRow("new_question.txt").label, "Leave this game? It will not be saved, and it counts as lost.");

  const std::string leave = std::string(kToMainMenu) + "click_row main 3\nframes 6\nclick_row load_game 2\nwait_state 11 120000\n"
                            "wait_turn 120000\nframes 20\nclick_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 6\nframes 4\n" +
                            PointRow("fe_question", 1, "resumed_question.txt") + ShotTo("resumed_question.png") +
                            "click_row fe_question 2\nwait_state 6 300000\nframes 10\nclick_row main 3\nframes 6\n" +
                            PointRow("load_game", 2, "slot.txt") + "quit\n";
  const RunResult left = Run("leave.txt", leave);
  ASSERT_EQ(left.status, 0) << left.out;
  EXPECT_EQ(ScriptProblems(UserDir()), "");
  KeepShot("resumed_question.png", "program_resumed_question.png");
  EXPECT_EQ(ReadRow("resumed_question.txt").label,
            "Leave this game? It will not be saved, it counts as lost, and the saved game it was loaded from will be deleted.");
  EXPECT_EQ(ReadRow("slot.txt").value, "Empty");
}

} // namespace
} // namespace XK::ProgramRun
