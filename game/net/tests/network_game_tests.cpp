// Three machines on the simulated link, each with its own network game object, game and seats:
// decisions travel client -> host -> everyone and every board ends equal; forged messages from
// a machine that does not own the seat, or host-only messages from a client, change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine/foundation/random/random.h"
#include "engine/net/migration.h"
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"
#include "game/net/network_game.h"
#include "game/net/tests/test_data_path.h"
#include "game/net/network_game_local.h"
#include "game/players/local_human_player.h"
#include "game/players/player_factory.h"
#include "game/rules/decision.h"
#include "game/rules/in_game_player.h"
#include "game/rules/map_list.h"
#include "tools/headless_game/headless_services.h"
#include "tools/headless_game/random_seat.h"

using namespace XK;

namespace {

class TestHost : public INetworkGameHost {
public:
  explicit TestHost(nettest::ManualClock& clock) : m_clock(clock) {}
  CGame* GetGame() override { return game; }
  CGameSession& GetGameSession() override { return session; }
  std::vector<CSessionPlayer*> GetSessionPlayers() override { return seats; }
  void SetExitReason(int reason) override {
    exitReason = reason;
    exitReasons.push_back(reason);
    if (application) application->SetExitReason(reason);
  }
  int GetLeaveReason() const override { return application ? application->GetLeaveReason() : exitReason; }
  void SetNetworkSeed(uint32_t value) override { seed = value; }
  uint32_t GetNetworkSeed() const override { return seed; }
  int32_t GetMilliseconds() const override { return static_cast<int32_t>(m_clock.now.load()); }
  int32_t GetSeedClockTerm() const override { return clockTerm ? *clockTerm : INetworkGameHost::GetSeedClockTerm(); }
  void CallScript(const char* function, const char* text) override {
    scripts.push_back(function);
    if (text) scriptTexts.push_back(text);
  }
  int GetScreenMode() const override { return screenMode; }
  void ShowMessage(const char* textId, const char* name) override {
    messages.push_back(std::string(textId) + (name ? " " + std::string(name) : ""));
  }
  void TransferToAI(CSessionPlayer& player) override {
    transferred.push_back(&player);
    player.type = PLAYERTYPE_LOCAL_AI;
  }
  bool GetRating(int, int* value) const override {
    *value = rating;
    return true;
  }
  void SetRating(int, int value) override { rating = value; }
  void PublishRating(int gameType, int value, const std::vector<int32_t>& result) override {
    published.emplace_back(gameType, value);
    publishedResults.push_back(result);
  }
  void SwapFaction(CSessionPlayer& player, int faction) override {
    for (CSessionPlayer* other : seats)
      if (other->faction == faction) other->faction = player.faction;
    player.faction = faction;
  }

  CGame* game = nullptr;
  CLocalGameApplication* application = nullptr;
  CGameSession session;
  std::vector<CSessionPlayer*> seats;
  int exitReason = 0;
  std::vector<int> exitReasons;  // the application keeps the first one pending
  uint32_t seed = 0;
  std::optional<int32_t> clockTerm;  // the seed's clock term when set (the milliseconds otherwise)
  std::vector<std::string> scripts;
  int screenMode = 0;
  std::vector<std::string> scriptTexts;
  std::vector<std::string> messages;
  std::vector<CSessionPlayer*> transferred;
  int rating = 1600;
  std::vector<std::pair<int, int>> published;  // the game type and the new rating
  std::vector<std::vector<int32_t>> publishedResults;  // the game's result sent with each

private:
  nettest::ManualClock& m_clock;
};

constexpr int kMachines = 3;
constexpr int kSeats = 3;

// One machine: seat i belongs to member i; this machine's own seat is its local human.
struct Machine {
  Machine(nettest::SimNet& net, int index, uint32_t seed) : host(net.clock), network(net[static_cast<size_t>(index)], &host) {
    EXPECT_EQ(network.Initialise(), 0);
    EXPECT_EQ(network.StartConnection(), 0);
    host.application = &application;
    application.SetPacingScale(0.0f);
    application.SetSharedSeed(seed, true);
    CGameServices services;
    services.application = &application;
    services.boardView = &boardView;
    services.network = &network;
    game = std::make_unique<CGameRevised>(services, &host.session);
    host.game = game.get();
    CMapList maps;
    EXPECT_EQ(maps.Load(NetTestDataPath("Board\\maps.txt").c_str()), 0);
    const CMapEntry& map = *maps.GetMapEntry(1);
    const CGameLoadSettings settings = NetTestLoadSettings(map);
    EXPECT_EQ(game->Load(settings), 0);
    for (int i = 0; i < kSeats; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = i == index ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN;
      seat->faction = i;
      seat->name = "Seat " + std::to_string(i + 1);
      seat->netPlayerIndex = i;
      seat->member = i;
      game->AddSessionPlayer(seat.get(), &factory);
      host.seats.push_back(seat.get());
      seats.push_back(std::move(seat));
    }
    EXPECT_EQ(game->SetUpNewGame(map.randomCities), 0);
    if (game->StartGame(nullptr, false, false)) game->BeginSetup(false);
    auto* own = static_cast<CLocalHumanPlayer*>(seats[static_cast<size_t>(index)]->inGamePlayer);
    driver = std::make_unique<CRandomSeat>(*game, *own, 77u + static_cast<uint32_t>(index));
  }

  void Frame() {
    if (game->GetQueuedDecisionCount() == 0 && !game->IsFinished()) driver->Act();
    application.AdvanceClock(1.0f / 30.0f);
    game->Update(1.0f / 30.0f);
    network.Update();
    if (const int reason = application.GetLeaveReason()) {
      // The host's exit handler ends the network game: the clients end with its reason.
      if (network.IsHost()) network.EndNetworkGame(reason);
      game->EndGame(reason);
      application.ClearLeaveReason();
    }
  }

  // A ranked game under way, every rating 1600.
  void RankedInGame() {
    network.SetRanked(true);
    network.SetNetState(NETSTATE_IN_GAME);
    for (const auto& seat : seats) seat->rating = 1600;
  }

  // Owner and troops of every country.
  std::string Countries() const {
    std::ostringstream out;
    for (const CContinent& continent : game->GetBoard().GetContinents())
      for (const CCountry& country : continent.GetCountries()) out << country.GetOwner() << ':' << country.GetTroops() << ' ';
    return out.str();
  }

  std::string Board() const {
    std::ostringstream out;
    out << Countries();
    for (const CInGamePlayer* player : game->GetPlayers())
      out << '|' << player->GetTurnState() << (player->IsTooSlow() ? "f" : "") << ':' << player->GetSessionPlayer()->faction;
    return out.str();
  }

  TestHost host;
  CNetworkGame network;
  CHeadlessApplication application;
  IBoardView boardView;
  CPlayerFactory factory;
  std::vector<std::unique_ptr<CSessionPlayer>> seats;
  std::unique_ptr<CGameRevised> game;
  std::unique_ptr<CRandomSeat> driver;
};

struct Session {
  explicit Session(uint32_t seed = 21) : net(kMachines) {
    for (int i = 0; i < kMachines; ++i) machines.push_back(std::make_unique<Machine>(net, i, seed));
  }
  void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      for (auto& m : machines) m->Frame();
      net.clock.now += 16;
    }
  }
  // Runs frames until every machine's queue and the link are empty (bounded).
  void Settle() {
    for (int f = 0; f < 200; ++f) {
      Frames(1);
      bool quiet = true;
      for (int i = 0; i < kMachines; ++i)
        quiet = quiet && net.link.InFlight(net[static_cast<size_t>(i)]) == 0 && !machines[static_cast<size_t>(i)]->network.HasQueuedMessages();
      if (quiet) return;
    }
  }
  Machine& operator[](size_t i) { return *machines[i]; }

  nettest::SimNet net;
  std::vector<std::unique_ptr<Machine>> machines;
};

