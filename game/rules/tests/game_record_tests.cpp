// A local human's war record: the twelve achievements driven to their triggers (and just short
// of them) through battles, claims, trades and the game's end; the counters' limits; and nothing
// recorded for a computer seat or a remote human.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "game/profiles/profile_data.h"
#include "game/rules/card_deck.h"
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/objective.h"
#include "game/rules/seat_profile.h"
#include "game/rules/tests/test_game.h"

namespace {

using TestBoard::Country;

// A profile that keeps what the game asked of it.
class CRecordingProfile : public ISeatProfile {
public:
  XK::CProfileData* GetProfileData() override { return &data; }
  void AwardAchievement(int32_t bits) override { awarded |= bits; }
  bool HasAchievement(int bit) const override { return (held & bit) != 0; }
  bool IsGuest() const override { return guest; }
  bool HasControllerDevice() const override { return device; }
  void Rumble(ERumbleChannel channel, float seconds, float strength) override { rumbles.emplace_back(channel, seconds, strength); }

  XK::CProfileData data;
  int32_t awarded = 0;
  int32_t held = 0;
  bool guest = false;
  bool device = true;
  std::vector<std::tuple<int, float, float>> rumbles;
};

// The application: the viewing profile and the scores queued for the leaderboards.
class CRecordingApplication : public CLocalGameApplication {
public:
  ISeatProfile* GetViewingProfile() const override { return viewing; }
  void QueueLeaderboardScore(int board, int score) override { scores.emplace_back(board, score); }

