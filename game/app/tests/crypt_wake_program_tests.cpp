// The crypts' awakening through the whole program, read from the board view's "draw" lines of
// the input script's report (their last field: the awakening glows on the country). A World
// Conquest game on Proving Grounds, one human and one computer, seeded 13: the deal gives the
// computer all three crypt countries (Gullreach, Tombhollow and Gloamridge).
#include "game/app/tests/program_run.h"
#include "game/app/tests/profile_file.h"

#include "game/profiles/save_game_store.h"
#include "game/save/save_record.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

namespace XK::ProgramRun {
namespace {

using Country = std::pair<int, int>;
const Country kCrypts[] = {{1, 4}, {2, 4}, {3, 2}};
constexpr int kRunSeconds = 900;

// From a report: each country's glow ("draw" lines) and owner ("label" lines, for the countries
// in view).
struct Board {
  std::map<Country, int> glow;
  std::map<Country, int> owner;
  std::vector<Country> countries;  // in board order
};

Board ReadBoard(const fs::path& report)
{
  Board board;
  std::ifstream in(report);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string word;
    Country c;
    fields >> word >> c.first >> c.second;
    if (word == "draw") {
      int red = 0, green = 0, blue = 0, models = 0, airfield = 0, ice = 0, badge = 0, figure = 0, glow = 0;
      if (fields >> red >> green >> blue >> models >> airfield >> ice >> badge >> figure >> glow)
        board.glow[c] = glow;
    } else if (word == "label") {
      int x = 0, y = 0, owner = -1;
      if (fields >> x >> y >> owner)
        board.owner[c] = owner;
    } else if (word == "troops") {
      board.countries.push_back(c);
    }
  }
  std::sort(board.countries.begin(), board.countries.end());
  return board;
}

std::string Glows(const Board& board)
{
  std::string glows;
  for (const Country& crypt : kCrypts) {
    const auto found = board.glow.find(crypt);
    glows += found == board.glow.end() ? '?' : char('0' + found->second);
  }
  return glows;
}

class CryptWake : public ProgramTest {
protected:
  void SetUp() override
  {
    ProgramTest::SetUp();
    SmallWindow(m_dir);
  }

  RunResult Run(const char* name, const std::string& script)
  {
    const RunResult run = RunTolmaran(m_display.Name(), "-window -userdir " + UserDir() + " -inputscript " + Script(name, script), kRunSeconds);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(ScriptProblems(UserDir()), "");
    return run;
  }

  std::string Report(const char* name) const { return "report " + (m_dir.Path() / name).string() + "\n"; }

  static std::string NewGame()
  {
    return "seed 13\n" + std::string(kToMainMenu) + QuickGameFromMainMenu(1, "conquest_new", {3, -1, -1, 1, 7});
  }
};

// Crypts dealt to one player have not woken: at the human's first turn they sleep. Shot
// "crypts_dealt.png".
TEST_F(CryptWake, CryptsDealtToOnePlayerSleepUntilAFreeze)
{
  Run("dealt.txt", NewGame() + "wait_turn 600000\nframes 20\n" + Report("dealt.txt") + ShotTo("crypts_dealt.png") + "quit\n");
  KeepShot("crypts_dealt.png", "program_crypts_dealt.png");
  // (The set-up's first turn draws no badges, so the report names no owners yet; the other test
  // sees the three crypts wake together at the computer's freeze.)
  EXPECT_EQ(Glows(ReadBoard(m_dir.Path() / "dealt.txt")), "000");
}

// The computer freezes one of the human's countries at its first turn's end: its crypts wake.
// The game is saved on the human's next turn; the saved game is then changed so that the human
// holds one of the crypts (as after taking it), and loaded: all three crypts still glow. Shots
// "crypts_woken.png", "crypts_loaded.png".
TEST_F(CryptWake, CryptsWokenAtAFreezeLoadAwakeAfterOneIsLost)
{
  Run("save.txt", NewGame() +
                      "play_turns 1 900000\nplay_to_turn_state 12 300000\nframes 10\nclick_row hud 5\nplay_turns 1 300000\n"
                      "wait_turn 600000\nframes 20\n" + Report("woken.txt") + ShotTo("crypts_woken.png") +
                      "click_row hud 8\nwait_state 12 60000\nframes 4\nclick_row pause_menu 2\nwait_state 6 300000\nframes 10\nquit\n");
  const Board woken = ReadBoard(m_dir.Path() / "woken.txt");
  ASSERT_EQ(Glows(woken), "111") << "the computer's crypts woke at its freeze";

  // The quick-game slot (slot 1) of the saved games: the human (type 0) takes a crypt that holds
  // no capital.
  const fs::path file = fs::path(UserDir()) / "online" / "cloud" / XK::kSaveFileName;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  ASSERT_EQ(bytes.size(), XK::CSaveGameStore::kSaveFileSize);
  uint8_t* slot = bytes.data() + 8 + XK::CSaveGameStore::kRecordSize;
  CSaveRecord record;
  ASSERT_EQ(DecodeSaveRecord(slot, CSaveRecord::kSize, &record), SAVE_RECORD_OK);
  int human = -1;
  for (int p = 0; p < record.numPlayers; ++p)
    if (record.playerTypes[p] == 0)
      human = record.playerBlocks[p][0];
  ASSERT_GE(human, 0);
  int taken = -1;
  for (const Country& crypt : kCrypts) {
    const int index = int(std::find(woken.countries.begin(), woken.countries.end(), crypt) - woken.countries.begin());
    ASSERT_LT(index, record.numCountries);
    if (taken < 0 && !record.capital[index])
      taken = index;
  }
  ASSERT_GE(taken, 0);
  record.owner[taken] = uint8_t(human);
  EncodeSaveRecord(record, slot);
  SealSaveFile(&bytes);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  Run("load.txt", std::string(kToMainMenu) + "click_row main 3\nframes 6\nclick_row load_game 2\nwait_state 11 120000\n"
                  "wait_turn 120000\nframes 20\n" + Report("loaded.txt") + ShotTo("crypts_loaded.png") + "quit\n");
  EXPECT_EQ(LogLines(UserDir(), "saved game refused"), "");
  KeepShot("crypts_woken.png", "program_crypts_woken.png");
  KeepShot("crypts_loaded.png", "program_crypts_loaded.png");
  const Board loaded = ReadBoard(m_dir.Path() / "loaded.txt");
  const Country lost = woken.countries[size_t(taken)];
  ASSERT_TRUE(loaded.owner.count(lost));
  EXPECT_EQ(loaded.owner.at(lost), human) << "the changed saved game gives the human a crypt";
  EXPECT_EQ(Glows(loaded), "111") << "every crypt that woke stays awake";
}

} // namespace
} // namespace XK::ProgramRun
