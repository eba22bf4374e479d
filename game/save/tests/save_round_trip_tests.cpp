// A saved game written from a running headless game and restored into a new one gives the
// same game back, plays on to its end, and replays the same; a mutated record is either
// restored into a game that plays on or refused.
#include "game/save/save_record.h"
#include "game/save/save_moment.h"
#include "game/save/save_record_capture.h"
#include "game/save/save_record_restore.h"
#include "game/save/tests/save_test_games.h"
#include "game/rules/card_deck.h"
#include "game/rules/in_game_player.h"

#include "engine/foundation/random/random.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace SaveTestGames;
using Bytes = std::array<uint8_t, CSaveRecord::kSize>;

// Gives the record back as a load would see it, so that whatever the byte form cannot hold shows
// up in the comparisons. A failed decode is noted with EXPECT because ASSERT cannot be used in a
// function that returns a value.
CSaveRecord ThroughBytes(const CSaveRecord& record)
{
  Bytes bytes;
  EncodeSaveRecord(record, bytes.data());
  CSaveRecord back;
  EXPECT_EQ(DecodeSaveRecord(bytes.data(), bytes.size(), &back), SAVE_RECORD_OK);
  return back;
}

// A plain copy of what is compared for a country. The defaulted comparison takes in a new field by
// itself, but Countries must fill it in the same order.
struct CountryLook {
  int owner, troops, atTurnStart, capitalOwner;
  bool city, capital, airfield, frozen;
  bool operator==(const CountryLook&) const = default;
};

std::vector<CountryLook> Countries(CBoard& board)
{
  std::vector<CountryLook> out;
  // The capital owner is read for capitals and set to -1 elsewhere, so a value left on another
  // country does not count as a difference.
  for (const CCountry* c : AllCountries(board))
    out.push_back({c->GetOwner(), c->GetTroops(), c->GetTroopsAtTurnStart(), c->IsCapital() ? c->GetCapitalOwner() : -1, c->IsCity(),
                   c->IsCapital(), c->HasAirfield(), c->IsFrozen()});
  return out;
}

// Keeps the order of the hand, so two hands with the same cards in another order compare as
// different.
std::vector<int> Hand(const CInGamePlayer& player)
{
  std::vector<int> out;
  for (const CCard* card : player.GetHand())
    out.push_back(card->GetIndex());
  return out;
}

// These are the bytes a record keeps for the player, so comparing them covers whatever the block
// holds without naming the fields.
std::vector<uint8_t> Block(const CInGamePlayer& player)
{
  std::vector<uint8_t> out(CPlayerGameData::kBlockSize);
  player.WriteBlock(out.data());
  return out;
}

// Compares rewards by kind, because the two games need not share reward objects; -1 stands for an
// objective without a reward.
int RewardKind(const CGame_Objective& objective)
{
  return objective.GetReward() ? objective.GetReward()->kind : -1;
}

void ExpectSameGame(CGameRevised& saved, CGameRevised& restored)
{
  EXPECT_TRUE(Countries(saved.GetBoard()) == Countries(restored.GetBoard()));
  // Has to stop the function on a mismatch, since the loop uses one position in both lists.
  ASSERT_EQ(saved.GetPlayers().size(), restored.GetPlayers().size());
  for (size_t p = 0; p < saved.GetPlayers().size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Hand(*saved.GetPlayers()[p]), Hand(*restored.GetPlayers()[p]));
    EXPECT_EQ(Block(*saved.GetPlayers()[p]), Block(*restored.GetPlayers()[p]));
  }
  // The piles are compared as sorted lists: the restore refills the deck and takes the held cards
  // out, so it settles which cards remain but not their order.
  std::vector<int> savedPile, restoredPile;
  for (const CCard* card : saved.GetDeck().GetDrawPile())
    savedPile.push_back(card->GetIndex());
  for (const CCard* card : restored.GetDeck().GetDrawPile())
    restoredPile.push_back(card->GetIndex());
  std::sort(savedPile.begin(), savedPile.end());
  std::sort(restoredPile.begin(), restoredPile.end());
  EXPECT_EQ(savedPile, restoredPile);
  const CGameObjectives& a = saved.GetObjectiveList();
  const CGameObjectives& b = restored.GetObjectiveList();
  // As with the players, unequal counts must end the comparison before the loop reads both lists.
  ASSERT_EQ(a.GetActiveCount(), b.GetActiveCount());
  for (int i = 0; i < a.GetActiveCount(); ++i) {
    EXPECT_EQ(a.GetActive(i).GetId(), b.GetActive(i).GetId());
    EXPECT_EQ(a.GetActive(i).GetAchievedBy(), b.GetActive(i).GetAchievedBy());
    EXPECT_EQ(RewardKind(a.GetActive(i)), RewardKind(b.GetActive(i)));
  }
  EXPECT_EQ(saved.GetCurrentPlayer()->GetIndex(), restored.GetCurrentPlayer()->GetIndex());
  EXPECT_EQ(saved.GetClassicSetsTraded(), restored.GetClassicSetsTraded());
  // The record does not store this state, so equality shows that it was derived correctly from the
  // players' status.
  EXPECT_EQ(saved.GetGameState(), restored.GetGameState());
}