// Writes a message of a game class from one machine, to the host (to = -1) or to one member.
void Forge(Session& s, size_t from, int to, ENetGameMessage cls, std::vector<uint8_t> bytes) {
  Machine& m = s[from];
  NetMessage message{};
  message.classWord = m.network.GetClassId(cls);
  message.destination = to < 0 ? NET_TO_HOST : NET_TO_MEMBER;
  message.member = to < 0 ? nullptr : s.net.Member(from, static_cast<size_t>(to));
  if (cls == NETMSG_DECISION) {
    message.options = NET_SEND_LENGTH;
    message.length = static_cast<uint32_t>(bytes.size());
  }
  ASSERT_EQ(xk_DD_SendMessage(s.net[from], &message), 0);
  // A fixed-length class leaves byte 2 to the payload; the others keep their length there.
  const bool fixed = cls == NETMSG_GAME_START || cls == NETMSG_PLAYER_INFO || cls == NETMSG_REAL_FACTION ||
                     cls == NETMSG_SELECTED_COUNTRY || cls == NETMSG_TOO_SLOW || cls == NETMSG_START_COUNT_DOWN;
  const size_t first = fixed ? 2 : 3;
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(first), bytes.end(), message.message + first);
}

}  // namespace

TEST(NetworkGame, DecisionsFromEveryMachineApplyInTheSameOrderEverywhere) {
  Session s;
  ASSERT_EQ(s[0].Board(), s[1].Board());
  ASSERT_TRUE(s[0].network.IsHost());
  ASSERT_TRUE(s[1].network.IsClient());
  int frames = 0;
  for (; frames < 60000 && !s[0].game->IsFinished(); ++frames) s.Frames(1);
  s.Settle();
  ASSERT_TRUE(s[0].game->IsFinished()) << "after " << frames << " frames";
  EXPECT_GT(s[0].game->GetRoundNumber(), 2) << "end type " << s[0].game->GetEndType();
  for (size_t i = 1; i < kMachines; ++i) {
    EXPECT_EQ(s[i].Board(), s[0].Board()) << "machine " << i;
    EXPECT_EQ(s[i].game->GetEndType(), s[0].game->GetEndType());
    ASSERT_NE(s[i].game->GetWinner(), nullptr);
    EXPECT_EQ(s[i].game->GetWinner()->GetIndex(), s[0].game->GetWinner()->GetIndex());
    EXPECT_EQ(s[i].game->GetQueuedDecisionCount(), 0);
    EXPECT_EQ(s[i].network.GetRefusedCount(), 0u);
  }
  // The host may refuse a decision a client's seat sent on before the host's copy of its battle
  // came back (its dice are the host's alone now): a move that the battle's outcome made untimely.
  // The client then drops what it queued behind it, and the boards above still agree.
}

TEST(NetworkGame, ForgedAndMisdirectedMessagesChangeNothing) {
  // Seat 0 is the host's, seat 1 machine 1's, seat 2 machine 2's.
  struct Case {
    const char* name;
    size_t from;
    int to;  // -1: the host
    ENetGameMessage cls;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"decision for the host's seat from a client", 2, -1, NETMSG_DECISION, {0, 0, 0, 0, 0, 14, 2, 0}},
      {"decision for another client's seat", 2, -1, NETMSG_DECISION, {0, 0, 0, 0, 1, 14, 2, 0}},
      {"award of stars from a client", 1, -1, NETMSG_DECISION, {0, 0, 0, 0, 1, 15, 1, 0, 0, 0, 0, 0}},
      {"numbered copy with no migration to catch up on", 1, -1, NETMSG_DECISION, {0, 0, 0, 0, 1, 14, 1, 9}},
      {"too slow for another machine's seat", 2, -1, NETMSG_TOO_SLOW, {0, 0, 0, 1}},
      {"player info swap for another machine's seat", 2, -1, NETMSG_PLAYER_INFO, {0, 0, 0, 2, 0, 0, 0, 0}},
      {"player value for the host's seat", 1, -1, NETMSG_PLAYER_INFO, {0, 0, 0, 255, 0, 0, 4, 0}},
      {"decision relayed by a client", 1, 2, NETMSG_DECISION, {0, 0, 0, 0, 1, 14, 1, 0}},
      {"too slow relayed by a client", 1, 2, NETMSG_TOO_SLOW, {0, 0, 0, 0}},
      {"faction set by a client", 1, 2, NETMSG_PLAYER_INFO, {0, 0, 2, 5, 0, 0, 9, 0}},
      {"real faction from a client", 1, 2, NETMSG_REAL_FACTION, {0, 0, 2, 0, 5, 0}},
      {"game settings from a client", 1, 2, NETMSG_GAME_SETTINGS, {0, 0, 0, 0, 3, 1, 2, 2}},
      {"game start from a client", 1, 2, NETMSG_GAME_START, {0, 0, 0, 0, 9, 9, 9, 9, 7, 0, 0, 0, 1, 0, 0, 0}},
      {"members loaded from a client", 1, 2, NETMSG_MEMBERS_LOADED, {0, 0, 0, 0, 7, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Settle();
    std::vector<std::string> before;
    for (size_t i = 0; i < kMachines; ++i) before.push_back(s[i].Board());
    const uint32_t seedBefore = s[2].host.seed;
    const int mapBefore = s[2].host.session.mapIndex;
    const size_t target = c.to < 0 ? 0 : static_cast<size_t>(c.to);
    const uint32_t refusedBefore = s[target].network.GetRefusedCount();
    Forge(s, c.from, c.to, c.cls, c.bytes);
    for (int f = 0; f < 20; ++f) {
      for (size_t i = 0; i < kMachines; ++i) s[i].network.Update();
      s.net.clock.now += 16;
    }
    for (size_t i = 0; i < kMachines; ++i) EXPECT_EQ(s[i].Board(), before[i]) << "machine " << i;
    EXPECT_EQ(s[2].host.seed, seedBefore);
    EXPECT_EQ(s[2].host.session.mapIndex, mapBefore);
    EXPECT_TRUE(s[2].host.scripts.empty());
    EXPECT_GT(s[target].network.GetRefusedCount(), refusedBefore);
  }
}

// A host that gives a seat a faction the game does not have (the faction form takes any id up to
// 253; 99, no faction yet, is the one that is not a faction): the client keeps the seat's faction,
// counts the refusal and leaves the game for that cause.
TEST(NetworkGame, AClientLeavesAHostThatGivesAFactionTheGameDoesNotHave) {
  for (const uint8_t faction : {uint8_t{6}, uint8_t{98}, uint8_t{200}, uint8_t{253}}) {
    SCOPED_TRACE(int(faction));
    Session s;
    s.Settle();
    const uint32_t refusedBefore = s[2].network.GetRefusedCount();
    Forge(s, 0, 2, NETMSG_PLAYER_INFO, {0, 0, 2, faction, 0, 0, 0x40, 0});
    for (int f = 0; f < 20; ++f) {
      for (size_t i = 0; i < kMachines; ++i) s[i].network.Update();
      s.net.clock.now += 16;
    }
    EXPECT_EQ(s[2].seats[2]->faction, 2);
    EXPECT_GT(s[2].network.GetRefusedCount(), refusedBefore);
    EXPECT_EQ(s[2].host.exitReason, kExitHostBadFaction);
    EXPECT_EQ(s[1].host.exitReason, kExitNone) << "another client is not concerned";
  }
}

TEST(NetworkGame, TheOwnersMessagesAreTakenAndRelayed) {
  Session s;
  s.Settle();
  // Machine 2 asks for faction 0 for its seat: the host swaps and every machine follows.
  Forge(s, 2, -1, NETMSG_PLAYER_INFO, {0, 0, 2, 0, 0, 0, 0, 0});
  // Machine 1's seat was too slow: the host marks it and relays.
  Forge(s, 1, -1, NETMSG_TOO_SLOW, {0, 0, 0, 1});
  s.Settle();
  for (size_t i = 0; i < kMachines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].seats[2]->faction, 0);
    EXPECT_EQ(s[i].seats[0]->faction, 2);
    EXPECT_TRUE(s[i].seats[1]->inGamePlayer->IsTooSlow());
    // Every other machine is told who is out, once; two players play on.
    EXPECT_EQ(s[i].host.messages, i == 1 ? std::vector<std::string>{} : std::vector<std::string>{"NET_PLAYER_TOO_SLOW Seat 2"});
  }
  // Machine 2's seat too: one player is left, and the game ends with the seat.
  Forge(s, 2, -1, NETMSG_TOO_SLOW, {0, 0, 0, 2});
  s.Settle();
  for (size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].host.messages.back(), "NET_PLAYER_TOO_SLOW_GAME_ENDS Seat 3");
  }
}

