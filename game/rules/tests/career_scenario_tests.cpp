// The career missions as the game sets them up: each shipped mission's scenario on its map, and
// the set-up of a scenario that leaves countries for the automatic distribution.
#include "game/rules/career_mission.h"
#include "game/rules/game.h"
#include "game/rules/game_data_error.h"
#include "game/rules/in_game_player.h"
#include "game/rules/map_list.h"
#include "game/rules/rules.h"

#include "engine/foundation/random/random.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

std::string DataPath(std::string relative)
{
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return std::string(XK_TEST_DATA_ROOT) + "/" + relative;
}

// A scenario file read line by line, apart from the game's reader: the entries of each section
// as lists of numbers.
struct CScenarioText {
  std::map<std::string, std::vector<std::vector<int>>> entries;  // section -> entry -> numbers

  explicit CScenarioText(const std::string& file)
  {
    std::ifstream in(file);
    std::string section;
    for (std::string line; std::getline(in, line);) {
      line = line.substr(0, line.find("//"));
      line.erase(0, line.find_first_not_of(" \t\r"));
      line.erase(line.find_last_not_of(" \t\r") + 1);
      if (line.empty())
        continue;
      if (line[0] == '[') {
        section = line;
      } else if (line[0] == '<') {
        entries[section].emplace_back();
      } else if (!entries[section].empty()) {
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream numbers(line);
        for (int value; numbers >> value;)
          entries[section].back().push_back(value);
      }
    }
  }
};

// A career game of the mission's players, each seat with its faction as its index.
class CCareerGame {
public:
  CCareerGame(int mission, int mapIndex, const std::vector<int>& factions)
  {
    m_session.gameType = GAMETYPE_COMMAND_ROOM;
    m_session.setupType = 1;
    m_session.careerMission = mission;
    m_session.mapIndex = mapIndex;
    m_game = std::make_unique<CGameRevised>(CGameServices{}, &m_session);
    m_factions = factions;
  }

  int Load(const CMapEntry& map, const std::string& scenario, CGameDataError* error)
  {
    CGameLoadSettings settings;
    settings.mapFile = DataPath(map.mapFile);
    settings.continentFile = DataPath(map.continentFile);
    settings.cardFile = DataPath("Cards\\reinvented_cards.txt");
    std::copy(map.startingTroops.begin(), map.startingTroops.end(), settings.ruleValues);
    settings.objectivesFile = DataPath("Board\\All_objectives.txt");
    settings.objectiveSetFile = DataPath(map.objectiveSetFile);
    settings.scenarioFile = scenario;
    if (const int code = m_game->Load(settings, error))
      return code;
    for (const int faction : m_factions) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = m_seats.empty() ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_LOCAL_AI;
      seat->faction = faction;
      seat->name = "P" + std::to_string(faction);
      m_game->AddSessionPlayer(seat.get(), nullptr);
      m_seats.push_back(std::move(seat));
    }
    return 0;
  }

  CGameRevised& Game() { return *m_game; }
  CGameSession& Session() { return m_session; }

private:
  CGameSession m_session;
  std::vector<int> m_factions;
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  std::unique_ptr<CGameRevised> m_game;
};

CMapList ShippedMaps()
{
  CMapList maps;
  EXPECT_EQ(maps.Load(DataPath("Board\\maps.txt").c_str()), 0);
  return maps;
}

} // namespace