  ISeatProfile* viewing = nullptr;
  std::vector<std::pair<int, int>> scores;
};

// A network game whose end counts for the online records.
class COnlineGame : public TestGame::CNetworkStandIn {
public:
  explicit COnlineGame(bool rankedGame) : CNetworkStandIn(true), ranked(rankedGame) {}
  bool IsWaitingForPlayers() const override { return true; }
  bool IsRanked() const override { return ranked; }
  bool ranked;
};

const CCountryRef kSource{0, 0};
const CCountryRef kTarget{0, 1};

// Seat 0 attacks from kSource into kTarget (seat 1's); countries 2 and up belong to the last seat.
struct CScene {
  // `held`: the achievements the profile of each seat that has one holds when the players are
  // made (such seats are local humans; every other seat is a computer player).
  CScene(int players, int gameType = GAMETYPE_WORLD_CONQUEST, INetworkGame* network = nullptr, std::vector<int32_t> held = {})
      : f(players, {Countries()}, gameType, network, &app, [&](CSessionPlayer& seat) { Prepare(seat, held); })
  {
    f.Game().Reset();  // the game learns whether it is networked
    f.Own(kSource, 0, 10);
    f.Own(kTarget, 1, 5);
    for (int c = 2; c < 8; ++c) f.Own({0, c}, players - 1, 1);
    f.Session().mapIndex = 3;
  }
  void Prepare(CSessionPlayer& seat, const std::vector<int32_t>& held)
  {
    seat.type = PLAYERTYPE_LOCAL_AI;
    if (seat.faction >= static_cast<int>(held.size())) return;
    Human(seat).held = held[seat.faction];
  }
  static std::vector<Country> Countries()
  {
    std::vector<Country> countries(8);
    countries[0].links = {kTarget};
    countries[1].links = {kSource};
    return countries;
  }
  // Makes the seat a local human with a profile of its own.
  CRecordingProfile& Human(CSessionPlayer& seat)
  {
    profiles[seat.faction] = std::make_unique<CRecordingProfile>();
    seat.type = PLAYERTYPE_LOCAL_HUMAN;
    seat.profile = profiles[seat.faction].get();
    return *profiles[seat.faction];
  }
  CRecordingProfile& Human(int seat) { return Human(*f.Player(seat).GetSessionPlayer()); }
  int32_t Awarded() const
  {
    int32_t awarded = 0;
    for (const auto& profile : profiles)
      if (profile) awarded |= profile->awarded;
    return awarded;
  }
  // One battle round of seat 0 on seat 1 with these dice (as rolled), finished.
  bool Battle(std::vector<int> attacker, std::vector<int> defender)
  {
    auto* attack = static_cast<CGame_DecisionAttack*>(CGame_Decision::Create(DECISION_ATTACK, &f.Player(0), &f.Board()));
    attack->SetFirstCountry(kSource);
    attack->SetSecondCountry(kTarget);
    attack->SetDefender(&f.Player(1));
    CGame_Decision* attackers = CGame_Decision::Create(DECISION_ATTACK_SELECT_ATTACKERS, &f.Player(0), &f.Board());
    attackers->SetValue(static_cast<int>(attacker.size()));
    attack->AttachAttackers(static_cast<CGame_DecisionAttackSelectAttackers*>(attackers));
    CGame_Decision* defenders = CGame_Decision::Create(DECISION_ATTACK_SELECT_DEFENDERS, &f.Player(1), &f.Board());
    defenders->SetValue(static_cast<int>(defender.size()));
    attack->AttachDefenders(static_cast<CGame_DecisionAttackSelectDefenders*>(defenders));
    CDiceRecord& dice = attack->EnsureDiceRecord();
    dice.Reset();
    dice.attackerDiceRolled = static_cast<int>(attacker.size());
    std::copy(attacker.begin(), attacker.end(), dice.attackerDice);
    dice.defenderDiceRolled = static_cast<int>(defender.size());
    std::copy(defender.begin(), defender.end(), dice.defenderDice);
    f.Rules().RecordDiceStatistics(*attack);
    f.Rules().ResolveDice(dice, dice.attackerDiceRolled, dice.defenderDiceRolled, f.Board(), *attack);
    const bool conquered = f.Rules().FinishBattle(f.Game(), *attack, f.Board());
    attack->Release();
    return conquered;
  }
  // Seat 0 claims the game's one active objective.
  void Claim()
  {
    CGameObjectives& objectives = f.Game().GetObjectiveList();
    auto objective = std::make_unique<CGame_ObjectiveCaptureANumberOfCountries>(1, false, 0, 2, 6);
    objectives.AddPick(objective.get());
    objectives.AddToPool(std::move(objective));
    objectives.SetCounts(1, 0);
    objectives.SelectActiveObjectives(static_cast<int>(f.Game().GetPlayers().size()));
    CInGamePlayer& player = f.Player(0);
    player.SetTurnState(TURNSTATE_CHOOSE_REWARD);
    auto* choice = new CGame_DecisionChooseObjective(&player);
    choice->Choose(0, true);
    f.Rules().ApplyChooseObjective(*choice, f.Board());
    choice->Release();
  }
  // Seat 0 trades cards worth that many stars.
  void Trade(int stars)
  {
    for (int i = 0; i < stars; ++i) cards.push_back(std::make_unique<CCard>(i, CCountryRef{0, 0}, 1, 1));
    for (const auto& card : cards) f.Player(0).AddCard(card.get());
    auto* trade = static_cast<CGame_DecisionTradeCards*>(CGame_Decision::Create(DECISION_TRADE_CARDS, &f.Player(0), &f.Board()));
    trade->SelectCardsForStars(stars);
    f.Player(0).SetTurnState(TURNSTATE_TRADE);
    f.Rules().ApplyTradeCards(*trade, f.Game().GetDeck());
    trade->Release();
  }
  // Every seat has set up: play begins.
  void Start()
  {
    for (CInGamePlayer* player : f.Game().GetPlayers()) {
      player->SetPopulated(true);
      player->SetCapitalPlaced(true);
    }
    f.Game().BeginSetup(false);
  }
  // The game ends with seat 0 the winner (or seat 1).
  void EndWithWinner(int seat)
  {
    f.Game().SetWinner(&f.Player(seat));
    for (CInGamePlayer* player : f.Game().GetPlayers()) f.Game().RecordPlayerResult(*player);
    f.Game().RecordGameResults(kExitGameWon);
  }

  // The cards and profiles outlive the game, whose deck, hands and seats point at them.
  std::vector<std::unique_ptr<CCard>> cards;
  CRecordingApplication app;
  std::unique_ptr<CRecordingProfile> profiles[6];
  TestGame::CFixture f;
};

std::vector<uint8_t> Bytes(const XK::CProfileData& data)
{
  std::vector<uint8_t> bytes(XK::CProfileData::kSize);
  data.Serialise(bytes.data());
  return bytes;
}

} // namespace