TEST(NetworkGame, StartLoadingWaitsForTheQueueAndTheStartReachesEveryone) {
  Session s;
  s.Settle();
  EXPECT_TRUE(s[1].network.SendStartLoading()) << "a client answers true at once";
  // A guaranteed message still waiting for its acknowledgement holds the start back.
  s[0].network.SendGameSettings(s.net.Member(0, 1));
  xk_DD_Flush(s.net[0], NET_FLUSH_EVERYTHING);
  ASSERT_TRUE(s[0].network.HasQueuedMessages());
  EXPECT_FALSE(s[0].network.SendStartLoading());
  s.Settle();
  ASSERT_TRUE(s[0].network.SendStartLoading());
  s.Settle();
  EXPECT_EQ(s[0].network.GetExpectedMembers(), 0x7u);
  for (size_t i = 1; i < kMachines; ++i) {
    EXPECT_EQ(s[i].host.seed, s[0].host.seed);
    EXPECT_EQ(s[i].network.GetExpectedMembers(), 0x7u);
    EXPECT_EQ(std::count(s[i].host.scripts.begin(), s[i].host.scripts.end(), "start_loading_the_game"), 1);
  }
}

// The seed the host sends is two random draws and the host's clock term: the milliseconds, or
// nothing when the host leaves the clock out, so the same draws deal the same game.
TEST(NetworkGame, TheStartsSeedIsTwoDrawsAndTheHostsClockTerm) {
  for (const std::optional<int32_t> term : {std::optional<int32_t>{}, std::optional<int32_t>{0}}) {
    SCOPED_TRACE(term ? "no clock" : "the milliseconds");
    Session s;
    s.Settle();
    s[0].host.clockTerm = term;
    xk_Random_SetSeed(11);
    const uint32_t first = static_cast<uint32_t>(xk_Random_Next());
    const uint32_t second = static_cast<uint32_t>(xk_Random_Next());
    const uint32_t clock = term ? 0u : s.net.clock.now.load();
    ASSERT_NE(s.net.clock.now.load(), 0u);
    xk_Random_SetSeed(11);
    ASSERT_TRUE(s[0].network.SendStartLoading());
    EXPECT_EQ(s[0].host.seed, first + second * 65536u + clock);
  }
}

TEST(NetworkGame, ADecisionTheHostRefusesNoLongerHoldsItsClient) {
  Session s;
  s.Settle();
  const size_t client = s[1].game->GetCurrentPlayer() == s[1].seats[1]->inGamePlayer ? 2 : 1;
  Machine& m = s[client];
  CInGamePlayer* own = m.seats[client]->inGamePlayer;
  ASSERT_NE(m.game->GetCurrentPlayer(), own);
  std::vector<std::string> before;
  for (size_t i = 0; i < kMachines; ++i) before.push_back(s[i].Board());
  const uint32_t refusedBefore = s[0].network.GetRefusedCount();
  // Not its turn: the host refuses the decision and sends no copy of it.
  m.game->SubmitDecision(CGame_Decision::Create(DECISION_ADVANCE_TURN_STATE, own, &m.game->GetBoard()));
  ASSERT_EQ(m.game->GetQueuedDecisionCount(), 1);
  for (int f = 0; f < 20; ++f) {
    for (size_t i = 0; i < kMachines; ++i) s[i].network.Update();
    s.net.clock.now += 16;
  }
  EXPECT_EQ(s[0].network.GetRefusedCount(), refusedBefore + 1);
  EXPECT_EQ(m.game->GetQueuedDecisionCount(), 0) << "the client's players act again";
  for (size_t i = 0; i < kMachines; ++i) EXPECT_EQ(s[i].Board(), before[i]) << "machine " << i;
  EXPECT_EQ(m.network.GetRefusedCount(), 0u);
}

TEST(NetworkGame, TheHostEndsAGameThatCannotGoOnWithExitNine) {
  struct Case {
    const char* name;
    std::vector<size_t> tooSlow;
    std::vector<size_t> computers;         // active computer seats
    std::vector<size_t> passiveComputers;  // humans handed to a passive computer
    int exitReason;
  };
  const std::vector<Case> cases = {
      {"nobody taken out", {}, {}, {}, 0},
      {"one too slow, two humans left", {1}, {}, {}, 0},
      {"a passive computer, two humans left", {}, {}, {2}, 0},
      {"two too slow, one player left", {1, 2}, {}, {}, kExitNoOtherHuman},
      {"a passive computer and one too slow", {1}, {}, {2}, kExitNoOtherHuman},
      {"one too slow, only computers left", {0}, {1, 2}, {}, kExitNoOtherHuman},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Settle();
    Machine& host = s[0];
    for (size_t seat : c.tooSlow) host.seats[seat]->inGamePlayer->SetFinished();
    for (size_t seat : c.computers) host.seats[seat]->type = PLAYERTYPE_REMOTE_AI;
    for (size_t seat : c.passiveComputers) {
      host.seats[seat]->type = PLAYERTYPE_REMOTE_AI;
      host.seats[seat]->inGamePlayer->SetPassive(true);
    }
    host.network.Update();
    EXPECT_EQ(host.host.exitReason, 0) << "outside the game period nothing ends";
    host.network.SetNetState(NETSTATE_IN_GAME);
    host.network.Update();
    EXPECT_EQ(host.host.exitReason, c.exitReason);
  }
}

TEST(NetworkGame, TheHostDropsASilentMemberAndMarksItsSeatDisconnected) {
  Session s;
  s.Settle();
  // Machine 2 falls silent; the others go on, frame by frame, past the game's silence limit of
  // 10 s (the layer's own limit, 25 s, is not waited for).
  const uint32_t limit = CNetworkGame::LostMemberSilenceMs() / 16;
  uint32_t f = 0;
  for (; f < limit + 100 && s[0].network.GetDroppedMembers() == 0; ++f) {
    s[0].network.Update();
    s[1].network.Update();
    s.net.clock.now += 16;
  }
  EXPECT_GT(f, limit - 20) << "dropped before 10 s of silence";
  EXPECT_LT(f, limit + 20) << "not dropped soon after 10 s of silence";
  EXPECT_EQ(s[0].network.GetDroppedMembers(), 1u << s[0].seats[2]->member);
  EXPECT_TRUE(s[0].seats[2]->disconnected);
  EXPECT_FALSE(s[0].seats[1]->disconnected);
}

// Every machine keeps sending (as a stranger forging a vanished member's traffic would), yet no
// decision moves: past the stall limit every machine tells its players once, naming whose turn
// it is; a decision that moves again starts the watch afresh.
TEST(NetworkGame, AGameInWhichNothingMovesSaysSoOnEveryMachine) {
  Session s;
  s.Settle();
  for (auto& m : s.machines) m->network.SetNetState(NETSTATE_IN_GAME);
  auto stalled = [&](size_t i) {
    return std::count_if(s[i].host.messages.begin(), s[i].host.messages.end(),
                         [](const std::string& text) { return text.rfind("NET_GAME_STALLED", 0) == 0; });
  };
  auto idle = [&](int32_t ms) {
    for (int32_t t = 0; t < ms; t += 16) {
      for (auto& m : s.machines) m->network.Update();
      s.net.clock.now += 16;
    }
  };
  idle(CNetworkGame::kStalledGameMs - 1000);
  for (size_t i = 0; i < kMachines; ++i) EXPECT_EQ(stalled(i), 0) << "machine " << i << ": too early";
  idle(2000);
  const CInGamePlayer* current = s[0].game->GetCurrentPlayer();
  ASSERT_NE(current, nullptr);
  for (size_t i = 0; i < kMachines; ++i) {
    EXPECT_EQ(stalled(i), 1) << "machine " << i;
    EXPECT_NE(std::find(s[i].host.messages.begin(), s[i].host.messages.end(),
                        "NET_GAME_STALLED " + current->GetSessionPlayer()->name),
              s[i].host.messages.end());
  }
  idle(CNetworkGame::kStalledGameMs);
  EXPECT_EQ(stalled(0), 1) << "once per stall";
  // The game moves on, then stops again: told again.
  const uint32_t before = s[0].game->GetRelayCount();
  for (int f = 0; f < 400 && s[0].game->GetRelayCount() == before; ++f) s.Frames(1);
  ASSERT_NE(s[0].game->GetRelayCount(), before);
  idle(CNetworkGame::kStalledGameMs + 1000);
  EXPECT_EQ(stalled(0), 2);
}

