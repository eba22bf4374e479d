// The crypts' awakening in a saved game: the crypts woken at a freeze load awake whoever holds
// them now, crypts that never woke load asleep even when one player holds them all, and a record
// written before the awakening was kept loads with the crypts of a player holding them all awake.
#include "game/save/save_record.h"
#include "game/save/save_record_capture.h"
#include "game/save/tests/save_test_games.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SaveTestGames;

// The board indices of the crypt countries, in board order.
std::vector<int> CryptIndices(CBoard& board)
{
  std::vector<int> crypts;
  const std::vector<CCountry*> countries = AllCountries(board);
  for (size_t i = 0; i < countries.size(); ++i)
    if (countries[i]->HasCrypt())
      crypts.push_back(static_cast<int>(i));
  return crypts;
}

std::vector<bool> AwakeCrypts(CBoard& board)
{
  std::vector<bool> awake;
  for (const int index : CryptIndices(board))
    awake.push_back(AllCountries(board)[static_cast<size_t>(index)]->IsCryptAwake());
  return awake;
}

TEST(CryptWakeSave, TheAwakeningLoadsAsKeptNotAsTheHoldingsSay)
{
  const CHeadlessOptions options = Options(1, GAMETYPE_COMMAND_ROOM, 3, 51);
  std::unique_ptr<CHeadlessGame> saved = PlayToSavableMoment(options, 0.3f);
  ASSERT_NE(saved, nullptr);
  CBoard& board = saved->GetGame().GetBoard();
  const std::vector<int> crypts = CryptIndices(board);
  ASSERT_GE(crypts.size(), 3u);
  CSaveRecord captured;
  ASSERT_EQ(CaptureSaveRecord(saved->GetGame(), true, &captured), SAVE_CAPTURE_OK);
  // Every crypt in the hands of the first player (who keeps its other countries), so that the
  // holdings alone would say they woke.
  const uint8_t holder = captured.playerBlocks[0][0];
  for (const int index : crypts)
    captured.owner[index] = holder;

  struct Case {
    const char* name;
    uint8_t kept;
    bool firstAwake;  // the record's bit for the first crypt (the others' stay 0)
    bool allHeld;     // every crypt stays in the first player's hands (else two go to the second)
    std::vector<bool> expected;
  };
  const size_t n = crypts.size();
  std::vector<bool> none(n, false), all(n, true), first(n, false);
  first[0] = true;
  const Case cases[] = {
      {"kept, none woke, one player holds them all", CSaveRecord::kCryptsKept, false, true, none},
      {"kept, the first woke and was lost since", CSaveRecord::kCryptsKept, true, false, first},
      {"written before, one player holds them all", 0, false, true, all},
      {"written before, the crypts are shared", 0, false, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSaveRecord record = captured;
    record.cryptsKept = c.kept;
    record.cryptAwake[crypts[0]] = c.firstAwake;
    if (!c.allHeld)
      record.owner[crypts[0]] = record.owner[crypts[1]] = captured.playerBlocks[1][0];
    // Through its bytes, as the store keeps it.
    std::array<uint8_t, CSaveRecord::kSize> bytes{};
    EncodeSaveRecord(record, bytes.data());
    CSaveRecord read;
    ASSERT_EQ(DecodeSaveRecord(bytes.data(), bytes.size(), &read), SAVE_RECORD_OK);
    std::string why;
    std::unique_ptr<CHeadlessGame> restored = Restore(options, read, false, &why);
    ASSERT_NE(restored, nullptr) << why;
    EXPECT_EQ(AwakeCrypts(restored->GetGame().GetBoard()), c.expected);
  }
}

} // namespace
