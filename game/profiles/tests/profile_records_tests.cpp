/*
 * Checks the profile records in memory, with no storage or online services involved. Names are cut
 * to a byte limit and cleared, a new profile is compared with its defaults, and the packed
 * results, numbered tables, ratings and counters are tried at and beyond their limits. Each test
 * builds its own objects, so none depends on another having run.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/profiles/player_profile.h"

namespace XK {
namespace {

TEST(ProfileName, CutsAtACharacterBoundary) {
  // One byte short of the 32 a name keeps, so a multi-byte sequence appended here straddles the
  // cut and must go whole.
  const std::string a31(31, 'a');
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"short", "short"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {a31 + "\xC3\xA9z", a31},                          // two-byte sequence across the cut
      {a31 + "\xE2\x82\xAC", a31},                       // three-byte sequence across the cut
      {std::string(30, 'a') + "\xE2\x82\xAC", std::string(30, 'a')},
      {std::string(29, 'a') + "\xE2\x82\xAC" + "tail", std::string(29, 'a') + "\xE2\x82\xAC"},  // ends at 32
      {std::string(29, 'a') + "\xF0\x9F\x98\x80", std::string(29, 'a')},
      {a31 + "\xE9\xE9", a31 + "\xE9"},                  // 8-bit text, not UTF-8: cut at 32
      {std::string(32, '\x80') + "z", std::string(32, '\x80')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CProfileName name;
    name.Set(c.text);
    EXPECT_EQ(name.Text(), c.expected);
    EXPECT_TRUE(name.IsInUse());
  }
}

TEST(ProfileName, ClearAndNewProfile) {
  CProfileName name;
  name.Set("Someone");
  name.controller = 3;
  name.Clear();
  EXPECT_EQ(name.Text(), "NO NAME");
  EXPECT_EQ(name.marker, -1);
  EXPECT_EQ(name.controller, -1);

  // A new profile reads "?", not the "NO NAME" that Clear leaves.
  CPlayerProfile profile;
  EXPECT_EQ(profile.name.Text(), "?");
  EXPECT_FALSE(profile.IsInUse());
  EXPECT_EQ(profile.settings.GetLanguage(), 1);
  EXPECT_EQ(profile.data.workingOptions, 84);
  EXPECT_EQ(profile.data.committedOptions, 84);
  EXPECT_EQ(profile.data.GetSoundVolume(true), 5);
  EXPECT_EQ(profile.data.GetRating(1), 1600);
}

TEST(ProfileData, MissionResultsKeepAStoredWinAndIgnoreBadIndices) {
  CProfileData data;
  EXPECT_EQ(data.GetMissionResult(2, 1), -1);
  data.SetMissionResult(2, 1, 1);
  // A later 0 must not erase the stored win.
  data.SetMissionResult(2, 1, 0);
  EXPECT_EQ(data.GetMissionResult(2, 1), 1);
  data.SetMissionResult(2, 0, 0);
  EXPECT_EQ(data.GetMissionResult(2, 0), 0);
  EXPECT_EQ(data.GetMissionResult(2, 2), -1);
  data.SetMissionResult(31, 15, 7);  // only the low bit of a result counts
  EXPECT_EQ(data.GetMissionResult(31, 15), 1);
  // Each difficulty takes two bits of its mission's word, so difficulty 15 fills bits 30 and 31.
  EXPECT_EQ(data.missionResults[31], 0xC0000000u);
  // Copied so that a stray write to any mission shows, not just to the one asked for.
  const auto before = data.missionResults;
  for (auto [mission, difficulty] : {std::pair{-1, 0}, {32, 0}, {0, -1}, {0, 16}, {0, 40}}) {
    SCOPED_TRACE(mission * 100 + difficulty);
    data.SetMissionResult(mission, difficulty, 1);
    EXPECT_EQ(data.GetMissionResult(mission, difficulty), -1);
  }
  EXPECT_EQ(data.missionResults, before);
}

TEST(ProfileData, OneBasedTablesAnswerDefaultsOutsideTheirRange) {
  CProfileData data;
  // Index 5 holds number 6, since callers count from one.
  data.diceResults[5] = 9;
  data.factionUnitsDestroyed[15] = 3;
  EXPECT_EQ(data.GetDiceCount(6), 9);
  EXPECT_EQ(data.GetFactionUnitsDestroyed(16), 3);
  for (int bad : {0, -1, 33, 1 << 30}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(data.GetDiceCount(bad), 0);
    EXPECT_EQ(data.GetFactionUnitsDestroyed(bad), 0);
    // With every bit set, only the range check can give false.
    EXPECT_FALSE(CProfileData::GetMaskBit(0xFFFFFFFFu, bad));
    uint32_t mask = 0;
    CProfileData::SetMaskBit(&mask, bad, true);
    EXPECT_EQ(mask, 0u);
  }
  EXPECT_EQ(data.GetDiceCount(7), 0);
  EXPECT_EQ(data.GetRating(3), kDefaultRating);
  // Ratings count from zero: 1600 - 25 = 1575 lands in ratings[1].
  CSaveGameStore::AddToRating(&data, 1, -25);
  CSaveGameStore::AddToRating(&data, 5, 1000);
  EXPECT_EQ(data.ratings[1], 1575);
  EXPECT_EQ(data.ratings[0], 1600);

  // The first call reaches 65535; the second must stay there, not wrap to 0.
  uint16_t counter = 65534;
  CProfileData::Saturate(&counter);
  CProfileData::Saturate(&counter);
  EXPECT_EQ(counter, 65535);
}

} // namespace
} // namespace XK