TEST(NetworkGame, AMemberJoiningAFullLobbyTakesTheLastComputerSeat) {
  Session s;
  s.Settle();
  Machine& host = s[0];
  NetContext* ctx = s.net[0];
  // Two computer seats with network players of the host's.
  std::vector<std::unique_ptr<CSessionPlayer>> computers;
  for (int i = 0; i < 2; ++i) {
    NetPlayer* player = nullptr;
    ASSERT_EQ(xk_DD_CreatePlayer(ctx, -1, &player), 0);
    computers.push_back(std::make_unique<CSessionPlayer>());
    computers.back()->type = PLAYERTYPE_LOCAL_AI;
    computers.back()->netPlayerIndex = player->id;
    host.host.seats.push_back(computers.back().get());
  }
  static std::vector<int> destroyed;
  destroyed.clear();
  ctx->ops.destroyPlayer = [](NetContext*, NetPlayer* player) {
    destroyed.push_back(player->id);
    return 0;
  };
  struct Case {
    uint32_t maxPlayers;
    std::vector<int> destroyed;
  };
  // Three members and two computers: five seats.
  for (const Case& c : {Case{5, {}}, Case{4, {computers[1]->netPlayerIndex}}}) {
    SCOPED_TRACE(c.maxPlayers);
    destroyed.clear();
    NetworkSession session{};
    session.maxPlayers = c.maxPlayers;
    ctx->session = &session;
    xk_DD_PostNotification(ctx, NET_NOTIFY_MEMBER_JOINED, s.net.Member(0, 2)->handle, 0);
    host.network.Update();
    ctx->session = nullptr;
    EXPECT_EQ(destroyed, c.destroyed);
  }
  host.host.seats.resize(kSeats);
}

