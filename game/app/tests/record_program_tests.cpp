// A game's record through the whole program: a Classic game of one human and one computer
// played to its end, quit half-way, or saved, resumed and finished; then the Statistics screen.
// The profile's record is read from the log line the program writes when it stores the
// profile ("RECORD: profile N: played P won W lost L, maps played 0x... won 0x..."), and the
// screen is kept as "record_program_shots/<test>/war_record.png" to be looked at. The game's
// random draws are seeded, so a run can be repeated; what the tests check holds whoever wins.
// A ranked duel of two programs over a hub ends in the hub's boards and the Leaderboards screen.
#include "game/app/tests/network_program_run.h"
#include "game/app/tests/program_hub.h"
#include "game/app/tests/profile_file.h"
#include "tools/hub/hub_leaderboards.h"
#include "tools/hub/hub_server.h"

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace XK::ProgramRun {
namespace {

// A quick run builds the game and leaves it; a whole game on the software rasteriser takes
// minutes: its play, with the five minutes around it, fits in the test's CTest entry.
constexpr int kQuickRunSeconds = 300;
constexpr int kGameSeconds = 800;

struct Record {
  int played = -1, won = -1, lost = -1;
  unsigned mapsPlayed = 0, mapsWon = 0;
};

int Bits(unsigned mask)
{
  int bits = 0;
  for (; mask; mask &= mask - 1)
    ++bits;
  return bits;
}

class RecordRuns : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }

  // Back in the main menu: the Statistics screen, its shot, and the end of the run.
  std::string ShowRecord() const { return "frames 10\nclick_row main 7\nframes 20\n" + ShotTo("war_record.png") + "quit\n"; }

  RunResult Run(const char* name, const std::string& script, int seconds, const std::string& environment = "")
  {
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script(name, script), seconds,
                                      "LP_NUM_THREADS=2 " + environment);
    const fs::path kept = fs::path("record_program_shots") / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(kept);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_dir.Path()))
      if (entry.path().extension() == ".png")
        fs::copy_file(entry.path(), kept / entry.path().filename(), fs::copy_options::overwrite_existing);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    return run;
  }

  // The records stored so far, in the order the log has them.
  std::vector<Record> Records() const
  {
    std::vector<Record> records;
    std::istringstream lines(LogLines(UserDir(), "RECORD: profile"));
    for (std::string line; std::getline(lines, line);) {
      Record r;
      int profile = -1;
      if (std::sscanf(line.c_str(), "RECORD: profile %d: played %d won %d lost %d, maps played 0x%x won 0x%x", &profile, &r.played, &r.won,
                      &r.lost, &r.mapsPlayed, &r.mapsWon) == 6)
        records.push_back(r);
    }
    return records;
  }

  // Whether the local human won the game the log ended last.
  bool HumanWon() const
  {
    int human = -1, winner = -2;
    std::istringstream humans(LogLines(UserDir(), " is a local human"));
    for (std::string line; std::getline(humans, line);)
      std::sscanf(line.c_str(), "GAME: player %d", &human);
    std::istringstream ends(LogLines(UserDir(), "GAME: the game ended; player"));
    for (std::string line; std::getline(ends, line);)
      std::sscanf(line.c_str(), "GAME: the game ended; player %d won", &winner);
    return human >= 0 && human == winner;
  }

  // One game played to its end on one map, won or lost as the log says.
  void ExpectOneGameFinished(const Record& r) const
  {
    const bool won = HumanWon();
    EXPECT_EQ(r.played, 1);
    EXPECT_EQ(r.won, won ? 1 : 0);
    EXPECT_EQ(r.lost, won ? 0 : 1);
    EXPECT_EQ(Bits(r.mapsPlayed), 1);
    EXPECT_EQ(r.mapsWon, won ? r.mapsPlayed : 0u);
  }

  std::string PlayToTheEnd() const { return "play_game 6 " + std::to_string(kGameSeconds * 1000) + "\n"; }
};

// The seed of the game's random draws (the dice, the computer's choices) in every run.
const std::string kSeed = "seed 20261215\n";

} // namespace

// Leaving a game from its pause menu ("Quit game", confirmed): the question says when the leave
// counts as a game lost, and the record keeps what it said. A quick game against the computer, a
// hot-seat game of two humans and a career mission count as a game played and lost, their map
// played and not won; the tutorial, a lesson, counts nothing. The pause menu offers "Computer
// turns" only where a computer plays. Shots "<game>_pause.png", "<game>_question.png" and the
// Statistics screen after the leave, "<game>_war_record.png".
class GameRecordProgram : public RecordRuns {};

