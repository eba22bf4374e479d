// The saved-game record's bytes, its country bit stream and the turn state a save resumes at.
#include "game/save/country_bit_stream.h"
#include "game/save/resumable_turn_state.h"
#include "game/save/save_record.h"
#include "game/rules/turn_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using Bytes = std::array<uint8_t, CSaveRecord::kSize>;

// Puts the value together from the lowest byte up, so the result does not depend on the machine's
// byte order: bytes 0x01, 0x02 give 0x0201. The size may be at most 4, the width of the result.
uint32_t ReadLe(const Bytes& bytes, size_t offset, size_t size)
{
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i)
    value |= uint32_t(bytes[offset + i]) << (8 * i);
  return value;
}

// A four-player record whose every field holds a value of its own.
CSaveRecord SampleRecord()
{
  CSaveRecord rec;
  rec.gameType = 2;
  rec.gameLength = 1;
  rec.mapIndex = 3;
  rec.careerMission = -1;
  rec.tutorial = 1;
  rec.options = CSaveRecord::kOptionAnimations | CSaveRecord::kOptionRollAll;
  rec.numPlayers = 4;
  // Marking the first and last byte of each 36-byte block shows a block that is shifted or cut
  // short.
  for (int p = 0; p < 4; ++p) {
    rec.playerBlocks[p][0] = static_cast<uint8_t>(p);
    rec.playerBlocks[p][35] = static_cast<uint8_t>(0xA0 + p);
    rec.playerTypes[p] = p % 4;
  }
  rec.numCountries = 80;
  for (int c = 0; c < 80; ++c) {
    // Counts above 255 need both bytes: country 1 holds 1001, which is 0x03E9.
    rec.troops[c] = static_cast<uint16_t>(1000 + c);
    // Runs from -40 to 39, so the signed byte is tried on both sides of zero.
    rec.troopChange[c] = static_cast<int8_t>(c - 40);
    rec.owner[c] = static_cast<uint8_t>(c % 4);
    rec.city[c] = c % 3 == 0;
    rec.capital[c] = c % 7 == 0;
    rec.capitalOwner[c] = rec.capital[c] ? rec.owner[c] : CSaveRecord::kNoOwner;
  }
  // Country 5 is neither a city nor a capital, so its packed byte holds the marker for no owner
  // and nothing else. Its troops go to 0 with the owner, as an unowned country has none.
  rec.owner[5] = CSaveRecord::kNoOwner;
  rec.troops[5] = 0;
  rec.cryptAwake[2] = true;
  rec.numObjectives = 17;
  for (int o = 0; o < 17; ++o) {
    rec.objectiveIds[o] = static_cast<uint8_t>(o + 1);
    // Wraps after 7, so objective 16 has reward 0 again.
    rec.rewardIds[o] = static_cast<uint8_t>(o % 8);
  }
  // The first ten cards go round the four players and the rest have holder 255. Card 11 is {2,
  // 255, 11}, which reads back as 0x0BFF02, lowest byte first.
  for (int k = 0; k < 42; ++k)
    rec.cards[k] = {static_cast<uint8_t>(k % 3), static_cast<uint8_t>(k < 10 ? k % 4 : 255), static_cast<uint8_t>(k)};
  rec.airfieldA = {1, 2};
  rec.airfieldB = {3, 4};
  rec.frozen = {5, 6};
  rec.frozenBy = 2;
  rec.turnState = 12;
  rec.savedAt = 0x0000000567E4D2C1;  // past 2038: the high word counts
  rec.currentPlayer = 3;
  rec.boardReady = 1;
  // Four different bytes, so that a wrong byte order would show.
  rec.setsTraded = 0x01020304;
  return rec;
}

} // namespace