struct RoundTripCase {
  int map, type, players;
  uint32_t seed;
  float fraction;
};

} // namespace

TEST(SaveRoundTrip, RestoredGameEqualsTheSavedOnePlaysOnAndReplaysTheSame)
{
  // Two maps with the three game types each, varied in player count, seed and how far the fraction
  // lets the game go.
  const RoundTripCase kCases[] = {
      {1, GAMETYPE_WORLD_CONQUEST, 4, 11, 0.5f}, {1, GAMETYPE_COMMAND_ROOM, 3, 12, 0.4f}, {1, GAMETYPE_CLASSIC, 5, 13, 0.6f},
      {2, GAMETYPE_WORLD_CONQUEST, 3, 14, 0.3f}, {2, GAMETYPE_COMMAND_ROOM, 4, 15, 0.5f}, {2, GAMETYPE_CLASSIC, 2, 16, 0.7f},
  };
  for (const RoundTripCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << " type " << c.type << " seed " << c.seed);
    const CHeadlessOptions options = Options(c.map, c.type, c.players, c.seed);
    std::unique_ptr<CHeadlessGame> saved = PlayToSavableMoment(options, c.fraction);
    ASSERT_NE(saved, nullptr);
    CSaveRecord record;
    std::string why;
    ASSERT_EQ(CaptureSaveRecord(saved->GetGame(), true, &record, &why), SAVE_CAPTURE_OK) << why;
    const CSaveRecord loaded = ThroughBytes(record);

    std::unique_ptr<CHeadlessGame> restored = Restore(options, loaded, false, &why);
    ASSERT_NE(restored, nullptr) << why;
    ExpectSameGame(saved->GetGame(), restored->GetGame());
    // Compared by itself because ExpectSameGame leaves the turn state out.
    EXPECT_EQ(restored->GetGame().GetCurrentPlayer()->GetTurnState(), loaded.turnState);

    // The restored game plays first because its log is what the second restored game follows.
    ASSERT_TRUE(restored->Play()) << restored->DescribeResult();
    // Starts again from the same record rather than from the finished game. Equal results and
    // boards then show that the record and the log together are enough to repeat the outcome.
    std::unique_ptr<CHeadlessGame> replayed = Restore(options, loaded, true, &why);
    ASSERT_NE(replayed, nullptr) << why;
    ASSERT_TRUE(replayed->Replay(restored->GetLog(), &why)) << why;
    EXPECT_EQ(replayed->DescribeResult(), restored->DescribeResult());
    EXPECT_EQ(replayed->DescribeBoard(), restored->DescribeBoard());
  }
}

