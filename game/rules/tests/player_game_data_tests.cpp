/*
 * Checks the fixed byte block that a player's record is written to and read from, the limits its
 * setters keep, and the names and numbers of the turn states. A record filled with non-default
 * values is written out, compared at chosen offsets, read into a fresh record and written again,
 * so both directions must agree on the layout. Refused reads and the deposit and reinforcement
 * arithmetic are checked on bare records.
 */
#include <gtest/gtest.h>

#include <array>

#include "game/rules/player_game_data.h"
#include "game/rules/turn_state.h"

namespace {

// A record whose every field differs from the defaults.
class CFilledData : public CPlayerGameData {
public:
  CFilledData() {
    m_index = 3;
    m_boardId = 4;
    m_countriesAtTurnStart = 17;
    m_citiesAtTurnStart = 5;
    // The two bytes differ, so a swapped byte order would show: 0xC3 must land at offset 4 and
    // 0xA5 at offset 5.
    m_absentContinentMask = 0xA5C3;
    m_oreDeposits = 250;
    m_mineralDeposits = 7;
    m_reinforcements = 0x1234;
    m_reinforcementLowMark = 0x0102;
    // A negative value checks the sign bytes: -2 is FE FF FF FF in little-endian order.
    m_claimedObjectiveMask = -2;
    m_rewardMask = 0x55;
    m_starEarned = 1;
    m_earnedObjectiveMask = 0x7FFF0001;
    m_status = STATUS_ALIVE | STATUS_POPULATED | STATUS_AIRFIELD_OWED;
    m_passive = 1;
    m_attacksThisTurn = 9;
  }
};

TEST(PlayerGameData, BareRecordHasNoIndexAndIsAlive) {
  CPlayerGameData data;
  EXPECT_EQ(data.GetIndex(), 255);
  EXPECT_EQ(data.GetBoardId(), 255);
  EXPECT_TRUE(data.IsAlive());
  EXPECT_FALSE(data.HasPopulated());
  EXPECT_EQ(data.GetReinforcements(), 0);
}

TEST(PlayerGameData, BlockHasTheFixedLayoutAndRoundTrips) {
  const CFilledData filled;
  std::array<uint8_t, CPlayerGameData::kBlockSize> block;
  // The non-zero fill exposes any padding byte that WriteBlock leaves unwritten.
  block.fill(0xEE);
  filled.WriteBlock(block.data());

  // A few fields at their fixed offsets, little-endian, padding zeroed.
  EXPECT_EQ(block[0], 3);
  EXPECT_EQ(block[4], 0xC3);
  EXPECT_EQ(block[5], 0xA5);
  EXPECT_EQ(block[8], 0x34);
  EXPECT_EQ(block[9], 0x12);
  EXPECT_EQ(block[12], 0xFE);
  EXPECT_EQ(block[15], 0xFF);
  EXPECT_EQ(block[21], 0);
  EXPECT_EQ(block[23], 0);
  EXPECT_EQ(block[27], 0x7F);
  EXPECT_EQ(block[28], CPlayerGameData::STATUS_ALIVE | CPlayerGameData::STATUS_POPULATED | CPlayerGameData::STATUS_AIRFIELD_OWED);
  EXPECT_EQ(block[32], 9);

  CPlayerGameData restored;
  ASSERT_TRUE(restored.ReadBlock(block.data(), block.size()));
  std::array<uint8_t, CPlayerGameData::kBlockSize> again;
  restored.WriteBlock(again.data());
  EXPECT_EQ(block, again);
  EXPECT_TRUE(restored.IsAirfieldOwed());
  // The mask 0x55 has bits 0, 2, 4 and 6 set, hence reward 6 but not reward 1.
  EXPECT_TRUE(restored.HasReward(6));
  EXPECT_FALSE(restored.HasReward(1));
}

TEST(PlayerGameData, PaddingIsIgnoredAndWrongSizesAreRefused) {
  const CFilledData filled;
  std::array<uint8_t, CPlayerGameData::kBlockSize> block;
  filled.WriteBlock(block.data());
  block[21] = block[22] = block[23] = block[30] = block[31] = 0x99;

  CPlayerGameData restored;
  ASSERT_TRUE(restored.ReadBlock(block.data(), block.size()));
  // This field sits at offset 32, directly after the spoiled padding bytes 30 and 31.
  EXPECT_EQ(restored.GetAttacksThisTurn(), 9);

  CPlayerGameData untouched;
  EXPECT_FALSE(untouched.ReadBlock(block.data(), block.size() - 1));
  EXPECT_FALSE(untouched.ReadBlock(block.data(), 0));
  // The index still reads 255, so the refused reads did not set it.
  EXPECT_EQ(untouched.GetIndex(), 255);
}

TEST(PlayerGameData, DepositsSaturateAndSpendingKeepsTheLowMark) {
  CPlayerGameData data;
  data.SetOreDeposits(250 + 10);
  EXPECT_EQ(data.GetOreDeposits(), 255);
  data.SetReinforcements(10);
  data.SpendReinforcements(4);
  EXPECT_EQ(data.GetReinforcements(), 6);
  data.SpendReinforcements(-2);  // troops taken back
  EXPECT_EQ(data.GetReinforcements(), 8);
  // The mark reads 0 although the count went 10, 6, 8.
  EXPECT_EQ(data.GetReinforcementLowMark(), 0);
}

TEST(TurnState, NamesAndMysteryValues) {
  EXPECT_STREQ(GetTurnStateName(TURNSTATE_FREEZE_TERRITORY), "TURNSTATE_FREEZE_TERRITORY");
  EXPECT_EQ(TURNSTATE_FREEZE_TERRITORY, 30);
  EXPECT_EQ(TURNSTATE_CAPTURE_TERRITORY, 32);
  EXPECT_STREQ(GetTurnStateName(TURNSTATE_FINISHING_TURN), "TURNSTATE_FINISHING_TURN");
  EXPECT_STREQ(GetTurnStateName(34), "MYSTERY_TURN_STATE");
  EXPECT_STREQ(GetTurnStateName(-1), "MYSTERY_TURN_STATE");
}

}  // namespace