// Every mission of the campaign starts on the board its file describes: each country's owner
// and troops, the capitals, cities, barracks and target zones; the players start populated with
// their capitals placed, so the campaign's player opens the game.
TEST(CareerScenario, EachMissionStartsOnTheBoardItsFileDescribes)
{
  const CMapList maps = ShippedMaps();
  const int missions = CountCareerMissions([](const std::string& name) { return DataPath(name); });
  ASSERT_EQ(missions, 12);
  for (int mission = 0; mission < missions; ++mission) {
    SCOPED_TRACE("mission " + std::to_string(mission));
    const std::string file = DataPath(CareerMissionFileName(mission));
    CCareerMission read;
    ASSERT_EQ(LoadCareerMission(file.c_str(), &read), 0);
    const CMapEntry* map = maps.GetMapEntry(read.mapIndex);
    ASSERT_NE(map, nullptr);
    CCareerGame career(mission, read.mapIndex, read.factions);
    CGameDataError error;
    ASSERT_EQ(career.Load(*map, file, &error), 0) << error.Describe();
    ASSERT_EQ(career.Game().SetUpNewGame(map->randomCities), 0);

    const CBoard& board = career.Game().GetBoard();
    const CScenarioText text(file);
    const auto& troops = text.entries.at("[TROOPS]");
    EXPECT_EQ(static_cast<int>(troops.size()), board.CountCountries());
    for (const std::vector<int>& entry : troops) {
      ASSERT_EQ(entry.size(), 4u);
      const CCountry& country = board.GetCountry(entry[0], entry[1]);
      EXPECT_EQ(country.GetOwner(), entry[2]) << country.GetNameId();
      EXPECT_EQ(country.GetTroops(), entry[3]) << country.GetNameId();
    }
    for (const std::vector<int>& entry : text.entries.at("[CAPITALS]")) {
      EXPECT_TRUE(board.IsCapitalAt(entry[0], entry[1]));
      EXPECT_TRUE(board.PlayerHoldsOwnCapital(entry[2]));
    }
    EXPECT_EQ(board.CountCapitals(), static_cast<int>(read.factions.size()));
    const auto has = [&](const char* section) { return text.entries.count(section) ? text.entries.at(section) : std::vector<std::vector<int>>{}; };
    for (const std::vector<int>& entry : has("[CITIES]"))
      EXPECT_TRUE(board.IsCityAt(entry[0], entry[1]));
    for (const std::vector<int>& entry : has("[BARRACKS]"))
      EXPECT_TRUE(board.GetCountry(entry[0], entry[1]).HasBarracks());
    for (const std::vector<int>& entry : has("[TARGET_ZONE]"))
      EXPECT_TRUE(board.GetCountry(entry[0], entry[1]).IsTargetZone());

    for (const CInGamePlayer* player : career.Game().GetPlayers()) {
      EXPECT_TRUE(player->HasPopulated());
      EXPECT_TRUE(player->HasPlacedCapital());
      EXPECT_EQ(player->GetReinforcements(), 0);
      EXPECT_GT(board.CountPlayerCountries(player->GetIndex()), 0);
    }
    EXPECT_EQ(career.Game().GetPlayers().front()->GetIndex(), read.factions.front());
  }
}

// A mission's objectives are ones its opening position does not already meet: none is ready to
// be claimed by any player before a move is made, whatever the deal (several seeds a mission).
TEST(CareerScenario, NoMissionDealsAnObjectiveItsOpeningAlreadyMeets)
{
  const CMapList maps = ShippedMaps();
  const int missions = CountCareerMissions([](const std::string& name) { return DataPath(name); });
  ASSERT_EQ(missions, 12);
  for (int mission = 0; mission < missions; ++mission) {
    const std::string file = DataPath(CareerMissionFileName(mission));
    CCareerMission read;
    ASSERT_EQ(LoadCareerMission(file.c_str(), &read), 0);
    const CMapEntry* map = maps.GetMapEntry(read.mapIndex);
    ASSERT_NE(map, nullptr);
    for (uint32_t seed = 1; seed <= 16; ++seed) {
      SCOPED_TRACE("mission " + std::to_string(mission) + ", seed " + std::to_string(seed));
      xk_Random_SetSeed(seed);
      CCareerGame career(mission, read.mapIndex, read.factions);
      CGameDataError error;
      ASSERT_EQ(career.Load(*map, file, &error), 0) << error.Describe();
      ASSERT_EQ(career.Game().SetUpNewGame(map->randomCities), 0);
      const CGameObjectives& objectives = career.Game().GetObjectiveList();
      EXPECT_GT(objectives.GetActiveCount(), 0);
      for (const CInGamePlayer* player : career.Game().GetPlayers())
        EXPECT_EQ(objectives.GetNewlyMetObjectives(*player, career.Game().GetBoard()), std::vector<int>{}) << "player " << player->GetIndex();
    }
  }
}

// A scenario that leaves countries empty: the set-up turns automatic, every player gets the
// map's starting troops and the distribution deals out the rest of the board.
TEST(CareerScenario, AScenarioWithEmptyCountriesIsDealtOutAutomatically)
{
  const CMapList maps = ShippedMaps();
  const CMapEntry* twinKeeps = maps.GetMapEntry(3);
  ASSERT_NE(twinKeeps, nullptr);
  XK::Test::TempDir dir;
  const std::string scenario =
    dir.Write("mission.txt", "[TROOPS]\n<COUNTRY>\n0, 0\n0\n4\n<COUNTRY>\n2, 0\n1\n3\n[CAPITALS]\n<CAPITAL>\n0, 0\n0\n").string();
  CCareerGame career(0, 3, {0, 1});
  CGameDataError error;
  ASSERT_EQ(career.Load(*twinKeeps, scenario, &error), 0) << error.Describe();
  ASSERT_EQ(career.Game().SetUpNewGame(false), 0);
  const CBoard& board = career.Game().GetBoard();
  EXPECT_EQ(career.Session().setupType, 0);
  EXPECT_EQ(board.CountEmptyCountries(), 0);
  EXPECT_GE(board.GetTroops(0, 0), 4);
  EXPECT_EQ(board.GetOwner(0, 0), 0);
  EXPECT_EQ(board.GetOwner(2, 0), 1);
  for (const CInGamePlayer* player : career.Game().GetPlayers()) {
    EXPECT_TRUE(player->HasPopulated());
    EXPECT_EQ(player->GetReinforcements(), 0);
  }
}

