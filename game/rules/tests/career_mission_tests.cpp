// Career mission set-up files: the map and the players' factions, and the files refused.
#include "game/rules/career_mission.h"
#include "game/rules/game_data_error.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

TEST(CareerMission, ReadsTheMapAndOneFactionAPlayer)
{
  XK::Test::TempDir dir;
  // The player count comes first in its section, then one faction a line in seat order. The remark
  // after the 0 must be dropped without losing the number.
  const std::string file = dir.Write("mission_3.txt", "[MAP]\n2\n\n[PLAYERS]\n3\n4\n0 // the player's own first\n5\n").string();
  CCareerMission mission;
  ASSERT_EQ(LoadCareerMission(file.c_str(), &mission), 0);
  EXPECT_EQ(mission.mapIndex, 2);
  EXPECT_EQ(mission.factions, (std::vector<int>{4, 0, 5}));
  EXPECT_EQ(CareerMissionFileName(7), "Missions\\mission_7.txt");
}

TEST(CareerMission, RefusesBrokenFilesAndLeavesTheMissionAlone)
{
  struct Case {
    const char* name;
    const char* text;
  };
  // The row with seven players lists all seven factions, so only the count itself can be the
  // reason for refusing it.
  const Case kCases[] = {
      {"no map section", "[PLAYERS]\n1\n0\n"},
      {"no players section", "[MAP]\n1\n"},
      {"seven players", "[MAP]\n1\n[PLAYERS]\n7\n0\n1\n2\n3\n4\n5\n0\n"},
      {"no players", "[MAP]\n1\n[PLAYERS]\n0\n"},
      {"fewer factions than players", "[MAP]\n1\n[PLAYERS]\n3\n0\n1\n"},
      {"a faction that is not a number", "[MAP]\n1\n[PLAYERS]\n2\n0\nred\n"},
  };
  XK::Test::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("mission.txt", c.text).string();
    CCareerMission mission;
    // A marker value. Most rows hold a valid map section before the fault, so the 9 survives only
    // if the mission is filled in after the whole file has passed.
    mission.mapIndex = 9;
    CGameDataError error;
    EXPECT_NE(LoadCareerMission(file.c_str(), &mission, &error), 0);
    EXPECT_EQ(mission.mapIndex, 9);
    EXPECT_TRUE(mission.factions.empty());
  }
  CCareerMission mission;
  // Also loads without an error object, which is optional.
  EXPECT_NE(LoadCareerMission((dir.Path() / "missing.txt").string().c_str(), &mission), 0);
}

// The campaign ends at the first mission file that is missing.
TEST(CareerMission, TheMissionsCountUpToTheFirstMissingFile)
{
  XK::Test::TempDir dir;
  for (const char* name : {"mission_0.txt", "mission_1.txt", "mission_3.txt"})
    dir.Write(name, "[MAP]\n1\n[PLAYERS]\n1\n0\n");
  // Drops the folder before the backslash and looks in the temporary directory; an empty result
  // tells the count that the file is missing.
  const auto resolve = [&dir](const std::string& name) {
    const std::filesystem::path file = dir.Path() / name.substr(name.find('\\') + 1);
    return std::filesystem::exists(file) ? file.string() : std::string();
  };
  // Missions 0 and 1 exist and 2 does not, so mission 3 is never counted.
  EXPECT_EQ(CountCareerMissions(resolve), 2);
  EXPECT_EQ(CountCareerMissions([](const std::string&) { return std::string(); }), 0);
}