TEST_F(GameRecordProgram, ALeaveIsRecordedAsItsQuestionSays)
{
  const std::string toCampaign = "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 6\nclick_row main 1\nframes 10\n";
  struct Leave {
    const char* game;
    std::string start;  // to a moment of play where the HUD's menu may be clicked
    bool lost, computer;
  };
  const Leave leaves[] = {
      {"quick", kSeed + StartClassicGameScript() + "wait_turn 180000\nframes 10\n", true, true},
      // Humans stepped from one to two, computers from two to none.
      {"hot_seat", kSeed + kToMainMenu + QuickGameFromMainMenu(3, "classic_new", {2, 3, -3, -3, -3}) + "play_to_turn_state 10 600000\nframes 10\n",
       true, false},
      {"tutorial", toCampaign + "click_row career_new 5\nwait_state 11 180000\nwait_row tutorial_tip 2 300000\nclick_row tutorial_tip 2\nframes 10\n",
       false, true},
      {"mission", toCampaign + "click_row career_new 3\nframes 30\nkey return\nwait_turn 300000\nframes 10\n", true, true},
  };
  for (const Leave& leave : leaves) {
    SCOPED_TRACE(leave.game);
    FreshUserDir(m_dir);
    const std::string game = leave.game;
    Run((game + ".txt").c_str(),
        leave.start + "click_row hud 8\nwait_state 12 60000\nframes 6\n" + PointRow("pause_menu", 3, game + "_row3") +
            PointRow("pause_menu", 4, game + "_row4") + PointRow("pause_menu", 6, game + "_row6") + ShotTo((game + "_pause.png").c_str()) +
            "click_row pause_menu 6\nframes 6\n" + PointRow("fe_question", 1, game + "_question") + ShotTo((game + "_question.png").c_str()) +
            "click_row fe_question 2\nwait_state 6 300000\nframes 10\nclick_row main 7\nframes 20\n" +
            ShotTo((game + "_war_record.png").c_str()) + "quit\n",
        kQuickRunSeconds);
    // "Computer turns" (row 5) takes a place between Controls (4) and Quit (6) only where a
    // computer plays.
    const int step = ReadRow(game + "_row4").middle[1] - ReadRow(game + "_row3").middle[1];
    EXPECT_NEAR(ReadRow(game + "_row6").middle[1] - ReadRow(game + "_row4").middle[1], (leave.computer ? 2 : 1) * step, 2);
    const RowReport question = ReadRow(game + "_question");
    const std::string& text = question.value;
    EXPECT_EQ(text.find("counts as lost") != std::string::npos, leave.lost) << text;
    const std::vector<Record> records = Records();
    ASSERT_FALSE(records.empty()) << LogLines(UserDir(), "RECORD");
    EXPECT_EQ(records[0].played, leave.lost ? 1 : 0);
    EXPECT_EQ(records[0].won, 0);
    EXPECT_EQ(records[0].lost, leave.lost ? 1 : 0);
    EXPECT_EQ(Bits(records[0].mapsPlayed), leave.lost ? 1 : 0);
    EXPECT_EQ(records[0].mapsWon, 0u);
  }
}

// The Statistics screen's "Achievements" on the local online service, which has no overlay: the
// game's own page lists the twelve, locked or unlocked, and its last row goes back.
// The keyboard's secret sequence typed on the main menu earns the profile its first
// achievement; a slip in the middle of it earns nothing until it is typed whole again.
TEST_F(GameRecordProgram, TheSecretSequenceTypedOnTheMainMenuEarnsTheFirstAchievement)
{
  // The engine's key codes of T O L M A R A N V I C T O R.
  const int kSequence[] = {20, 24, 38, 50, 30, 19, 30, 49, 47, 23, 46, 20, 24, 19};
  std::string keys;
  for (int i = 0; i < 5; ++i)
    keys += "key " + std::to_string(kSequence[i]) + "\nframes 2\n";
  keys += "key 44\nframes 2\n";  // Z: the sequence starts again
  const auto firstAchievement = [this] {
    std::ifstream stats(fs::path(UserDir()) / "online" / "stats.txt");
    std::string kind, name;
    int value = 0;
    while (stats >> kind >> name >> value)
      if (kind == "achievement" && name == "ACHIEVEMENT_1")
        return value == 1;
    return false;
  };
  Run("slip.txt", "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 10\n" + keys + "frames 4\nquit\n", 120);
  EXPECT_FALSE(firstAchievement()) << "a broken sequence";
  for (int key : kSequence)
    keys += "key " + std::to_string(key) + "\nframes 2\n";
  Run("whole.txt", "wait_state 5 300000\nframes 10\nkey return\nwait_state 6 300000\nframes 10\n" + keys + "frames 4\nquit\n", 120);
  EXPECT_TRUE(firstAchievement()) << "the whole sequence";
}