TEST(SaveRecord, FieldsSitAtTheirOffsetsLittleEndian)
{
  const CSaveRecord rec = SampleRecord();
  Bytes bytes;
  // Filled with a value other than zero, so that a byte the encoder leaves unwritten cannot pass
  // for one of the zero fields expected below.
  bytes.fill(0xEE);
  EncodeSaveRecord(rec, bytes.data());
  struct Field {
    const char* name;
    size_t offset;
    size_t size;
    uint32_t value;
  };
  // The country arrays follow one another: 80 two-byte troop counts from 268, then 80 changes from
  // 428, 80 packed bytes from 508 and 80 capital owners from 588, ending where the objective ids
  // begin at 668. Country 7's capital owner is therefore at 595. In a packed byte the owner sits
  // above three flag bits: owner 2 with an awake crypt is 16 + 1 = 17.
  const Field kFields[] = {
      {"leading zero", 0, 4, 0},
      {"setup type", 8, 4, 1},
      {"game type", 12, 4, 2},
      {"game length", 16, 4, 1},
      {"map index", 20, 1, 3},
      {"career mission", 21, 1, 0xFF},
      {"private slots and session players", 22, 2, 0},
      {"tutorial", 24, 1, 1},
      {"options", 25, 1, 3},
      {"player 0 index", 28, 1, 0},
      {"player 1 index", 64, 1, 1},
      {"player 3 last byte", 28 + 3 * 36 + 35, 1, 0xA3},
      {"player 4 block", 28 + 4 * 36, 4, 0},
      {"player 5 block end", 28 + 5 * 36 + 32, 4, 0},
      {"player 3 type", 244 + 12, 4, 3},
      {"player 4 type", 244 + 16, 4, 0},
      {"player 5 type", 244 + 20, 4, 0},
      {"troops of country 1", 270, 2, 1001},
      {"troop change of country 0", 428, 1, uint8_t(-40)},
      {"country 0 bits: owner 0, city", 508, 1, 0x04 | 0x02},
      {"country 5 bits: no owner", 513, 1, 31u << 3},
      {"country 2 bits: owner 2, crypt awake", 510, 1, (2u << 3) | 0x01},
      {"capital owner of country 7", 595, 1, 3},
      {"capital owner of country 1", 589, 1, 31},
      {"objective 0 id", 668, 1, 1},
      {"reward of objective 16", 701, 1, 0},
      {"card 0: stars, holder, index", 702, 3, 0x000000},
      {"card 11", 702 + 33, 3, 0x0BFF02},
      {"zero after cards", 828, 4, 0},
      {"airfield A", 832, 4, 1},
      {"airfield B country", 844, 4, 4},
      {"frozen", 848, 4, 5},
      {"frozen by", 856, 1, 2},
      {"crypts kept", 857, 1, 1},
      {"zero after crypts kept", 858, 4, 0},
      {"rules variant", 864, 4, 2},
      {"turn state", 868, 4, 12},
      {"saved at, low word", 872, 4, 0x67E4D2C1},
      {"saved at, high word", 876, 4, 5},
      {"marker", 880, 2, 892},
      {"players", 882, 1, 4},
      {"current player", 883, 1, 3},
      {"objectives", 884, 1, 17},
      {"countries", 885, 1, 80},
      {"board ready", 886, 1, 1},
      {"zero", 887, 1, 0},
      {"card sets traded", 888, 4, 0x01020304},
  };
  for (const Field& f : kFields) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(ReadLe(bytes, f.offset, f.size), f.value);
  }

  // Encoding the decoded record again must give the same bytes, which shows a field the decoder
  // drops even where no value is compared by name.
  CSaveRecord back;
  ASSERT_EQ(DecodeSaveRecord(bytes.data(), bytes.size(), &back), SAVE_RECORD_OK);
  Bytes again;
  EncodeSaveRecord(back, again.data());
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(back.owner[5], CSaveRecord::kNoOwner);
  EXPECT_EQ(back.troopChange[0], -40);
  EXPECT_EQ(back.careerMission, -1);
  EXPECT_EQ(back.savedAt, rec.savedAt);
}

TEST(SaveRecord, TroopLossOfSevenIsStoredAs249)
{
  CSaveRecord rec = SampleRecord();
  rec.troopChange[2] = -7;
  Bytes bytes;
  EncodeSaveRecord(rec, bytes.data());
  // A change of -7 in one byte is 256 - 7 = 249.
  EXPECT_EQ(bytes[428 + 2], 249);
  CSaveRecord back;
  ASSERT_EQ(DecodeSaveRecord(bytes.data(), bytes.size(), &back), SAVE_RECORD_OK);
  // Taking away a loss adds it back: 1002 troops with a change of -7 were 1009. If the byte were
  // read without its sign, the result would be 753.
  EXPECT_EQ(back.troops[2] - back.troopChange[2], rec.troops[2] + 7);
}

TEST(SaveRecord, RefusesWhatCannotBeARecord)
{
  Bytes bytes;
  EncodeSaveRecord(SampleRecord(), bytes.data());
  CSaveRecord untouched;
  // A value to recognise at the end, where it shows that the refused decodes left the output
  // alone.
  untouched.setsTraded = 77;

  Bytes noMarker = bytes;
  // The marker 892 is 0x037C, so its low byte is 0x7C; this edit makes it 891.
  noMarker[880] = 0x7B;
  EXPECT_EQ(DecodeSaveRecord(noMarker.data(), noMarker.size(), &untouched), SAVE_RECORD_NO_MARKER);
  EXPECT_EQ(DecodeSaveRecord(bytes.data(), bytes.size() - 1, &untouched), SAVE_RECORD_BAD_SIZE);
  // The counts of players, objectives and countries. Offset 883 lies between them but holds the
  // current player, which is not a count.
  for (size_t countOffset : {882u, 884u, 885u}) {
    Bytes tooMany = bytes;
    tooMany[countOffset] = 200;
    EXPECT_EQ(DecodeSaveRecord(tooMany.data(), tooMany.size(), &untouched), SAVE_RECORD_BAD_COUNTS) << countOffset;
  }
  EXPECT_EQ(untouched.setsTraded, 77);
}