TEST(GameRecord, EachAchievementIsAwardedAtItsTriggerAndNotJustShortOfIt)
{
  struct Row {
    const char* name;
    int32_t bit;
    // Sets the scene up short of the trigger or at it, and plays the step that awards.
    std::function<void(bool atTrigger)> play;
  };
  std::unique_ptr<CScene> s;
  std::unique_ptr<COnlineGame> online;
  auto scene = [&](int players, int gameType = GAMETYPE_WORLD_CONQUEST, COnlineGame* network = nullptr) -> CRecordingProfile& {
    s = std::make_unique<CScene>(players, gameType, network);
    return s->Human(0);
  };
  auto onlineScene = [&](bool ranked, int players, int gameType = GAMETYPE_WORLD_CONQUEST) -> CRecordingProfile& {
    s.reset();
    online = std::make_unique<COnlineGame>(ranked);
    return scene(players, gameType, online.get());
  };
  const Row rows[] = {
      {"1: an online win over a player whose profile has it", 1,
       [&](bool at) {
         online = std::make_unique<COnlineGame>(false);
         s = std::make_unique<CScene>(2, GAMETYPE_WORLD_CONQUEST, online.get(), std::vector<int32_t>{0, at ? 1 : 2});
         s->EndWithWinner(0);
       }},
      {"2: the game's first objective claimed", 2,
       [&](bool at) {
         scene(2);
         if (!at) s->f.Player(1).ClaimObjective(3);
         s->Claim();
       }},
      {"4: 100 enemy troops destroyed with each of the first five armies", 4,
       [&](bool at) {
         CRecordingProfile& p = scene(2);
         p.data.factionUnitsDestroyed = {static_cast<uint16_t>(at ? 99 : 98), 100, 100, 100, 100};
         s->Battle({6}, {1});
       }},
      {"8: the fifth career mission won with the four before it", 8,
       [&](bool at) {
         CRecordingProfile& p = scene(2);
         s->app.viewing = &p;
         s->f.Session().careerMission = 4;
         for (int mission = 0; mission <= 4; ++mission)
           if (at || mission != 2) p.data.SetMissionResult(mission, 1, 1);
         s->f.Game().CheckCampaignAchievement();
       }},
      {"16: five capitals held in a five-player game", 16,
       [&](bool at) {
         scene(5);
         s->f.Own(kTarget, 1, 1);
         s->f.Board().GetCountryByRef(kTarget).PlaceCapital(1);
         for (int c = 2; c < (at ? 6 : 5); ++c) {
           s->f.Own({0, c}, 0, 1);
           s->f.Board().GetCountryByRef({0, c}).PlaceCapital(0);
         }
         EXPECT_TRUE(s->Battle({6}, {1}));
       }},
      {"32: a one-troop country repels its fifth attacker", 32,
       [&](bool at) {
         s = std::make_unique<CScene>(2);
         s->Human(1);
         s->f.Own(kTarget, 1, 1);
         s->f.Board().GetCountryByRef(kTarget).AddRepelCount(at ? 4 : 3);
         s->Battle({3}, {5});
       }},
      {"64: a triple six takes the super-overkills past 9", 64,
       [&](bool at) {
         CRecordingProfile& p = scene(2);
         p.data.superOverkills = at ? 9 : 8;
         s->Battle({6, 6, 6}, {1, 1});
       }},
      {"128: a card trade worth 30", 128, [&](bool at) {
         scene(2);
         s->Trade(at ? 10 : 9);
       }},
      {"256: all twelve maps won", 256,
       [&](bool at) {
         CRecordingProfile& p = scene(2);
         p.data.mapsWon = at ? 4095u & ~(1u << 2) : 4095u & ~(3u << 1);
         s->EndWithWinner(0);
       }},
      {"512: the fifth online game finished", 512,
       [&](bool at) {
         CRecordingProfile& p = onlineScene(false, 2);
         p.data.networkGamesFinished = at ? 4 : 3;
         s->EndWithWinner(1);
       }},
      {"1024: a ranked five-player Command Room win", 1024,
       [&](bool at) {
         onlineScene(true, at ? 5 : 4, GAMETYPE_COMMAND_ROOM);
         s->EndWithWinner(0);
       }},
      {"2048: the tenth ranked win", 2048,
       [&](bool at) {
         CRecordingProfile& p = onlineScene(true, 2);
         p.data.rankedNetworkWins = at ? 9 : 8;
         s->EndWithWinner(0);
       }},
  };
  for (const Row& row : rows) {
    for (bool at : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (at ? " (at the trigger)" : " (just short)"));
      row.play(at);
      EXPECT_EQ((s->Awarded() & row.bit) != 0, at);
      s.reset();
      online.reset();
    }
  }
}