// Every moment the game lets a player save at, in the set-up and the first rounds of each game
// type with a dealt board and with the players choosing, loads back into that moment: the same
// board, players and phase, the current player in the saved step, and the game plays on for a
// round. The set-up's "Your turn begins" is among them.
TEST(SaveRoundTrip, EverySavableMomentOfTheSetUpAndTheTurnsLoadsBack)
{
  struct Case {
    int type, setup;
    uint32_t seed;
  };
  // Each game type appears with both set-up values, since the set-up decides which steps occur
  // before play begins.
  const Case kCases[] = {
      {GAMETYPE_WORLD_CONQUEST, 0, 61}, {GAMETYPE_WORLD_CONQUEST, 1, 62}, {GAMETYPE_COMMAND_ROOM, 0, 63},
      {GAMETYPE_COMMAND_ROOM, 1, 64},   {GAMETYPE_CLASSIC, 0, 65},        {GAMETYPE_CLASSIC, 1, 66},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " set-up " << c.setup);
    CHeadlessOptions options = Options(1, c.type, 3, c.seed);
    options.setupType = c.setup;
    options.maxFrames = 0;
    options.pacing = 1.0f;  // the hand-overs take their time, as they do on screen
    CHeadlessGame game;
    std::string why;
    ASSERT_TRUE(game.Setup(options, &why)) << why;
    // Loading is tried once for each pair, at its first appearance, while the capture is checked
    // at each savable moment met.
    std::set<std::pair<int, int>> tried;  // (game state, saved turn state)
    int playFrom = -1;                    // the round the set-up ended in
    // Runs until the game ends or three rounds have passed since the one in which play began.
    // While playFrom is -1 the round limit is off, so a long set-up is not cut short.
    while (!game.Play() && (playFrom < 0 || game.GetGame().GetRoundNumber() < playFrom + 3)) {
      if (playFrom < 0 && game.GetGame().GetGameState() == GAMESTATE_PLAYING)
        playFrom = game.GetGame().GetRoundNumber();
      // Raising the limit by one lets the next Play call in the loop condition advance a single
      // frame, so that short-lived steps are looked at too.
      game.SetFrameLimit(game.GetFrames() + 1);
      CGameRevised& live = game.GetGame();
      if (!IsSavableMoment(live))
        continue;
      CSaveRecord record;
      ASSERT_EQ(CaptureSaveRecord(live, true, &record, &why), SAVE_CAPTURE_OK) << why;
      // The insert reports false for a pair already tried, and the costly restore is skipped.
      if (!tried.insert({live.GetGameState(), record.turnState}).second)
        continue;
      SCOPED_TRACE(testing::Message() << "state " << live.GetGameState() << ", " << GetTurnStateName(record.turnState));
      std::unique_ptr<CHeadlessGame> restored = Restore(options, ThroughBytes(record), false, &why);
      ASSERT_NE(restored, nullptr) << why;
      ExpectSameGame(live, restored->GetGame());
      EXPECT_EQ(restored->GetGame().GetCurrentPlayer()->GetTurnState(), record.turnState);
      // It plays on: a whole round goes by (or the game ends) rather than waiting in the step.
      restored->SetFrameLimit(30000);
      EXPECT_TRUE(restored->Play() || restored->GetGame().GetRoundNumber() >= 1) << restored->DescribeResult();
    }
    // Classic with set-up 0 is expected to be in play at its first savable moment, in
    // START_FIRST_TURN. The other five cases must have been savable at START_TURN while the board
    // was still being set up.
    const int setUp = c.type == GAMETYPE_CLASSIC && c.setup == 0 ? GAMESTATE_PLAYING : GAMESTATE_SETTING_UP_BOARD;
    EXPECT_TRUE(tried.count({setUp, c.type == GAMETYPE_CLASSIC && c.setup == 0 ? TURNSTATE_START_FIRST_TURN : TURNSTATE_START_TURN}));
    // Without these expectations a run that met few savable moments would pass with little tried.
    EXPECT_TRUE(tried.count({GAMESTATE_PLAYING, TURNSTATE_REINFORCE}));
    EXPECT_TRUE(tried.count({GAMESTATE_PLAYING, TURNSTATE_ATTACK}));
  }
}

TEST(SaveRoundTrip, RefusesAGameBeyondTheRecordsCapacity)
{
  // The game's data with its Reinvented deck doubled: more cards than a record holds.
  const XK::Test::TempDir folder;
  // The data is copied to a temporary folder because the deck file is changed below and other
  // tests read the original.
  const std::filesystem::path root = folder.Path() / "data";
  std::filesystem::copy(XK_TEST_DATA_ROOT, root, std::filesystem::copy_options::recursive);
  const std::filesystem::path deckFile = root / "Cards" / "reinvented_cards.txt";
  std::stringstream deck;
  // The whole text is read into memory before the file is opened for appending, so the added part
  // comes from the unchanged deck.
  deck << std::ifstream(deckFile).rdbuf();
  const std::string text = deck.str();
  // Repeats the text from the first [CARD] on, so that whatever stands before the first card is
  // not written twice.
  std::ofstream(deckFile, std::ios::app) << "\n" << text.substr(text.find("[CARD]"));

  CHeadlessOptions options = Options(1, GAMETYPE_WORLD_CONQUEST, 3, 5);
  options.dataRoot = root.string();
  CHeadlessGame game;
  std::string why;
  ASSERT_TRUE(game.Setup(options, &why)) << why;
  // Makes sure the doubled deck really exceeds the limit; otherwise the refusal below would prove
  // nothing.
  ASSERT_GT(game.GetGame().GetDeck().GetNumCards(), CSaveRecord::kMaxCards);
  CSaveRecord record;
  record.setsTraded = 99;
  EXPECT_EQ(CaptureSaveRecord(game.GetGame(), false, &record, &why), SAVE_CAPTURE_TOO_MANY_CARDS);
  // The message has to name the limit of 42 cards, not just say that there are too many.
  EXPECT_NE(why.find("42"), std::string::npos) << why;
}