TEST_F(GameRecordProgram, TheAchievementsButtonOpensTheLocalAchievementsPage)
{
  Run("achievements.txt",
      "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 7\nframes 10\nclick_row war_record 9\nframes 20\n" +
          ShotTo("achievements.png") + "click_row achievements 13\nframes 10\n" + ShotTo("war_record.png") + "quit\n",
      kQuickRunSeconds);
  // The page's Back row was found and clicked (Run checks the script met no problem).
  EXPECT_EQ(LogLines(UserDir(), "the local service has no overlay"), "");
}

// The Statistics screen's "Battle record" shows the rest of a stored profile's record: crushing
// victories, troops lost, the army played longest and what it defeated, the dice, the maps
// played and won, and the games won and lost on the map the player steps to. Shot
// "battle_record.png".
TEST_F(GameRecordProgram, TheBattleRecordShowsTheStoredRecord)
{
  XK::CProfileRecords records;
  records.name.Set("Ada");
  records.name.controller = 0;
  XK::CProfileData& data = records.data;
  data.gamesPlayed = 4;
  data.overkills = 3;
  data.superOverkills = 1;
  data.unitsLost = 42;
  data.factionTime[2] = 5.0f;
  data.factionUnitsDestroyed[2] = 17;
  data.factionUnitsDestroyed[0] = 5;
  data.diceResults = {10, 20, 30, 40, 50, 60};
  XK::CProfileData::SetMaskBit(&data.mapsPlayed, 1, true);
  XK::CProfileData::SetMaskBit(&data.mapsPlayed, 2, true);
  XK::CProfileData::SetMaskBit(&data.mapsWon, 2, true);
  data.winsPerMap[1] = 2;
  data.lossesPerMap[1] = 1;
  WriteProfileFile(UserDir(), records);
  std::string script = "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 7\nframes 10\nclick_row war_record 8\nframes 20\n";
  for (int row = 1; row <= 9; ++row)
    script += PointRow("battle_record", row, "row" + std::to_string(row));
  script += "click_row battle_record 9\nframes 6\n" + PointRow("battle_record", 9, "map2") + PointRow("battle_record", 10, "map2_result");
  script += ShotTo("battle_record.png") + "quit\n";
  Run("battle_record.txt", script, kQuickRunSeconds);
  const std::pair<int, const char*> lines[] = {
      {1, "3"},      {2, "1"}, {3, "42"}, {4, "Verdant Guard"}, {5, "17"}, {6, "1: 10   2: 20   3: 30   4: 40   5: 50   6: 60"},
      {7, "2 / 12"}, {8, "1 / 12"},
  };
  for (const auto& [row, value] : lines)
    EXPECT_EQ(ReadRowReport(m_dir.Path() / ("row" + std::to_string(row))).value, value) << "row " << row;
  const std::string firstMap = ReadRowReport(m_dir.Path() / "row9").value, secondMap = ReadRowReport(m_dir.Path() / "map2").value;
  EXPECT_FALSE(secondMap.empty());
  EXPECT_NE(firstMap, secondMap) << "the map choice did not step";
  EXPECT_EQ(ReadRowReport(m_dir.Path() / "map2_result").value, "2 won, 1 lost");
}