TEST(GameRecord, CountersStopAtTheirLimits)
{
  CScene s(2);
  CRecordingProfile& p = s.Human(0);
  p.data.countriesConquered = 65534;
  p.data.overkills = 65535;
  p.data.diceResults[5] = 65535;
  p.data.factionUnitsDestroyed[0] = 65530;  // the round's 5 troops would bring its army's count to 65535
  p.data.unitsLost = 65534;
  EXPECT_TRUE(s.Battle({6, 6, 6}, {1, 1}));  // a triple six takes the defender's 5 troops
  EXPECT_EQ(p.data.countriesConquered, 65535);
  EXPECT_EQ(p.data.overkills, 65535);
  EXPECT_EQ(p.data.superOverkills, 1);
  EXPECT_EQ(p.data.diceResults[5], 65535);
  EXPECT_EQ(p.data.factionUnitsDestroyed[0], 65530);

  s.f.Own(kTarget, 1, 5);
  s.Battle({1}, {6});  // the attacker loses one troop: 65534 + 1 would reach the limit
  EXPECT_EQ(p.data.unitsLost, 65534);

  p.data.winsPerMap[2] = 255;
  p.data.lossesPerMap[2] = 254;
  s.f.Game().SetWinner(&s.f.Player(0));
  s.f.Game().RecordPlayerResult(s.f.Player(0));
  EXPECT_EQ(p.data.winsPerMap[2], 255);
  s.f.Game().SetWinner(&s.f.Player(1));
  s.f.Game().RecordPlayerResult(s.f.Player(0));
  s.f.Game().RecordPlayerResult(s.f.Player(0));
  EXPECT_EQ(p.data.lossesPerMap[2], 255);
}

// Each side of a battle counts the enemy troops it destroyed under the army it plays, whoever
// owned them: the Battle record's row for the army played longest reads what that army defeated.
TEST(GameRecord, EnemyTroopsDestroyedCountUnderTheArmyThatDestroyedThem)
{
  CScene s(2);
  CRecordingProfile& attacker = s.Human(0);
  CRecordingProfile& defender = s.Human(1);
  const int attackerArmy = s.f.Player(0).GetBoardId(), defenderArmy = s.f.Player(1).GetBoardId();
  ASSERT_NE(attackerArmy, defenderArmy);
  s.Battle({5, 4}, {3, 2});  // the defender loses two
  s.Battle({1}, {6});        // the attacker loses one
  const auto total = [](const XK::CProfileData& data) {
    int sum = 0;
    for (uint16_t count : data.factionUnitsDestroyed) sum += count;
    return sum;
  };
  EXPECT_EQ(attacker.data.GetFactionUnitsDestroyed(attackerArmy + 1), 2);
  EXPECT_EQ(total(attacker.data), 2);
  EXPECT_EQ(defender.data.GetFactionUnitsDestroyed(defenderArmy + 1), 1);
  EXPECT_EQ(total(defender.data), 1);
}

TEST(GameRecord, AComputerSeatOrARemoteHumanRecordsNothing)
{
  for (int type : {PLAYERTYPE_LOCAL_AI, PLAYERTYPE_REMOTE_HUMAN, PLAYERTYPE_LOCAL_HUMAN}) {
    SCOPED_TRACE(type);
    CScene s(2);
    // The seat keeps the profile it came from; only a local human's type lets the game use it.
    CRecordingProfile& attacker = s.Human(0);
    CRecordingProfile& defender = s.Human(1);
    s.f.Player(0).GetSessionPlayer()->type = type;
    s.f.Player(1).GetSessionPlayer()->type = type;
    s.Battle({6, 6, 6}, {1, 1});
    s.f.Own(kTarget, 1, 5);
    s.Battle({1}, {6});
    s.EndWithWinner(0);
    s.f.Game().RecordEndOfGameStatistics();
    const bool recorded = type == PLAYERTYPE_LOCAL_HUMAN;
    for (const CRecordingProfile* p : {&attacker, &defender}) {
      EXPECT_EQ(Bytes(p->data) != Bytes(XK::CProfileData()), recorded);
      EXPECT_EQ(p->rumbles.empty(), !recorded);
    }
    EXPECT_EQ(s.app.scores.size(), recorded ? 8u : 0u);
    EXPECT_EQ(s.f.Player(0).GetSpecialResults(), recorded ? 1 : 0);
  }
}