TEST(SaveRoundTrip, ATroopChangeOutsideASignedByteIsStoredClamped)
{
  std::unique_ptr<CHeadlessGame> game = PlayToSavableMoment(Options(2, GAMETYPE_WORLD_CONQUEST, 2, 21), 0.5f);
  ASSERT_NE(game, nullptr);
  const std::vector<CCountry*> countries = AllCountries(game->GetGame().GetBoard());
  // Takes the first owned country. Its position in the list is used as its index in the record, so
  // both must follow the board's order.
  const auto owned = std::find_if(countries.begin(), countries.end(), [](const CCountry* c) { return c->GetOwner() >= 0; });
  ASSERT_NE(owned, countries.end());
  (*owned)->SetTroopsAtTurnStart((*owned)->GetTroops() + 300);
  CSaveRecord record;
  ASSERT_EQ(CaptureSaveRecord(game->GetGame(), true, &record), SAVE_CAPTURE_OK);
  // Starting the turn with 300 more troops than now is a change of -300, held at -128, the lowest
  // signed byte. Cut to its low byte it would have become -44.
  EXPECT_EQ(record.troopChange[owned - countries.begin()], -128);
}

// The current player's count of attacks this turn, in its block (bytes 32 to 35).
void PutAttacks(CSaveRecord& r, int32_t attacks)
{
  // Writes the lowest byte first. The count is made unsigned before shifting, so -1 becomes four
  // bytes of 0xFF.
  for (int i = 0; i < 4; ++i)
    r.playerBlocks[r.currentPlayer][32 + i] = static_cast<uint8_t>(uint32_t(attacks) >> (8 * i));
}