TEST(CountryBitStream, EightyCountriesFillTheFieldAndNoMore)
{
  CCountryBits countries[80];
  // Owners run from 0 to 30 and the flags repeat every 2, 5 and 3 countries, so a mix-up between
  // neighbours shows. The last country gets the highest owner to fill the top bits of the last
  // byte.
  for (int c = 0; c < 80; ++c)
    countries[c] = {static_cast<uint8_t>(c == 79 ? 30 : c % 31), c % 2 == 1, c % 5 == 0, c % 3 == 0};
  // One byte longer than 80 countries need; the extra byte is a guard that shows a write past the
  // end.
  uint8_t field[81];
  field[80] = 0x5A;
  ASSERT_TRUE(WriteCountryBits(countries, 80, field));
  EXPECT_EQ(field[80], 0x5A);
  EXPECT_EQ(field[79], (30 << 3) | 0x04);
  CCountryBits back[80];
  ASSERT_TRUE(ReadCountryBits(field, 80, back));
  for (int c = 0; c < 80; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(back[c].owner, countries[c].owner);
    EXPECT_EQ(back[c].city, countries[c].city);
    EXPECT_EQ(back[c].capital, countries[c].capital);
    EXPECT_EQ(back[c].cryptAwake, countries[c].cryptAwake);
  }
  // Both country arrays have 80 entries, so the refusal must come before entry 80 is touched.
  EXPECT_FALSE(WriteCountryBits(countries, 81, field));
  EXPECT_FALSE(ReadCountryBits(field, 81, back));
}

TEST(ResumableTurnState, MapsUnfinishedStepsToTheirStart)
{
  // The second and third values matter in the rows for the special zoom and the earned-objective
  // animation, where they name the state that follows; elsewhere they are 0.
  struct Case {
    int state, afterZoom, afterAnim, stored;
  };
  // A zoom or animation is stored by what follows it, mapped in its turn: a zoom leading to
  // FLOOD_CONTINENT gives START_TURN, as that state does by itself, while one leading to MOVE
  // gives MOVE. The last four rows are states that are stored unchanged.
  const Case kCases[] = {
      {TURNSTATE_TRADE, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_TRADE_CLASSIC, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_SHOW_MINE, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_ERUPT_VOLCANO, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_SHOW_DAM, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_FLOOD_CONTINENT, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_CAPTURE_TERRITORY, 0, 0, TURNSTATE_START_TURN},
      {TURNSTATE_TRADE_FINISH, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_TRADE_CLASSIC_FINISH, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_DEFEND, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_MOVE_AFTER_ATTACK, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_ATTACK_SELECT_ATTACKERS, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_NO_ZOOM_DIALOG, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_CHOOSE_REWARD_FINISH, 0, 0, TURNSTATE_FINISHING_TURN},
      {TURNSTATE_FREEZE_TERRITORY, 0, 0, TURNSTATE_SELECT_FREEZE_TERRITORY},
      {TURNSTATE_SPECIAL_ZOOM, TURNSTATE_FLOOD_CONTINENT, 0, TURNSTATE_START_TURN},
      {TURNSTATE_SPECIAL_ZOOM, TURNSTATE_MOVE, 0, TURNSTATE_MOVE},
      {TURNSTATE_OBJECTIVE_EARNED_ANIM, 0, TURNSTATE_DEFEND, TURNSTATE_ATTACK},
      {TURNSTATE_OBJECTIVE_EARNED_ANIM, 0, TURNSTATE_REINFORCE, TURNSTATE_REINFORCE},
      {TURNSTATE_NONE, 0, 0, TURNSTATE_NONE},
      {TURNSTATE_ATTACK, 0, 0, TURNSTATE_ATTACK},
      {TURNSTATE_MOVE, 0, 0, TURNSTATE_MOVE},
      {TURNSTATE_CHOOSE_REWARD, 0, 0, TURNSTATE_CHOOSE_REWARD},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(GetTurnStateName(c.state)) + " after zoom " + std::to_string(c.afterZoom));
    EXPECT_EQ(ResumableTurnState(c.state, c.afterZoom, c.afterAnim), c.stored);
  }
}