// A damaged scenario refuses the set-up and names the file and the line.
TEST(CareerScenario, ADamagedScenarioRefusesTheSetUp)
{
  const CMapList maps = ShippedMaps();
  XK::Test::TempDir dir;
  const std::string scenario = dir.Write("mission.txt", "[TROOPS]\n<COUNTRY>\n0, 0\n2\n4\n").string();
  CCareerGame career(0, 3, {0, 1});
  CGameDataError error;
  ASSERT_EQ(career.Load(*maps.GetMapEntry(3), scenario, &error), 0);
  EXPECT_NE(career.Game().SetUpNewGame(false), 0);
  EXPECT_EQ(career.Game().GetBoard().CountEmptyCountries(), career.Game().GetBoard().CountCountries());
}

// The tutorial starts on its authored board with the human's seat to move, and the country its
// drafting zoom shows (the first continent's country 7) is the human's.
TEST(CareerScenario, TheTutorialOpensWithTheHumanOnTheZoomedCountry)
{
  const CMapList maps = ShippedMaps();
  const std::string file = DataPath(kTutorialMissionFile);
  CCareerMission read;
  ASSERT_EQ(LoadCareerMission(file.c_str(), &read), 0);
  CCareerGame tutorial(-1, read.mapIndex, read.factions);
  tutorial.Session().tutorial = true;
  CGameDataError error;
  ASSERT_EQ(tutorial.Load(*maps.GetMapEntry(read.mapIndex), file, &error), 0) << error.Describe();
  ASSERT_EQ(tutorial.Game().SetUpNewGame(false), 0);
  tutorial.Game().StartGame(nullptr, false, false);
  const CInGamePlayer* human = tutorial.Game().GetPlayers().front();
  EXPECT_EQ(tutorial.Game().GetFirstPlayer(), human);
  EXPECT_EQ(tutorial.Game().GetBoard().GetOwner(0, 7), human->GetIndex());
  EXPECT_EQ(tutorial.Game().GetBoard().CountEmptyCountries(), 0);
}

// The tutorial's computers are beginners and start small: neither holds a whole continent, so
// neither's first turn brings more troops than the human's.
TEST(CareerScenario, TheTutorialsComputersAreBeginnersThatStartSmall)
{
  const CMapList maps = ShippedMaps();
  const std::string file = DataPath(kTutorialMissionFile);
  CCareerMission read;
  ASSERT_EQ(LoadCareerMission(file.c_str(), &read), 0);
  EXPECT_EQ(read.computerLevel, COMPUTER_LEVEL_BEGINNER);
  CCareerGame tutorial(-1, read.mapIndex, read.factions);
  tutorial.Session().tutorial = true;
  CGameDataError error;
  ASSERT_EQ(tutorial.Load(*maps.GetMapEntry(read.mapIndex), file, &error), 0) << error.Describe();
  ASSERT_EQ(tutorial.Game().SetUpNewGame(false), 0);
  const CBoard& board = tutorial.Game().GetBoard();
  const std::vector<CInGamePlayer*>& players = tutorial.Game().GetPlayers();
  const int human = tutorial.Game().GetRules().GetReinforcements(*players.front(), board);
  for (size_t seat = 1; seat < players.size(); ++seat) {
    SCOPED_TRACE("seat " + std::to_string(seat));
    EXPECT_LE(tutorial.Game().GetRules().GetReinforcements(*players[seat], board), human);
    for (int continent = 0; continent < board.GetNumContinents(); ++continent)
      EXPECT_FALSE(board.PlayerHoldsContinent(continent, players[seat]->GetIndex())) << "continent " << continent;
  }
}

// A mission's computer level is read where the file gives one; a level the game does not know
// refuses the mission.
TEST(CareerScenario, AMissionsComputerLevelIsReadAndChecked)
{
  XK::Test::TempDir dir;
  const std::string players = "[MAP]\n1\n[PLAYERS]\n2\n0\n1\n";
  const std::vector<std::pair<std::string, int>> cases = {{"", COMPUTER_LEVEL_NORMAL},
                                                          {"[COMPUTER_LEVEL]\n1\n", COMPUTER_LEVEL_BEGINNER},
                                                          {"[COMPUTER_LEVEL]\n7\n", -1},
                                                          {"[COMPUTER_LEVEL]\n", -1}};
  for (const auto& [section, level] : cases) {
    SCOPED_TRACE(section);
    const std::string file = dir.Write("mission.txt", players + section).string();
    CCareerMission read;
    read.computerLevel = 5;
    const int code = LoadCareerMission(file.c_str(), &read);
    if (level < 0) {
      EXPECT_NE(code, 0);
      EXPECT_EQ(read.computerLevel, 5) << "a refused file leaves the mission untouched";
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(read.computerLevel, level);
    }
  }
}