TEST(SaveRoundTrip, RefusesRecordsThatDoNotFitTheGame)
{
  const CHeadlessOptions options = Options(2, GAMETYPE_COMMAND_ROOM, 3, 31);
  std::unique_ptr<CHeadlessGame> saved = PlayToSavableMoment(options, 0.5f);
  ASSERT_NE(saved, nullptr);
  CSaveRecord good;
  ASSERT_EQ(CaptureSaveRecord(saved->GetGame(), true, &good), SAVE_CAPTURE_OK);
  // The edits need a country that has troops: taking its owner away must leave troops behind for
  // the check to object to.
  int owned = 0;
  while (good.owner[owned] == CSaveRecord::kNoOwner)
    ++owned;
  struct Case {
    const char* name;
    int reason;
    // A plain function pointer, so the edits cannot capture anything and receive the owned country
    // as an argument.
    void (*edit)(CSaveRecord&, int owned);
  };
  // Each case edits a fresh copy of the good record, so the reason comes from that edit. The troop
  // case derives its value: 5 troops with a change of 6 would mean -1 at the turn's start. With
  // three players the current player may be 0 to 2, so 3 is the first value refused.
  const Case kCases[] = {
      {"owner beyond the players", SAVE_RESTORE_BAD_COUNTRY, [](CSaveRecord& r, int c) { r.owner[c] = 5; }},
      {"troops without an owner", SAVE_RESTORE_BAD_COUNTRY, [](CSaveRecord& r, int c) { r.owner[c] = CSaveRecord::kNoOwner; }},
      {"capital owner beyond the players", SAVE_RESTORE_BAD_COUNTRY, [](CSaveRecord& r, int c) { r.capitalOwner[c] = 4; }},
      {"troops at turn start below zero", SAVE_RESTORE_BAD_COUNTRY, [](CSaveRecord& r, int c) { r.troopChange[c] = static_cast<int8_t>(r.troops[c] + 1); }},
      {"country count of another board", SAVE_RESTORE_BAD_COUNTRY, [](CSaveRecord& r, int) { ++r.numCountries; }},
      {"current player beyond the players", SAVE_RESTORE_BAD_PLAYERS, [](CSaveRecord& r, int) { r.currentPlayer = 3; }},
      {"player block of another seat", SAVE_RESTORE_BAD_PLAYERS, [](CSaveRecord& r, int) { r.playerBlocks[1][0] = 2; }},
      {"player type 7", SAVE_RESTORE_BAD_PLAYERS, [](CSaveRecord& r, int) { r.playerTypes[2] = 7; }},
      {"objective id of no pick", SAVE_RESTORE_BAD_OBJECTIVE, [](CSaveRecord& r, int) { r.objectiveIds[0] = 250; }},
      {"objective twice", SAVE_RESTORE_BAD_OBJECTIVE, [](CSaveRecord& r, int) { r.objectiveIds[1] = r.objectiveIds[0]; }},
      {"reward id 9", SAVE_RESTORE_BAD_OBJECTIVE, [](CSaveRecord& r, int) { r.rewardIds[0] = 9; }},
      {"card index beyond the deck", SAVE_RESTORE_BAD_CARD, [](CSaveRecord& r, int) { r.cards[0] = {1, 0, 200}; }},
      {"card held by no player", SAVE_RESTORE_BAD_CARD, [](CSaveRecord& r, int) { r.cards[0].holder = 9; }},
      {"airfield off the board", SAVE_RESTORE_BAD_FEATURE, [](CSaveRecord& r, int) { r.airfieldA = {40, 0}; }},
      {"frozen by no player", SAVE_RESTORE_BAD_FEATURE, [](CSaveRecord& r, int) { r.frozen = {0, 0}; r.frozenBy = 255; }},
      {"turn state 60", SAVE_RESTORE_BAD_TURN, [](CSaveRecord& r, int) { r.turnState = 60; }},
      {"rules variant 1", SAVE_RESTORE_BAD_SETTINGS, [](CSaveRecord& r, int) { r.rulesVariant = 1; }},
      {"card sets traded below zero", SAVE_RESTORE_BAD_TURN, [](CSaveRecord& r, int) { r.setsTraded = -1; }},
      {"card sets traded past a set a country can hold", SAVE_RESTORE_BAD_TURN,
       [](CSaveRecord& r, int) { r.setsTraded = CGame::kMaxClassicSetsTraded + 1; }},
      {"card sets traded 2^31-1", SAVE_RESTORE_BAD_TURN, [](CSaveRecord& r, int) { r.setsTraded = 0x7FFFFFFF; }},
      {"attacks this turn 2^31-1", SAVE_RESTORE_BAD_PLAYERS, [](CSaveRecord& r, int) { PutAttacks(r, 0x7FFFFFFF); }},
      {"attacks this turn below zero", SAVE_RESTORE_BAD_PLAYERS, [](CSaveRecord& r, int) { PutAttacks(r, -1); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CSaveRecord bad = good;
    c.edit(bad, owned);
    std::string why;
    EXPECT_EQ(Restore(options, bad, false, &why), nullptr);
    CHeadlessGame probe;
    CHeadlessOptions check = options;
    // No error code is -1, so a callback that is not reached fails the comparison below.
    int reason = -1;
    // Restore reports its failure as text, so the code is fetched by running the check inside a
    // second set-up. Returning false refuses the restore there, which is why the result of that
    // Setup call is not looked at.
    check.restore = [&](CGameRevised& game, std::string*) {
      reason = CheckSaveRecord(bad, game);
      return false;
    };
    probe.Setup(check, &why);
    EXPECT_EQ(reason, c.reason);
  }
}

// Every mutated record is decoded and checked against a loaded game; those the check accepts
// are restored, and a sample of them (all of them with XK_SAVE_SOAK set) plays on for a while,
// so a record that passes the check never leads the game astray.
TEST(SaveRoundTrip, MutatedRecordsAreRestoredIntoPlayableGamesOrRefused)
{
  const CHeadlessOptions options = Options(1, GAMETYPE_COMMAND_ROOM, 4, 41);
  std::unique_ptr<CHeadlessGame> saved = PlayToSavableMoment(options, 0.5f);
  ASSERT_NE(saved, nullptr);
  CSaveRecord record;
  ASSERT_EQ(CaptureSaveRecord(saved->GetGame(), true, &record), SAVE_CAPTURE_OK);
  Bytes original;
  EncodeSaveRecord(record, original.data());
  // The variable's presence is what counts; its value is not read.
  const bool soak = std::getenv("XK_SAVE_SOAK") != nullptr;

  // One loaded game serves for checking all the mutated records, which works because the check
  // does not change it. The pointer set in the callback belongs to this host, so the host must
  // stay alive through the loop.
  CHeadlessGame host;
  CGameRevised* loaded = nullptr;
  CHeadlessOptions hold = options;
  hold.restore = [&](CGameRevised& game, std::string*) {
    loaded = &game;
    return true;
  };
  std::string why;
  ASSERT_TRUE(host.Setup(hold, &why)) << why;

  // A fixed seed makes the same mutations come up in each run, so the number traced for a failure
  // can be found again.
  std::mt19937 random(1234);
  int accepted = 0, played = 0;
  for (int n = 0; n < 10000; ++n) {
    Bytes bytes = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % (CSaveRecord::kSize - 16);  // the marker and counts stay mostly intact
      // The edits do different damage: a flipped bit can turn 4 into 5 or 132, a small value may
      // pass a range check with the wrong meaning, and the last kind can be any byte.
      switch (random() % 3) {
      case 0:
        bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        break;
      case 1:
        bytes[at] = static_cast<uint8_t>(random() % 8);  // a small value, often in range
        break;
      default:
        bytes[at] = static_cast<uint8_t>(random());
        break;
      }
    }
    // About one record in ten also gets a change in bytes 882 to 887, which hold the counts and
    // the current player. Values up to 89 fall on both sides of the 80 countries a record has room
    // for.
    if (random() % 10 == 0)
      bytes[882 + random() % 6] = static_cast<uint8_t>(random() % 90);
    CSaveRecord mutated;
    // Records refused while decoding are skipped, since the check is meant for decoded ones.
    if (DecodeSaveRecord(bytes.data(), bytes.size(), &mutated) != SAVE_RECORD_OK)
      continue;
    if (CheckSaveRecord(mutated, *loaded) != SAVE_RESTORE_OK)
      continue;
    ++accepted;
    // Without the soak setting the 1st, 51st, 101st accepted record and so on are played, which
    // keeps the run short.
    if (!soak && accepted % 50 != 1)
      continue;
    SCOPED_TRACE(n);
    std::unique_ptr<CHeadlessGame> game = Restore(options, mutated, false, &why);
    // The check passed against the host game, so a new game with the same options must accept the
    // record too.
    ASSERT_NE(game, nullptr) << why;
    game->SetFrameLimit(20000);
    // Play has to report success within the frame limit, so a game stuck in a step fails here.
    EXPECT_TRUE(game->Play()) << game->DescribeResult();
    ++played;
  }
  RecordProperty("accepted", accepted);
  RecordProperty("played", played);
  // Guards against an empty success: if nearly every mutation were refused, the loop would pass
  // without having restored much.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(played, 0);
}

// A country the current player froze earlier in its saved turn is still frozen after the load:
// starting the restored turn thaws the current player's freezes, so the freeze goes on after.
TEST(SaveRoundTrip, AFreezeOfTheCurrentTurnOutlastsTheLoad)
{
  const CHeadlessOptions options = Options(1, GAMETYPE_COMMAND_ROOM, 3, 51);
  std::unique_ptr<CHeadlessGame> saved = PlayToSavableMoment(options, 0.5f);
  ASSERT_NE(saved, nullptr);
  CSaveRecord record;
  ASSERT_EQ(CaptureSaveRecord(saved->GetGame(), true, &record), SAVE_CAPTURE_OK);
  const CInGamePlayer& current = *saved->GetGame().GetPlayers()[record.currentPlayer];
  const std::vector<CCountry*> countries = AllCountries(saved->GetGame().GetBoard());
  // Looks for a country held by someone other than the current player, so that the freeze is one
  // made against an opponent.
  const auto enemy = std::find_if(countries.begin(), countries.end(), [&](const CCountry* c) { return c->GetOwner() >= 0 && c->GetOwner() != current.GetIndex(); });
  ASSERT_NE(enemy, countries.end());
  // The freeze is written into the captured record by hand, so the test does not depend on one
  // having happened in play.
  record.frozen = (*enemy)->GetRef();
  record.frozenBy = current.GetIndex();
  std::string why;
  std::unique_ptr<CHeadlessGame> restored = Restore(options, record, false, &why);
  ASSERT_NE(restored, nullptr) << why;
  const CCountry& frozen = restored->GetGame().GetBoard().GetCountryByRef(record.frozen);
  EXPECT_TRUE(frozen.IsFrozen());
  // The freezing player must come back as well, because the thaw at a turn's start goes by who
  // made the freeze.
  EXPECT_EQ(frozen.GetFrozenBy(), current.GetIndex());
}