// A World Conquest game played for two of the human's turns (its attacks destroy enemy troops)
// and quit: the Battle record's "Enemy troops it defeated" for the army played longest (the one
// army played) reads what the Statistics screen's troops destroyed reads, and that is more than
// none. Shot "battle_record.png".
TEST_F(GameRecordProgram, TheFavouriteArmysRowCountsTheEnemyTroopsItDefeated)
{
  Run("fought.txt",
      kSeed + kToMainMenu + QuickGameFromMainMenu(1, "conquest_new", {3, -1, -1, 1, 7}) +
          "play_turns 2 900000\nwait_turn 300000\nframes 10\nclick_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 6\n"
          "frames 4\nclick_row fe_question 2\nwait_state 6 300000\nframes 10\nclick_row main 7\nframes 10\n" +
          PointRow("war_record", 6, "destroyed") + "click_row war_record 8\nframes 20\n" + PointRow("battle_record", 5, "defeated") +
          ShotTo("battle_record.png") + "quit\n",
      kQuickRunSeconds * 3);
  const std::string destroyed = ReadRowReport(m_dir.Path() / "destroyed").value;
  ASSERT_FALSE(destroyed.empty());
  EXPECT_GT(std::atoi(destroyed.c_str()), 0) << "the attacks destroyed no enemy troop";
  EXPECT_EQ(ReadRowReport(m_dir.Path() / "defeated").value, destroyed);
}

// On the hub's online service, a game left half-way sends the player's end-of-game scores to the
// hub's boards, and the Leaderboards screen (opening on the games-won board) lists the player's
// entry ("Player 3") alone: its first entry line has text, the second none. The screen's entry
// lines are 600 x 36 canvas pixels from x 340, the first at y 258 (fe_leaderboards.lua).
TEST_F(GameRecordProgram, ALeftGamesScoresReachTheHubsBoards)
{
  const TestHub hub(m_dir.Path() / "hub");
  ASSERT_GT(hub.Port(), 0) << "the hub wrote no port file";
  // The screen is opened once the games-won board holds the player's score ("scored").
  const fs::path scored = m_dir.Path() / "scored";
  const StateMarker uploaded(
      scored, [&] { return hub.NamesOnBoard("STATS_GAMES_WON") == std::set<std::string>{"Player 3"}; }, kQuickRunSeconds);
  const std::string script = StartClassicGameScript() +
                             "wait_turn 180000\nframes 10\nclick_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 6\nframes 4\n"
                             "click_row fe_question 2\nwait_state 6 300000\nwait_file " + scored.string() +
                             " 120000\nclick_row main 8\nwait_row leaderboards 3 300000\nframes 4\n" + ShotTo("leaderboard.png") + "quit\n";
  const RunResult run = RunTolmaran(m_display.Name(), "-window -online_user 3 -userdir " + UserDir() + " -inputscript " + Script("lb.txt", script),
                                    kQuickRunSeconds, hub.Environment());
  ExpectRanOnTheHub(run, UserDir());
  Picture shot;
  ASSERT_TRUE(ReadShot("leaderboard.png", &shot)) << run.out;
  KeepShot("leaderboard.png", "program_record_leaderboard.png");
  EXPECT_GT(LightPixelsOfEntry(shot, 1), 20) << "the player's entry is not listed";
  EXPECT_EQ(LightPixelsOfEntry(shot, 2), 0) << "a second entry is listed";
}

// With the local online service a finished game's end-of-game scores stay in the user folder's
// boards, and the Leaderboards screen (opening on the games-won board, overall) lists the player's
// own entry under the player's name: its first entry line has text and a score, the second
// nothing. The screen was opened once before the game, on the empty board, which must not stay
// shown. A World Conquest duel of the quick length (the duel map, the third for two), so the game
// ends within minutes; the shots are kept as "record_program_shots/<test>/*.png" to be looked at.
TEST_F(GameRecordProgram, AFinishedGamesScoresAreListedOnTheLocalLeaderboards)
{
  const std::string leaderboards = "click_row main 8\nframes 120\n";
  Run("local_lb.txt",
      kSeed + kToMainMenu + leaderboards + ShotTo("before.png") + "key escape\nframes 10\n" +
          QuickGameFromMainMenu(1, "conquest_new", {3, -3, -3, 1, 1, 6, 6, 7}) + PlayToTheEnd() + "frames 60\n" + leaderboards +
          ShotTo("leaderboard.png") + "quit\n",
      kGameSeconds + 300, "TOLMARAN_PERSONA=Mira");
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u) << LogLines(UserDir(), "RECORD");
  ExpectOneGameFinished(records[0]);
  EXPECT_EQ(LogLines(UserDir(), "leaderboard"), "") << "a board could not be read or kept";

  // The four statistics boards hold the player's one score each; the games-won score is the record's.
  std::map<std::string, std::vector<std::string>> kept;
  std::ifstream file(fs::path(UserDir()) / "online" / "leaderboards.txt");
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string kind, board, user, score;
    if (fields >> kind >> board >> user >> score && kind == "entry")
      kept[board].push_back(score);
  }
  EXPECT_EQ(kept.size(), 4u);
  for (const char* board : {"STATS_TROOPS_KILLED", "STATS_COUNTRIES_CONQUERED", "STATS_OVERKILL", "STATS_GAMES_WON"})
    EXPECT_EQ(kept[board].size(), 1u) << board;
  EXPECT_EQ(kept["STATS_GAMES_WON"], std::vector<std::string>{std::to_string(records[0].won)});

  Picture before, shot;
  ASSERT_TRUE(ReadShot("before.png", &before));
  EXPECT_EQ(LightPixelsOfEntry(before, 1, kEntryScoreX), 0) << "an entry is listed before any game";
  ASSERT_TRUE(ReadShot("leaderboard.png", &shot));
  EXPECT_GT(LightPixelsOfEntry(shot, 1, kEntryScoreX), 5) << "the player's entry is not listed";
  EXPECT_EQ(LightPixelsOfEntry(shot, 2), 0) << "a second entry is listed";
}