TEST(NetworkGame, ASeatWhoseMachineLeftIsHandedToTheComputerWhileTheGameIsPlayed) {
  struct Case {
    const char* name;
    int screen;
    int leaveReason;
    bool disconnected;
    const char* message;  // "" for none
    bool handed;
  };
  const std::vector<Case> cases = {
      {"in the game", 11, 0, false, "NET_PLAYER_LEFT Seat 3", true},
      {"in the game, timed out", 11, 0, true, "NET_PLAYER_DISCONNECTED Seat 3", true},
      {"paused", 12, 0, false, "NET_PLAYER_LEFT Seat 3", true},
      {"in the lobby", 6, 0, false, "", false},
      {"the game being left", 11, kExitSessionClosed, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Settle();
    Machine& host = s[0];
    CSessionPlayer& seat = *host.seats[2];
    host.host.screenMode = c.screen;
    host.host.SetExitReason(c.leaveReason);
    seat.disconnected = c.disconnected;
    NetPlayer* player = nullptr;
    ASSERT_EQ(xk_DD_CreatePlayer(s.net[0], seat.netPlayerIndex, &player), 0);
    xk_DD_PostNotification(s.net[0], NET_NOTIFY_PLAYER_TRANSFERRED, player->handle, 0);
    host.network.Update();
    EXPECT_EQ(host.host.messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(host.host.transferred.size(), c.handed ? 1u : 0u);
    EXPECT_EQ(seat.inGamePlayer->GetFinishingPlace() >= 0, c.handed);
  }
}

TEST(NetworkGame, ASeatWhoseMachineLeftDuringTheLoadingIsHandedToTheComputerOnceLoaded) {
  Session s;
  s.Settle();
  Machine& host = s[0];
  CSessionPlayer& seat = *host.seats[1];
  host.host.screenMode = 8;
  NetPlayer* player = nullptr;
  ASSERT_EQ(xk_DD_CreatePlayer(s.net[0], seat.netPlayerIndex, &player), 0);
  xk_DD_PostNotification(s.net[0], NET_NOTIFY_PLAYER_TRANSFERRED, player->handle, 0);
  host.network.Update();
  EXPECT_TRUE(seat.droppedWhileLoading);
  EXPECT_TRUE(host.host.transferred.empty()) << "the game is not there to play it yet";
  EXPECT_TRUE(host.host.messages.empty());
  host.host.screenMode = 9;
  host.network.TransferDroppedPlayer();
  EXPECT_EQ(host.host.transferred, std::vector<CSessionPlayer*>{&seat});
  EXPECT_EQ(host.network.GetNetState(), NETSTATE_LOADED);
}

// The host leaving the lobby closes the session (the session layer's notification, which
// destroys every player after it): the client's lobby learns who left, by name; a computer seat
// of the host's is not announced, nor a host that was dropped.
TEST(NetworkGame, TheHostClosingTheSessionTellsTheLobbyWhoLeft) {
  struct Case {
    const char* name;
    int seatType;
    bool disconnected;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"the host's human", PLAYERTYPE_REMOTE_HUMAN, false, {"NET_PLAYER_LEFT Seat 1"}},
      {"the host's computer", PLAYERTYPE_REMOTE_AI, false, {}},
      {"a dropped host", PLAYERTYPE_REMOTE_HUMAN, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Settle();
    Machine& client = s[1];
    client.host.screenMode = 6;
    client.seats[0]->type = c.seatType;
    client.seats[0]->disconnected = c.disconnected;
    NetPlayer* player = nullptr;
    ASSERT_EQ(xk_DD_CreatePlayer(s.net[1], client.seats[0]->netPlayerIndex, &player), 0);
    player->flags |= NET_PLAYER_HOST_OWNED;
    xk_DD_PostNotification(s.net[1], NET_NOTIFY_SESSION_CLOSED, 0, 0);
    client.network.Update();
    client.network.Update();
    EXPECT_EQ(client.host.exitReason, kExitSessionClosed);
    EXPECT_EQ(client.host.messages, c.messages);
  }
}

// Machine 2 stands still for 11 s (a stopped process, a frame blocked on its display) while
// the others play on: the host drops it. On waking it must learn it was dropped and leave its
// game as a loss, never host a copy of its own: told so by the host, which answers its
// datagrams; or, when nobody is left to answer (the others are gone too), by its own stall
// followed by its host's silence. Either way its player is placed below the others, the
// others' seats are left alone, and its ranked rating falls as a leave's does.
TEST(NetworkGame, AMachineTheOthersDroppedLeavesItsGameWhenItWakes) {
  for (const bool othersAnswer : {true, false}) {
    SCOPED_TRACE(othersAnswer ? "the host answers" : "nobody answers");
    Session s;
    s.Settle();
    for (size_t i = 0; i < kMachines; ++i) {
      s[i].RankedInGame();
      // The host drops a lost member as the LAN provider does.
      s.net[i]->ops.memberLost = [](NetContext* ctx, NetMember* m) { return xk_Nal_MemberLeft(ctx, m, ctx->handOverPlayers, true); };
      if (i > 0) xk_Mig_AddOptions(s.net[i], NET_MIG_WHEN_CLOSED);
    }
    Machine& woken = s[2];
    // Machine 2 stands still; the others go on until the host has dropped it.
    for (int f = 0; f < 700; ++f) {
      for (size_t i = 0; i < 2; ++i) s[i].network.Update();
      s.net.clock.now += 16;
    }
    ASSERT_EQ(s.net.Member(0, 2), nullptr) << "the host dropped the silent machine";
    for (int f = 0; f < 1200 && woken.host.exitReasons.empty(); ++f) {
      for (size_t i = 0; i < (othersAnswer ? kMachines : 1u); ++i) s[i + (othersAnswer ? 0 : 2)].network.Update();
      s.net.clock.now += 16;
    }
    EXPECT_EQ(woken.host.exitReasons, std::vector<int>{kExitOwnPlayerRemoved});
    EXPECT_TRUE(woken.network.WasDroppedByOthers());
    EXPECT_FALSE(woken.network.IsHost()) << "it hosts nothing";
    EXPECT_FALSE(woken.network.IsHostBeingMigrated());
    EXPECT_EQ(std::count(woken.host.scripts.begin(), woken.host.scripts.end(), "make_migration_dialog"), 0);
    EXPECT_GE(woken.seats[2]->inGamePlayer->GetFinishingPlace(), 0) << "its player left the game";
    for (size_t seat : {0u, 1u}) EXPECT_LT(woken.seats[seat]->inGamePlayer->GetFinishingPlace(), 0) << seat;
    EXPECT_EQ(woken.host.rating, 1568);
    ASSERT_EQ(woken.host.publishedResults.size(), 1u);
    EXPECT_TRUE(woken.host.publishedResults[0].empty()) << "no online lobby names the game";
  }
}

// A ranked game's end changes each machine's rating by its own human's result and publishes it,
// once however many ways the end reaches the machine (the period's end, then its own leave or
// the session's close): seat 0 wins, seats 1 and 2 left in that order, every rating 1600.
TEST(NetworkGame, ARankedGamesEndChangesEachMachinesRatingByItsOwnResult) {
  Session s;
  s.Settle();
  for (size_t i = 0; i < kMachines; ++i) {
    s[i].network.SetRanked(true);
    for (const auto& seat : s[i].seats) seat->rating = 1600;
    s[i].game->AssignFinishingPlace(s[i].seats[1]->inGamePlayer);
    s[i].game->AssignFinishingPlace(s[i].seats[2]->inGamePlayer);
  }
  s[0].network.EndNetworkGame(1);
  for (int f = 0; f < 50; ++f) {
    for (size_t i = 0; i < kMachines; ++i) s[i].network.Update();
    s.net.clock.now += 16;
  }
  const int expected[kMachines] = {1632, 1568, 1600};
  for (size_t i = 0; i < kMachines; ++i) {
    s[i].network.ApplyRatingChange();
    EXPECT_EQ(s[i].host.rating, expected[i]) << "machine " << i;
    EXPECT_EQ(s[i].seats[i]->rating, expected[i]) << "machine " << i;
    // Once, to the leaderboard of the game type and the rating statistic.
    EXPECT_EQ(s[i].host.published, (std::vector<std::pair<int, int>>{{s[i].host.session.gameType, expected[i]}})) << "machine " << i;
  }
}

// The host leaves a ranked game in which one other player is still in play (seat 2 was taken
// out as too slow): it leaves first, below those who stay, and the one left in play has won.
// Every machine names that winner, ranks the host's player below it, and changes its rating by
// that one result (every rating 1600): the winner gains on both, the host loses to the winner
// and gains on the player it outlasted, the player taken out first loses to both.
TEST(NetworkGame, AHostLeavingWithOnePlayerLeftInPlayGivesEveryMachineTheSameWinner) {
  Session s;
  s.Settle();
  for (size_t i = 0; i < kMachines; ++i) {
    s[i].RankedInGame();
    s[i].seats[2]->inGamePlayer->SetFinished();
  }
  s[0].network.EndNetworkGame(kExitInvite);
  for (int f = 0; f < 50; ++f) {
    for (size_t i = 0; i < kMachines; ++i) s[i].network.Update();
    s.net.clock.now += 16;
  }
  const int expected[kMachines] = {1600, 1632, 1568};
  for (size_t i = 0; i < kMachines; ++i) {
    SCOPED_TRACE(i);
    const CGame& game = *s[i].game;
    ASSERT_NE(game.GetWinner(), nullptr) << "no winner";
    EXPECT_EQ(game.GetWinner(), s[i].seats[1]->inGamePlayer);
    EXPECT_GE(s[i].seats[0]->inGamePlayer->GetFinishingPlace(), 0) << "the host never left";
    EXPECT_TRUE(s[i].seats[0]->inGamePlayer->RanksBelow(*s[i].seats[1]->inGamePlayer));
    EXPECT_EQ(s[i].host.exitReason, kExitSessionClosed);
    EXPECT_EQ(s[i].host.rating, expected[i]);
  }
}

// The session of a ranked game closes on a client before the end of its period arrives. When
// the host left it, the client decides the game as that end would have: its player the winner
// above the host's, rated so (every rating 1600: it gains on the host and on the player taken out
// before). When the client is leaving it itself, its leave already counted: nothing more.
TEST(NetworkGame, AClientWhoseHostClosedTheRunningGameFirstStillNamesItsWinner) {
  struct Case {
    const char* name;
    int leaving;  // this machine's own leave reason
    bool decided;
    int rating;
  };
  const Case cases[] = {{"the host left", kExitNone, true, 1632}, {"this machine leaves", kExitInvite, false, 1600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    s.Settle();
    Machine& client = s[1];
    client.RankedInGame();
    client.seats[2]->inGamePlayer->SetFinished();
    if (c.leaving != kExitNone) client.application.SetExitReason(c.leaving);
    xk_DD_PostNotification(s.net[1], NET_NOTIFY_SESSION_CLOSED, 0, 0);
    client.network.Update();
    client.network.Update();
    const CGame& game = *client.game;
    EXPECT_EQ(game.GetWinner(), c.decided ? client.seats[1]->inGamePlayer : nullptr);
    EXPECT_EQ(client.seats[0]->inGamePlayer->GetFinishingPlace() >= 0, c.decided) << "the host's place";
    EXPECT_EQ(client.host.rating, c.rating);
  }
}

// The other humans are taken out as too slow (a second time-out each): the game cannot go on,
// and the host, the one player left in play, has won it on every machine.
TEST(NetworkGame, PlayersTakenOutAsTooSlowLeaveTheOnePlayerLeftTheWinnerEverywhere) {
  Session s;
  s.Settle();
  for (size_t i = 0; i < kMachines; ++i) {
    s[i].network.SetNetState(NETSTATE_IN_GAME);
    s[i].seats[1]->inGamePlayer->SetFinished();
    s[i].seats[2]->inGamePlayer->SetFinished();
  }
  s.Frames(60);
  for (size_t i = 0; i < kMachines; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].host.exitReasons.empty() ? 0 : s[i].host.exitReasons.front(), kExitNoOtherHuman);
    EXPECT_EQ(s[i].game->GetWinner(), s[i].seats[0]->inGamePlayer);
  }
}

// A player's end posted again once the player is gone (the session's close posts every player's
// end for each close) names no seat: a client's own human that has no network player yet is not
// taken for removed.
TEST(NetworkGame, TheEndOfAPlayerAlreadyGoneTouchesNoSeat) {
  Session s;
  s.Settle();
  Machine& client = s[1];
  client.seats[1]->netPlayerIndex = -1;
  xk_DD_PostNotification(s.net[1], NET_NOTIFY_PLAYER_DESTROYED, 0, 0);
  client.network.Update();
  EXPECT_EQ(client.host.exitReason, 0) << "not the client's own player removed";
  EXPECT_TRUE(client.host.messages.empty());
}

namespace {

// A running game that allows host migration, with the host (machine 0) fallen silent: the other
// machines play on alone.
void LoseTheHost(Session& s, bool migrationAllowed) {
  s.Settle();
  for (size_t i = 0; i < kMachines; ++i) {
    s[i].network.SetNetState(NETSTATE_IN_GAME);
    xk_DD_SetOption(s.net[i], 0, 21);
    if (migrationAllowed) xk_Mig_AddOptions(s.net[i], NET_MIG_WHEN_CLOSED);
  }
}

// Frames of the survivors only, until done or 40 s.
template <class Done>
void SurvivorFrames(Session& s, Done done) {
  for (int f = 0; f < 40000 / 16 && !done(); ++f) {
    s[1].Frame();
    s[2].Frame();
    s.net.clock.now += 16;
  }
}

}  // namespace

// The survivors notice the silent host after 10 s, member 1 becomes host and the game goes on.
TEST(NetworkGame, TheClientsOfALostHostMigrateToTheSmallestMember) {
  Session s;
  LoseTheHost(s, true);
  SurvivorFrames(s, [&] { return s[1].host.scripts.size() > 0 && !s[1].network.IsHostBeingMigrated() && !s[2].network.IsHostBeingMigrated(); });
  for (size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[i].host.scripts, (std::vector<std::string>{"make_migration_dialog", "close_migration_dialog"}));
    EXPECT_EQ(s[i].host.scriptTexts, std::vector<std::string>{"NET_PLAYER_DISCONNECTED"}) << "the old host's player";
    EXPECT_EQ(s[i].host.messages, std::vector<std::string>{"NET_PLAYER_DISCONNECTED Seat 1"}) << "told once the game goes on";
    EXPECT_FALSE(s[i].network.IsHostBeingMigrated());
    EXPECT_EQ(s[i].network.GetHostMemberId(), 1);
    EXPECT_EQ(s[i].host.exitReason, 0);
    EXPECT_EQ(xk_Mig_GetState(s.net[i]), XK_MSTATE_NONE) << "the game ended the migration";
    EXPECT_EQ(xk_Mig_GetOptions(s.net[i]), NET_MIG_WHEN_CLOSED) << "a later loss may migrate again";
    EXPECT_TRUE(s[i].seats[0]->disconnected);
    EXPECT_EQ(s[i].seats[0]->member, 1) << "the old host's seat belongs to the new host";
  }
  EXPECT_TRUE(s[1].network.IsHost());
  EXPECT_TRUE(s[2].network.IsClient());
}