TEST(GameRecord, TheEndOfAGameRecordsEachLocalHumanOnce)
{
  CScene s(3);
  CRecordingProfile& winner = s.Human(0);
  CRecordingProfile& loser = s.Human(1);
  CRecordingProfile& guest = s.Human(2);
  guest.guest = true;
  winner.data.overkills = 7;
  winner.data.countriesConquered = 11;
  winner.data.factionUnitsDestroyed[4] = 20;
  winner.data.factionUnitsDestroyed[9] = 3;
  s.Start();
  s.app.AdvanceClock(7200.0f);  // two hours of play
  s.f.Game().SetWinner(&s.f.Player(0));
  s.f.Game().RecordGameResults(kExitGameWon);
  s.f.Game().RecordEndOfGameStatistics();
  s.f.Game().RecordEndOfGameStatistics();
  s.f.Game().EndGame(kExitGameWon);

  EXPECT_EQ(winner.data.gamesPlayed, 1);
  EXPECT_EQ(winner.data.gamesWon, 1);
  EXPECT_EQ(loser.data.gamesLost, 1);
  EXPECT_TRUE(XK::CProfileData::GetMaskBit(winner.data.mapsWon, 3));
  EXPECT_TRUE(XK::CProfileData::GetMaskBit(loser.data.mapsPlayed, 3));
  EXPECT_FALSE(XK::CProfileData::GetMaskBit(loser.data.mapsWon, 3));
  EXPECT_EQ(winner.data.winsPerMap[2], 1);
  EXPECT_EQ(loser.data.lossesPerMap[2], 1);
  EXPECT_NEAR(winner.data.timePlayed, 2.0f, 0.01f);
  EXPECT_NEAR(winner.data.factionTime[0], 2.0f, 0.01f);
  EXPECT_NEAR(loser.data.factionTime[1], 2.0f, 0.01f);
  // The guest's end is not recorded; its games counter is the game's results'.
  EXPECT_EQ(guest.data.mapsPlayed, 0u);
  EXPECT_EQ(guest.data.timePlayed, 0.0f);
  // The four scores of each recorded profile, once: overkills, troops destroyed, countries, wins.
  const std::vector<std::pair<int, int>> scores = {{5, 7}, {3, 23}, {4, 11}, {6, 1}, {5, 0}, {3, 0}, {4, 0}, {6, 0}};
  EXPECT_EQ(s.app.scores, scores);
}

TEST(GameRecord, AGameSavedAndQuitRecordsItsPlayTimeOnly)
{
  CScene s(2);
  CRecordingProfile& p = s.Human(0);
  s.Start();
  s.app.AdvanceClock(1800.0f);
  s.f.Game().EndGame(kExitSaveAndQuit);
  EXPECT_NEAR(p.data.timePlayed, 0.5f, 0.01f);
  EXPECT_EQ(p.data.mapsPlayed, 0u);
  EXPECT_EQ(p.data.lossesPerMap[2], 0);
  EXPECT_EQ(p.data.gamesPlayed, 0);
}

// The tutorial is a lesson: neither its end, won or left, nor its leave question counts it as a
// game; a game of the same seats does count its leave as lost, once under way.
TEST(GameRecord, TheTutorialsEndRecordsNoGame)
{
  for (const bool tutorial : {false, true}) {
    SCOPED_TRACE(tutorial ? "the tutorial" : "a game");
    CScene s(2);
    CRecordingProfile& p = s.Human(0);
    s.f.Session().tutorial = tutorial;
    EXPECT_FALSE(s.f.Game().LeaveCountsAsLost()) << "before the game is under way";
    s.Start();
    EXPECT_EQ(s.f.Game().LeaveCountsAsLost(), !tutorial);
    s.app.AdvanceClock(3600.0f);
    s.f.Game().RecordGameResults(kExitQuit);
    s.f.Game().EndGame(kExitQuit);
    EXPECT_FALSE(s.f.Game().LeaveCountsAsLost()) << "after its end";
    EXPECT_EQ(p.data.gamesPlayed, tutorial ? 0 : 1);
    EXPECT_EQ(p.data.gamesLost, tutorial ? 0 : 1);
    EXPECT_EQ(p.data.mapsPlayed, tutorial ? 0u : 1u << 2);
    EXPECT_EQ(p.data.lossesPerMap[2], tutorial ? 0 : 1);
    EXPECT_NEAR(p.data.timePlayed, tutorial ? 0.0f : 1.0f, 0.01f);
  }
}