namespace {

// The scores a hub's board holds, by the name of each entry's player (the hub stopped).
std::map<std::string, int32_t> BoardScores(const fs::path& dataDir, const char* board)
{
  std::map<std::string, int32_t> scores;
  XK::HubLeaderboards boards;
  std::string error;
  if (!boards.Open(XK::HubLeaderboardsPath(dataDir.string()), &error)) {
    ADD_FAILURE() << error;
    return scores;
  }
  std::vector<XK::HubEntry> entries;
  EXPECT_TRUE(boards.Download(boards.FindBoard(board), 0, XK::HubRange::Global, 1, 10, &entries)) << board;
  for (const XK::HubEntry& entry : entries)
    scores[entry.name] = entry.score;
  return scores;
}

// The rating statistic ("ELO_STAT") a program stored for its user; -1 when there is none.
int32_t RatingStatistic(const NetworkMachine& machine)
{
  std::ifstream stats(fs::path(machine.UserDir()) / "online" / "stats.txt");
  int32_t value = -1;
  for (std::string word; stats >> word;)
    if (word == "ELO_STAT")
      stats >> value;
  return value;
}

// The Leaderboards screen (main menu row 8) once both players' scores are on the hub's board it
// opens on (the file `boardsFull` is there), and its shot once its first entry (row 3) shows: the
// board's page arrives whole.
std::string LeaderboardShot(const NetworkMachine& machine, const fs::path& boardsFull)
{
  return "wait_state 6 300000\nwait_file " + boardsFull.string() + " 300000\nclick_row main 8\nwait_row leaderboards 3 300000\nframes 4\n" +
         machine.Shot("leaderboard.png") + "quit\n";
}

// Leaves the game by the pause menu's "Quit game", confirmed, at the player's first turn (a
// network game does not pause), then shows the Leaderboards screen.
std::string LeftAtTheFirstTurn(const NetworkMachine& machine, const fs::path& boardsFull)
{
  return "play_to_turn_state 1 600000\nframes 10\n" + machine.Shot("turn.png") +
         "click_row hud 8\nframes 10\nclick_row pause_menu 6\nframes 4\nclick_row fe_question 2\n" + LeaderboardShot(machine, boardsFull);
}

// Plays to the game-over screen, reads the message of who left, plays back to the menus and
// shows the Leaderboards screen.
std::string StayedToTheEnd(const NetworkMachine& machine, const fs::path& boardsFull)
{
  return "play_game 13 600000\nframes 30\n" + machine.Shot("game_over.png") + "click_row fe_dialog 2\nframes 10\nplay_game 6 300000\n" +
         LeaderboardShot(machine, boardsFull);
}

} // namespace