// The host falls silent in play while another seat's turn runs, the new host's own or the other
// client's: under the new host the turn comes round to the lost host's seat again, on both
// survivors, although its player has its finishing place.
TEST(NetworkGame, ALostHostsSeatStillTakesItsTurnsUnderTheNewHost) {
  for (size_t playing : {1u, 2u}) {
    SCOPED_TRACE(playing == 1 ? "lost in the new host's turn" : "lost in the other client's turn");
    Session s;
    const auto seatPlays = [&](size_t machine, size_t seat) {
      const CGame& game = *s[machine].game;
      return game.GetGameState() == GAMESTATE_PLAYING && game.GetCurrentPlayer() == s[machine].seats[seat]->inGamePlayer;
    };
    LoseTheHost(s, true);
    for (int f = 0; f < 60000 && !seatPlays(0, playing); ++f) s.Frames(1);
    ASSERT_TRUE(seatPlays(0, playing));
    SurvivorFrames(s, [&] { return s[1].network.IsHost() && !s[1].network.IsHostBeingMigrated(); });
    ASSERT_TRUE(s[1].network.IsHost());
    EXPECT_GE(s[1].seats[0]->inGamePlayer->GetFinishingPlace(), 0) << "the lost host's player ranks below the survivors";
    SurvivorFrames(s, [&] { return seatPlays(1, 0) && seatPlays(2, 0); });
    EXPECT_TRUE(seatPlays(1, 0)) << "the new host never gave the lost host's seat a turn";
    EXPECT_TRUE(seatPlays(2, 0)) << "the client never gave the lost host's seat a turn";
  }
}

// Without the migration option the host's loss ends the game with reason 15; a player who gives
// up waiting for a migration ends it with 17 and leaves the session.
TEST(NetworkGame, ALostHostWithoutMigrationOrACancelledMigrationEndsTheGame) {
  {
    Session s;
    LoseTheHost(s, false);
    SurvivorFrames(s, [&] { return s[2].host.exitReason != 0; });
    EXPECT_EQ(s[2].host.exitReason, kExitConnectionLost);
    EXPECT_FALSE(s[2].network.IsHostBeingMigrated());
    EXPECT_NE(std::find_if(s[2].host.messages.begin(), s[2].host.messages.end(),
                           [](const std::string& m) { return m.rfind("NET_PLAYER_DISCONNECTED", 0) == 0; }),
              s[2].host.messages.end());
    // The host's seat is out of the game: the survivors rank above it.
    const CInGamePlayer* hostSeat = s[2].seats[0]->inGamePlayer;
    ASSERT_NE(hostSeat, nullptr);
    EXPECT_GE(hostSeat->GetFinishingPlace(), 0);
    EXPECT_TRUE(hostSeat->RanksBelow(*s[2].seats[2]->inGamePlayer));
  }
  Session s;
  LoseTheHost(s, true);
  // The player gives up once the migration dialog is up.
  SurvivorFrames(s, [&] { return !s[2].host.scripts.empty(); });
  ASSERT_TRUE(s[2].network.IsHostBeingMigrated());
  s[2].network.CancelHostMigration();
  SurvivorFrames(s, [&] { return !s[2].network.IsHostBeingMigrated(); });
  ASSERT_FALSE(s[2].host.exitReasons.empty());
  EXPECT_EQ(s[2].host.exitReasons.front(), kExitMigrationCancelled);
  EXPECT_EQ(s[2].host.scripts.back(), "migration_dialog_change_text");
  EXPECT_EQ(s[2].host.scriptTexts.back(), "NET_LOST_SESSION");
  EXPECT_TRUE(s[2].host.messages.empty()) << "the failed migration's own text says it";
  EXPECT_EQ(xk_DD_GetState(s.net[2]), 2) << "out of the session";
}

// The host dies while it sends a decision on: one survivor has applied it, the other never gets
// it from the host. After the migration both have applied the same decisions and their boards
// agree, whether the one that missed it becomes the new host (member 1) or stays a client.
TEST(NetworkGame, SurvivorsOfAHostKilledWhileItSentADecisionEndWithTheSameDecisions) {
  for (size_t missed : {1u, 2u}) {
    SCOPED_TRACE(missed == 1 ? "the new host missed it" : "the client missed it");
    const size_t other = 3 - missed;
    Session s;
    LoseTheHost(s, true);
    bool cut = false;
    for (int f = 0; f < 20000 && !cut; ++f) {
      const uint32_t before = s[0].game->GetRelayCount();
      s[0].Frame();
      if (s[0].game->GetRelayCount() != before) {
        s.net.link.DropInFlight(s.net[missed]);
        cut = true;
      } else {
        s[1].Frame();
        s[2].Frame();
        s.net.clock.now += 16;
      }
    }
    ASSERT_TRUE(cut) << "the host applied no decision";
    const uint32_t sent = s[0].game->GetRelayCount();
    for (int f = 0; f < 5; ++f) {
      s[other].Frame();
      s.net.clock.now += 16;
    }
    ASSERT_EQ(s[other].game->GetRelayCount(), sent);
    ASSERT_LT(s[missed].game->GetRelayCount(), sent);

    auto agreed = [&] {
      return !s[1].network.IsCatchingUp() && !s[2].network.IsCatchingUp() && s[1].game->GetRelayCount() > sent &&
             s[1].game->GetRelayCount() == s[2].game->GetRelayCount() && s[2].game->GetQueuedDecisionCount() == 0;
    };
    SurvivorFrames(s, agreed);
    ASSERT_TRUE(agreed()) << "relay counts " << s[1].game->GetRelayCount() << " and " << s[2].game->GetRelayCount();
    EXPECT_TRUE(s[1].network.IsHost());
    EXPECT_EQ(s[1].game->GetRelayHistory(), s[2].game->GetRelayHistory());
    EXPECT_EQ(s[1].Countries(), s[2].Countries());
    EXPECT_EQ(s[2].network.GetRefusedCount(), 0u);
  }
}

// A host that leaves a running game that allows host migration sends each client the migration
// notice: they choose a new host at once (not after the 10 s silence) and play on. A host whose
// options were cleared (its game period ended, or the game could not go on) closes the session:
// its clients end with reason 7.
TEST(NetworkGame, AHostLeavingARunningGameHandsItOnAndOneWithoutMigrationClosesIt) {
  for (bool migrationAllowed : {true, false}) {
    SCOPED_TRACE(migrationAllowed ? "migration allowed" : "options cleared");
    Session s;
    LoseTheHost(s, true);
    // The machines leave through the session layer, machine 0 as the session's host.
    s.net[0]->nal.hosting = true;
    for (size_t i = 0; i < kMachines; ++i) s.net[i]->ops.leaveSession = xk_Nal_LeaveSession;
    if (!migrationAllowed) s[0].network.ClearHostMigrationOptions();
    const uint32_t left = s.net.clock.now;
    s[0].network.QuitGame(false);
    SurvivorFrames(s, [&] {
      return migrationAllowed ? s[1].network.IsHost() && !s[1].network.IsCatchingUp() && !s[2].network.IsCatchingUp()
                              : s[1].host.exitReason != 0 && s[2].host.exitReason != 0;
    });
    for (size_t i : {1u, 2u}) {
      SCOPED_TRACE(i);
      if (!migrationAllowed) {
        EXPECT_EQ(s[i].host.exitReason, kExitSessionClosed);
        EXPECT_TRUE(s[i].host.scripts.empty()) << "no migration dialog";
        // Nothing waits on the host that closed the session: the client's leave is not held.
        EXPECT_FALSE(s[i].network.HasQueuedMessages());
        continue;
      }
      EXPECT_EQ(s[i].host.exitReason, 0);
      EXPECT_EQ(s[i].host.scriptTexts, std::vector<std::string>{"NET_PLAYER_LEFT"}) << "the old host's player left";
      EXPECT_EQ(s[i].host.messages, std::vector<std::string>{"NET_PLAYER_LEFT Seat 1"}) << "the new host's machine too";
      EXPECT_EQ(s[i].network.GetHostMemberId(), 1);
      EXPECT_EQ(xk_DD_GetState(s.net[i]), 3) << "still in the session";
    }
    if (migrationAllowed) {
      EXPECT_LT(s.net.clock.now - left, 5000u) << "the notice started the migration, not the silence";
    }
    // The fixture's machines stop without a session layer.
    for (size_t i = 0; i < kMachines; ++i) s.net[i]->ops.leaveSession = nullptr;
  }
}