TEST(GameRecord, GamesWithoutAWinnerCountByTheExitReason)
{
  struct Row {
    const char* name;
    bool network;
    int reason;
    bool leading;  // the local human ranks below nobody (else it was out before the end)
    int won, lost, played;
  };
  const Row rows[] = {
      {"offline: a loss", false, kExitQuit, true, 0, 1, 1},
      {"online, left: a loss", true, kExitInvite, true, 0, 1, 1},
      {"online, forced to leave: a loss", true, kExitForcedLeave, true, 0, 1, 1},
      {"online, host migration cancelled: a loss", true, kExitMigrationCancelled, true, 0, 1, 1},
      {"online, connection lost: nothing", true, kExitConnectionLost, true, 0, 0, 1},
      {"online, host migration ended: nothing", true, kExitMigrationEnded, true, 0, 0, 1},
      {"online, leading at the end: a win", true, kExitNoOtherHuman, true, 1, 0, 1},
      {"online, behind at the end: a loss", true, kExitNoOtherHuman, false, 0, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    COnlineGame network(false);
    CScene s(2, GAMETYPE_WORLD_CONQUEST, row.network ? &network : nullptr);
    CRecordingProfile& p = s.Human(0);
    if (!row.leading) s.f.Game().AssignFinishingPlace(&s.f.Player(0));  // out before the end
    s.f.Game().RecordGameResults(row.reason);
    EXPECT_EQ(p.data.gamesWon, row.won);
    EXPECT_EQ(p.data.gamesLost, row.lost);
    EXPECT_EQ(p.data.gamesPlayed, row.played);
  }
}

TEST(GameRecord, VibrationFollowsTheBattleForAHumanWithAControllerAndVibrationOn)
{
  using R = std::tuple<int, float, float>;
  const int A = ISeatProfile::RUMBLE_A, B = ISeatProfile::RUMBLE_B;
  struct Row {
    const char* name;
    std::vector<int> attacker, defender;
    bool vibration, device;
    std::vector<R> attackerFelt, defenderFelt;
  };
  const Row rows[] = {
      {"each side feels its losses", {5, 1}, {4, 3}, true, true, {{A, 0.5f, 0.25f}}, {{A, 0.5f, 0.25f}}},
      {"a double six: the losses, then the battle patterns", {6, 6, 3}, {1, 1}, true, true, {{A, 2.0f, 0.5f}},
       {{A, 0.5f, 0.75f}, {B, 2.0f, 0.5f}}},
      {"a defender's double six", {5, 5}, {6, 6}, true, true, {{A, 0.5f, 0.75f}, {B, 2.0f, 0.5f}}, {{A, 2.0f, 0.5f}}},
      {"a triple six conquers: the defender's short pattern", {6, 6, 6}, {1, 1}, true, true, {{A, 2.0f, 0.5f}},
       {{A, 1.5f, 0.5f}, {B, 2.0f, 0.5f}}},
      {"vibration off", {5, 1}, {4, 3}, false, true, {}, {}},
      {"no controller", {5, 1}, {4, 3}, true, false, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CScene s(2);
    CRecordingProfile* felt[2] = {&s.Human(0), &s.Human(1)};
    for (CRecordingProfile* p : felt) {
      p->data.SetOption(XK::kOptionRumble, row.vibration);
      p->device = row.device;
    }
    s.Battle(row.attacker, row.defender);
    EXPECT_EQ(felt[0]->rumbles, row.attackerFelt);
    EXPECT_EQ(felt[1]->rumbles, row.defenderFelt);
  }
}