// Two programs and a hub of their own for a ranked duel. The host chooses a ranked match, the duel
// map (the third of the maps for two) and the quick length on the online host screen; the other
// program finds and joins it, and its lobby says the game is ranked ("match.txt" holds its last
// settings row); the host starts the game once that has been read. The scripts run to the game
// (application state 11); what follows is each test's.
struct RankedHubDuel {
  RankedHubDuel() : hub(hubDir.Path())
  {
    for (NetworkMachine* machine : {&host, &client})
      machine->SmallWindow();
  }
  // Why the duel cannot be played here; "" when it can.
  std::string Unready() const
  {
    if (host.display.Name().empty() || client.display.Name().empty())
      return "Xvfb cannot be started: " + host.display.Why() + " " + client.display.Why();
    return hub.Port() > 0 ? "" : "the hub wrote no port file";
  }
  std::string ToOnline() const { return kSeed + kToMultiplayerMenu + "click_row multiplayer 3\nframes 6\n"; }
  std::string HostToTheGame() const
  {
    return ToOnline() + "click_row mp_online 1\nframes 6\nclick_row mp_host_online 1\nframes 4\n" +
           "click_row mp_host_online 4\nframes 4\nclick_row mp_host_online 4\nframes 4\n"
           "click_row mp_host_online 5\nframes 4\nclick_row mp_host_online 5\nframes 4\n" +
           host.Shot("host.png") + "click_row mp_host_online 6\n" + kLobbyOpen + host.Shot("hosted.png") + kSecondSeatTaken +
           host.Shot("lobby.png") + "wait_file " + Match().string() + " 300000\nclick_row mp_lobby 9\nwait_state 11 600000\n";
  }
  std::string ClientToTheGame() const
  {
    return ToOnline() + host.WaitForShot("hosted.png") + "click_row mp_online 2\n" + kGameFound + "click_row mp_search 1\n" +
           kSecondSeatTaken + "point_row mp_lobby 13 " + Match().string() + "\nwait_state 11 600000\n";
  }
  fs::path Match() const { return client.dir.Path() / "match.txt"; }

  NetworkMachine host{"Hostess"}, client{"Guest"};
  XK::Test::TempDir hubDir;
  TestHub hub;
};

// A ranked duel of two programs over a hub: the host chooses a ranked match on the online host
// screen, the other program finds and joins it, and one of the two leaves the game at its first
// turn: the client, or the host itself. The one who left finishes last; the game of the one who
// stays ends with it the winner, as its log, its end screen's record and its profile say. Both
// ratings (1600 at first) move by 16, the winner's up, to the World Conquest board and each
// program's rating statistic, and both players' end-of-game scores reach the score boards; the
// Leaderboards screen of the one who stayed (opening on the games-won board) lists the two.
TEST(RankedGameRecord, ARankedDuelOverTheHubRecordsBothRatingsAndScores)
{
  for (const bool hostLeaves : {false, true}) {
    SCOPED_TRACE(hostLeaves ? "the host leaves" : "the client leaves");
    RankedHubDuel duel;
    if (const std::string why = duel.Unready(); !why.empty())
      GTEST_FAIL() << why;
    NetworkMachine& host = duel.host;
    NetworkMachine& client = duel.client;
    TestHub& hub = duel.hub;
    const fs::path& dataDir = hub.DataDir();
    const NetworkMachine& leaver = hostLeaves ? host : client;
    const NetworkMachine& stayer = hostLeaves ? client : host;
    const fs::path boardsFull = duel.hubDir.Path() / "boards_full";
    const fs::path match = duel.Match();
    const std::string hostScript =
        duel.HostToTheGame() + (hostLeaves ? LeftAtTheFirstTurn(host, boardsFull) : StayedToTheEnd(host, boardsFull));
    const std::string clientScript =
        duel.ClientToTheGame() + (hostLeaves ? StayedToTheEnd(client, boardsFull) : LeftAtTheFirstTurn(client, boardsFull));
    RunResult hosted, joined;
    {
      // Neither program can see when the other's scores reach the hub: the games-won board the
      // Leaderboards screen opens on is watched until it holds both players, and both scripts
      // wait for that.
      const StateMarker bothScored(
          boardsFull, [&] { return hub.NamesOnBoard("STATS_GAMES_WON") == std::set<std::string>{host.persona, client.persona}; },
          host.seconds);
      RunSideBySide([&] { return host.Run(hostScript, hub.Environment(), " -online_user 1"); },
                    [&] { return client.Run(clientScript, hub.Environment(), " -online_user 2"); }, &hosted, &joined);
    }
    hub.Stop();
    const std::string shots = std::string("record_program_shots/ranked_duel") + (hostLeaves ? "_host_left" : "");
    host.KeepShots(shots + "/host");
    client.KeepShots(shots + "/client");
    for (const auto& [machine, run] : {std::pair{&host, &hosted}, std::pair{&client, &joined}}) {
      SCOPED_TRACE(machine->persona);
      ExpectRanOnTheHub(*run, machine->UserDir());
    }
    EXPECT_EQ(ReadRowReport(match).value, "Ranked Match") << "the client's lobby does not say the game is ranked";

    // The one who stayed won: its log, its record and the boards say so (the one who left had
    // its turn, which its log names; the other's may never have come).
    EXPECT_GE(leaver.LocalHuman(), 0);
    EXPECT_GE(stayer.Winner(), 0) << LogLines(stayer.UserDir(), "GAME:");
    EXPECT_NE(stayer.Winner(), leaver.LocalHuman()) << LogLines(stayer.UserDir(), "GAME:");
    EXPECT_NE(LogLines(stayer.UserDir(), "RECORD: profile").find(" won 1 lost 0"), std::string::npos)
        << LogLines(stayer.UserDir(), "RECORD");
    EXPECT_NE(LogLines(leaver.UserDir(), "RECORD: profile").find(" won 0 lost 1"), std::string::npos)
        << LogLines(leaver.UserDir(), "RECORD");
    const std::map<std::string, int32_t> ratings = BoardScores(dataDir, "SKILL_RANKED_WORLDDOM");
    EXPECT_EQ(ratings, (std::map<std::string, int32_t>{{stayer.persona, 1616}, {leaver.persona, 1584}}));
    EXPECT_EQ(RatingStatistic(stayer), 1616);
    EXPECT_EQ(RatingStatistic(leaver), 1584);
    for (const char* board : {"STATS_OVERKILL", "STATS_TROOPS_KILLED", "STATS_COUNTRIES_CONQUERED"}) {
      const std::map<std::string, int32_t> scores = BoardScores(dataDir, board);
      EXPECT_EQ(scores.count("Hostess"), 1u) << board;
      EXPECT_EQ(scores.count("Guest"), 1u) << board;
    }
    EXPECT_EQ(BoardScores(dataDir, "STATS_GAMES_WON"), (std::map<std::string, int32_t>{{stayer.persona, 1}, {leaver.persona, 0}}));
    for (const char* board : {"SKILL_RANKED_CMDROOM", "SKILL_RANKED_CLASSIC"})
      EXPECT_TRUE(BoardScores(dataDir, board).empty()) << board;

    Picture shot;
    ASSERT_TRUE(ReadPicture(stayer.dir.Path() / "leaderboard.png", &shot)) << hosted.out << joined.out;
    EXPECT_GT(LightPixelsOfEntry(shot, 1), 20) << "the winner's entry is not listed";
    EXPECT_GT(LightPixelsOfEntry(shot, 2), 20) << "the other player's entry is not listed";
    EXPECT_EQ(LightPixelsOfEntry(shot, 3), 0) << "a third entry is listed";
  }
}