namespace {

// The application's side as the program has it: the first exit reason stays pending (and is the
// leave reason the game reads), and remote seats come and go with their network players.
class SeatingHost : public TestHost {
public:
  using TestHost::TestHost;
  void SetExitReason(int reason) override {
    exitReasons.push_back(reason);
    if (exitReason == 0) exitReason = reason;
  }
  int GetLeaveReason() const override { return exitReason; }
  CSessionPlayer* AddRemotePlayer(const char* name, bool computer, int member, int netPlayer) override {
    owned.push_back(std::make_unique<CSessionPlayer>());
    CSessionPlayer* seat = owned.back().get();
    seat->type = computer ? PLAYERTYPE_REMOTE_AI : PLAYERTYPE_REMOTE_HUMAN;
    seat->name = name;
    seat->member = member;
    seat->netPlayerIndex = netPlayer;
    seats.push_back(seat);
    return seat;
  }
  void RemoveSessionPlayer(CSessionPlayer* seat) override { seats.erase(std::remove(seats.begin(), seats.end(), seat), seats.end()); }
  std::vector<std::unique_ptr<CSessionPlayer>> owned;
};

// One machine that meets the others through the session layer on the simulated link, as the
// program's machines do through their provider: it hosts or finds and joins the session, and
// seats its human through the session's players.
struct SeatingMachine {
  SeatingMachine(nettest::ManualClock& clock, NetSimLink& link, int index) : ctx(nettest::MakeContext(&clock, 500 + static_cast<uint32_t>(index))), host(clock) {
    xk_DD_Startup(ctx.get());
    link.Attach(ctx.get(), &provider);
    nettest::UseSessionLayer(&provider);
    NetProviderOps& o = provider.ops;
    o.createPlayer = xk_Nal_CreatePlayer;
    o.destroyPlayer = xk_Nal_DestroyPlayer;
    o.memberLost = [](NetContext* c, NetMember* m) { return xk_Nal_MemberLeft(c, m, c->handOverPlayers, true); };
    o.playerLeaving = [](NetContext* c, NetPlayer* p, uint32_t handOver) {
      p->flags |= NET_PLAYER_LEAVING;
      return xk_DD_PostNotification(c, handOver ? NET_NOTIFY_PLAYER_TRANSFERRED : NET_NOTIFY_PLAYER_DESTROYED, p->handle, 0);
    };
    xk_DD_AddProvider(ctx.get(), &provider);
    NetConnection* list = nullptr;
    xk_DD_EnumConnections(ctx.get(), 1, &list, 0);
    xk_DD_StartConnection(ctx.get(), list, nullptr);
    ctx->ops.freeConnections(ctx.get(), list);
    network = std::make_unique<CNetworkGame>(ctx.get(), &host);
    EXPECT_EQ(network->Initialise(), 0);
    EXPECT_EQ(network->StartConnection(), 0);
    xk_DD_SetOption(ctx.get(), 1, 22);
    seat.type = PLAYERTYPE_LOCAL_HUMAN;
    seat.name = "Seat " + std::to_string(index + 1);
    host.seats.push_back(&seat);
  }
  ~SeatingMachine() {
    // Nothing is left to tell once the test is over.
    ctx->ops.leaveSession = nullptr;
  }
  bool Seated(size_t seats) const {
    return host.seats.size() == seats &&
           std::all_of(host.seats.begin(), host.seats.end(), [](const CSessionPlayer* s) { return s->netPlayerIndex >= 0; });
  }

  NetProvider provider{};
  nettest::ContextPtr ctx;
  SeatingHost host;
  std::unique_ptr<CNetworkGame> network;
  CSessionPlayer seat;
  NetworkSession joined{};
};

struct SeatedSession {
  static constexpr size_t kCount = 3;
  SeatedSession() : link({3, 0, 0, 0, 0, 0}, &clock) {
    for (size_t i = 0; i < kCount; ++i) machines.push_back(std::make_unique<SeatingMachine>(clock, link, static_cast<int>(i)));
  }
  SeatingMachine& operator[](size_t i) { return *machines[i]; }
  // `silent`: a machine that runs no update (it neither sends nor answers).
  void Pump(uint32_t ms, const SeatingMachine* silent = nullptr) {
    for (uint32_t t = 0; t < ms; t += 5) {
      clock.now += 5;
      for (auto& m : machines)
        if (m.get() != silent) m->network->Update();
    }
  }
  // The host's session, joined by the others, with every human seated on every machine, in a
  // running game that allows host migration (`inGame`), or in the lobby.
  void SeatEveryone(bool inGame = true) {
    NetworkSession hosted{};
    std::snprintf(hosted.name, sizeof hosted.name, "Harbour");
    hosted.maxMembers = hosted.maxPlayers = hosted.currentMaxPlayers = 6;
    ASSERT_EQ(xk_DD_CreateSessionAndWait(machines[0]->ctx.get(), &hosted), 0);
    for (size_t i = 1; i < kCount; ++i) {
      NetContext* c = machines[i]->ctx.get();
      NetworkSession* found = nullptr;
      int e = xk_DD_EnumSessions(c, &found, 0, nullptr);
      for (int step = 0; e == NET_ERR_ENUM_PENDING && step < 400; ++step) {
        Pump(5);
        e = xk_DD_EnumSessions(c, &found, 0, nullptr);
      }
      ASSERT_EQ(e, 0);
      ASSERT_NE(found, nullptr);
      machines[i]->joined = *found;
      machines[i]->joined.next = nullptr;
      e = xk_DD_JoinSession(c, &machines[i]->joined);
      for (int step = 0; e == NET_ERR_JOIN_PENDING && step < 4000; ++step) {
        Pump(5);
        e = xk_DD_PollJoinSession(c);
      }
      ASSERT_EQ(e, 0);
      Pump(50);
    }
    for (auto& m : machines) ASSERT_EQ(m->network->SetupLocalPlayers(m->seat), 0);
    for (int step = 0; step < 400 && !std::all_of(machines.begin(), machines.end(), [](auto& m) { return m->Seated(kCount); }); ++step) Pump(5);
    for (auto& m : machines) {
      ASSERT_TRUE(m->Seated(kCount));
      if (!inGame) {
        m->host.screenMode = 6;
        m->network->SetNetState(NETSTATE_LOBBY);
        continue;
      }
      m->host.screenMode = 11;
      m->network->SetNetState(NETSTATE_IN_GAME);
      xk_DD_SetOption(m->ctx.get(), 0, 21);
      xk_Mig_AddOptions(m->ctx.get(), NET_MIG_WHEN_CLOSED);
    }
  }

  nettest::ManualClock clock;
  NetSimLink link;
  std::vector<std::unique_ptr<SeatingMachine>> machines;
};

}  // namespace