// The same ranked duel over the hub, but the client's program is stopped once the game runs
// (SIGSTOP) until the host has dropped it, then continued: the host wins the game it is left
// alone in; the client is told it was dropped and leaves. Whatever each side saw, the game has
// one result: the skill board and each program's rating statistic move once, zero-sum (1616 and
// 1584 from 1600), never both up.
TEST(RankedGameRecord, AStalledClientOfARankedDuelMovesTheBoardOnceZeroSum)
{
  RankedHubDuel duel;
  if (const std::string why = duel.Unready(); !why.empty())
    GTEST_FAIL() << why;
  NetworkMachine& host = duel.host;
  NetworkMachine& client = duel.client;
  TestHub& hub = duel.hub;
  const fs::path& dataDir = hub.DataDir();
  const fs::path match = duel.Match();
  const fs::path rated = duel.hubDir.Path() / "both_rated";
  // The host plays on passively to its end screen; each quits once both ratings are on the board.
  const std::string hostScript = duel.HostToTheGame() + "frames 20\n" + host.Shot("in_game.png") +
                                 "play_passive on\nplay_game 13 600000\nframes 30\n" + host.Shot("game_over.png") + "wait_file " +
                                 rated.string() + " 300000\nclick_row fe_dialog 2\nframes 10\nplay_game 6 300000\nframes 10\nquit\n";
  const std::string clientScript = duel.ClientToTheGame() + "frames 20\n" + client.Shot("in_game.png") +
                                   "wait_row_text fe_dialog 1 600000 This machine\nframes 4\n" + client.Shot("told.png") +
                                   "click_row fe_dialog 2\nwait_row game_over 2 300000\nframes 4\nclick_row game_over 2\nframes 10\nwait_file " +
                                   rated.string() + " 300000\nquit\n";
  std::future<RunResult> hosted =
      std::async(std::launch::async, [&] { return host.Run(hostScript, hub.Environment(), " -online_user 1"); });
  bool stalled = false;
  int status = -2;
  {
    // Both ratings and both players' end-of-game scores reach the boards at the end (the dropped
    // client's as a leave's): the scripts wait for that before they quit.
    const StateMarker bothRated(
        rated,
        [&] {
          const std::set<std::string> both{host.persona, client.persona};
          return hub.NamesOnBoard("SKILL_RANKED_WORLDDOM") == both && hub.NamesOnBoard("STATS_GAMES_WON") == both;
        },
        host.seconds);
    const std::unique_ptr<StartedTolmaran> running = client.Start(clientScript, hub.Environment(), " -online_user 2");
    const auto ended = [&] {
      return hosted.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready || running->WaitEnd(100, &status);
    };
    stalled = NetworkMachine::StallUntil(
        *running, {host.dir.Path() / "in_game.png", client.dir.Path() / "in_game.png"},
        [&] { return LogLines(host.UserDir(), "fell silent and was dropped") != ""; }, ended);
    EXPECT_TRUE(running->WaitEnd(600000, &status)) << "the continued client never ended";
  }
  const RunResult hostRun = hosted.get();
  hub.Stop();
  host.KeepShotsAndLog("record_program_shots/ranked_stall/host");
  client.KeepShotsAndLog("record_program_shots/ranked_stall/client");
  ASSERT_TRUE(stalled) << "the client was not stopped in the game until the host dropped it\n" << hostRun.out << client.Output();
  ExpectRanOnTheHub(hostRun, host.UserDir());
  EXPECT_EQ(status, 0) << client.Output();
  EXPECT_EQ(ScriptProblems(client.UserDir()), "");
  EXPECT_EQ(ReadRowReport(match).value, "Ranked Match");
  EXPECT_TRUE(fs::exists(client.dir.Path() / "told.png")) << "the client was not told it was dropped";

  // One result: the host won, the client lost, in each program's record, on the board and in
  // each program's statistic.
  ExpectOneWinner(host, client);
  EXPECT_EQ(BoardScores(dataDir, "SKILL_RANKED_WORLDDOM"), (std::map<std::string, int32_t>{{host.persona, 1616}, {client.persona, 1584}}));
  EXPECT_EQ(BoardScores(dataDir, "STATS_GAMES_WON"), (std::map<std::string, int32_t>{{host.persona, 1}, {client.persona, 0}}));
  EXPECT_EQ(RatingStatistic(host), 1616);
  EXPECT_EQ(RatingStatistic(client), 1584);
}

// Whole games: minutes each on the software rasteriser, so labelled "long".
class LongGameRecord : public RecordRuns {};

TEST_F(LongGameRecord, AGamePlayedToItsEndIsCountedOnce)
{
  Run("play.txt", kSeed + StartClassicGameScript() + PlayToTheEnd() + ShowRecord(), kGameSeconds + 300);
  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u) << LogLines(UserDir(), "RECORD");
  ExpectOneGameFinished(records[0]);
}

// Saved from the pause menu at the human's turn, loaded in a second run and played to its end:
// the saving leaves no result, the end counts once.
TEST_F(LongGameRecord, AGameSavedResumedAndFinishedIsCountedOnce)
{
  Run("save.txt",
      kSeed + StartClassicGameScript() + "wait_turn 180000\nframes 10\nclick_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\n"
                           "wait_state 6 300000\nframes 10\nquit\n",
      kQuickRunSeconds);
  ASSERT_NE(LogLines(UserDir(), "SAVE: "), "") << "the game was not saved";
  std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 1u) << LogLines(UserDir(), "RECORD");
  EXPECT_EQ(records[0].played, 0);
  EXPECT_EQ(records[0].mapsPlayed, 0u);

  Run("load.txt",
      kSeed + "wait_state 5 300000\nframes 10\nkey return\nframes 6\nclick_row main 3\nframes 6\nclick_row load_game 2\nwait_state 11 120000\npacing 0\n" +
          PlayToTheEnd() + ShowRecord(),
      kGameSeconds + 300);
  records = Records();
  ASSERT_EQ(records.size(), 1u) << LogLines(UserDir(), "RECORD");  // the log is the second run's
  ExpectOneGameFinished(records[0]);
}

} // namespace XK::ProgramRun