// Strangers replay a joiner's search datagrams from addresses of their own, once or every 3 s:
// the host's answers to them are never acknowledged, yet the start waits only for the members.
TEST(NetworkGame, StrangersReplayingASearchDoNotHoldBackTheStart) {
  struct Case {
    int strangers;
    uint32_t every;  // ms between replays; 0: once
  };
  for (const Case c : {Case{1, 0}, Case{40, 0}, Case{1, 3000}, Case{40, 3000}}) {
    SCOPED_TRACE(std::to_string(c.strangers) + " strangers, every " + std::to_string(c.every) + " ms");
    SeatedSession s;
    const NetAddress joiner = s.link.AddressOf(s[1].ctx.get());
    std::vector<std::vector<uint8_t>> searches;
    s.link.SetTap([&](const NetAddress& from, const NetAddress&, const std::vector<uint8_t>& bytes) {
      if (xk_Net_AddressEqual(from, joiner) && bytes.size() == 16 &&
          (NetRead16(bytes.data() + 12) & NET_WORD_ID_MASK) == NAL_SESSION_REQUEST)
        searches.push_back(bytes);
    });
    s.SeatEveryone(false);
    s.link.SetTap(nullptr);
    ASSERT_FALSE(searches.empty());
    uint8_t ip[4];
    uint16_t port = 0;
    ASSERT_TRUE(xk_Net_InetParts(joiner, ip, &port));
    const uint32_t ready = s.clock.now;
    uint32_t nextReplay = ready;
    bool started = false;
    while (!started && s.clock.now - ready < 30000) {
      if (s.clock.now >= nextReplay) {
        for (int k = 0; k < c.strangers; ++k)
          for (const auto& bytes : searches)
            s.link.Inject(s[0].ctx.get(), xk_Net_InetAddress(ip, static_cast<uint16_t>(port + 1 + k)), bytes);
        nextReplay = c.every ? nextReplay + c.every : ready + 60000;
      }
      started = s[0].network->SendStartLoading();
      if (!started) s.Pump(100);
    }
    EXPECT_TRUE(started);
    EXPECT_LE(s.clock.now - ready, 5000u);
    s.Pump(200);
    for (size_t i = 0; i < SeatedSession::kCount; ++i) EXPECT_EQ(s[i].network->GetExpectedMembers(), 0x7u) << "machine " << i;
  }
}

// Each human's record carries its profile's rating, so every machine weighs a ranked result by
// the other players' own ratings.
TEST(NetworkGame, EveryMachineSeatsEachHumanWithItsOwnRating) {
  SeatedSession s;
  for (size_t i = 0; i < SeatedSession::kCount; ++i) s[i].host.rating = 1500 + 100 * static_cast<int>(i);
  s.SeatEveryone();
  for (size_t i = 0; i < SeatedSession::kCount; ++i)
    for (const CSessionPlayer* seat : s[i].host.seats) {
      const int owner = seat->name.back() - '1';
      EXPECT_EQ(seat->rating, 1500 + 100 * owner) << "machine " << i << ", " << seat->name;
    }
}

// A machine's network game ends in a running game (the program ending under it): the session's
// local close and the players it drops are its own leave. It tells of nobody's departure and
// takes no exit reason (once, the host's seat was announced as gone and the game closed by the
// host); the others read that it left.
TEST(NetworkGame, AMachineWhoseNetworkGameEndsTellsOfNoOtherDeparture) {
  struct Case {
    const char* name;
    size_t leaving;
    std::vector<std::string> told;  // on each machine that stays
  };
  const Case cases[] = {{"a client", 2, {"NET_PLAYER_LEFT Seat 3"}}, {"the host", 0, {"NET_PLAYER_LEFT Seat 1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatedSession s;
    s.SeatEveryone();
    if (::testing::Test::HasFatalFailure()) return;
    SeatingMachine& leaving = s[c.leaving];
    leaving.network.reset();
    EXPECT_EQ(leaving.host.messages, std::vector<std::string>{});
    EXPECT_EQ(leaving.host.exitReasons, std::vector<int>{});
    s.Pump(500, &leaving);
    for (size_t i = 0; i < SeatedSession::kCount; ++i) {
      if (i == c.leaving) continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(s[i].host.messages, c.told);
    }
  }
}

// A human's machine leaves a running game: every other machine reads who left, by name, whether
// a client left (the host hands its seat to the computer), or the host (its session closes, or,
// when the game may migrate, the migration dialog names it). A client that falls silent is told
// as a lost connection on every machine alike.
TEST(NetworkGame, EveryMachineReadsWhichRemoteHumanLeft) {
  struct Case {
    const char* name;
    size_t leaving;
    bool migration;
    bool silent;                        // the machine falls silent instead of leaving
    std::vector<std::string> messages;  // on each machine that stays
    std::vector<std::string> dialog;    // the migration dialog's text
  };
  const std::vector<Case> cases = {
      {"a client", 2, true, false, {"NET_PLAYER_LEFT Seat 3"}, {}},
      {"a client fallen silent", 2, true, true, {"NET_PLAYER_DISCONNECTED Seat 3"}, {}},
      {"the host, the game over", 0, false, false, {"NET_PLAYER_LEFT Seat 1"}, {}},
      {"the host of a game that migrates", 0, true, false, {"NET_PLAYER_LEFT Seat 1"}, {"NET_PLAYER_LEFT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatedSession s;
    s.SeatEveryone();
    if (::testing::Test::HasFatalFailure()) return;
    if (!c.migration)
      for (auto& m : s.machines) m->network->ClearHostMigrationOptions();
    if (c.silent) {
      s.Pump(CNetworkGame::LostMemberSilenceMs() + 2000, &s[c.leaving]);
    } else {
      ASSERT_EQ(xk_DD_LeaveSession(s[c.leaving].ctx.get()), 0);
      s.Pump(500);
    }
    for (size_t i = 0; i < SeatedSession::kCount; ++i) {
      if (i == c.leaving) continue;
      SCOPED_TRACE(i);
      EXPECT_EQ(s[i].host.messages, c.messages);
      EXPECT_EQ(s[i].host.scriptTexts, c.dialog);
    }
  }
}

// A guest who leaves the lobby is gone from every lobby at once, without a word on the screen; a
// guest's machine that falls silent is gone too once the host has given up on it.
TEST(NetworkGame, AGuestWhoLeavesTheLobbyIsGoneFromEveryLobby) {
  for (const bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "left");
    SeatedSession s;
    s.SeatEveryone(false);
    if (::testing::Test::HasFatalFailure()) return;
    SeatingMachine& guest = s[2];
    if (silent) {
      s.Pump(CNetworkGame::LostMemberSilenceMs() + 2000, &guest);
    } else {
      // Back from the lobby, as the menus ask.
      guest.network->RequestDisconnect();
      s.Pump(500);
    }
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(s[i].Seated(2));
      for (const CSessionPlayer* seat : s[i].host.seats) EXPECT_NE(seat->name, "Seat 3");
      EXPECT_EQ(s[i].host.messages, std::vector<std::string>{});
    }
  }
}

// A joiner takes the host's seat count from the joined session, within the seats a game has,
// whatever number the host's answer carries.
TEST(NetworkGame, AJoinerTakesTheHostsSeatCountWithinTheSeatsAGameHas) {
  const struct {
    uint32_t maxPlayers;
    int seats;
  } cases[] = {{3, 3}, {6, 6}, {128, kMaxSessionSeats}, {300, kMaxSessionSeats}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxPlayers);
    SeatedSession s;
    NetworkSession hosted{};
    std::snprintf(hosted.name, sizeof hosted.name, "Harbour");
    hosted.maxMembers = 6;
    hosted.maxPlayers = hosted.currentMaxPlayers = c.maxPlayers;
    ASSERT_EQ(xk_DD_CreateSessionAndWait(s[0].ctx.get(), &hosted), 0);
    NetworkSession* found = nullptr;
    int e = xk_DD_EnumSessions(s[1].ctx.get(), &found, 0, nullptr);
    for (int step = 0; e == NET_ERR_ENUM_PENDING && step < 400; ++step) {
      s.Pump(5);
      e = xk_DD_EnumSessions(s[1].ctx.get(), &found, 0, nullptr);
    }
    ASSERT_EQ(e, 0);
    ASSERT_NE(found, nullptr);
    s[1].host.session.numberOfPlayers = 0;
    ASSERT_EQ(s[1].network->JoinSession(found), NET_ERR_JOIN_PENDING);
    for (int step = 0; step < 4000 && s[1].network->GetNetState() == NETSTATE_JOINING; ++step) s.Pump(5);
    ASSERT_EQ(s[1].network->GetNetState(), NETSTATE_JOINED);
    EXPECT_EQ(s[1].host.session.numberOfPlayers, c.seats);
  }
}

