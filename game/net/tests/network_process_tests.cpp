// Three processes on 127.0.0.1, each a whole machine: its own network context on the LAN
// provider, network game object, script host and headless game with two computer players. The
// host creates the session through the script methods, the clients search for it and join; the
// host's start waits for its queue; the game start carries one seed to everyone; 300 decisions
// apply in the same order everywhere; the host leaving ends the clients' game with reason 7.

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/foundation/core/hash.h"
#include "engine/net/data_dist.h"
#include "engine/net/provider.h"
#include "engine/net/tests/net_test_support.h"
#include "engine/script/lua_host.h"
#include "game/net/network_game.h"
#include "game/net/tests/test_data_path.h"
#include "game/players/local_ai_player.h"
#include "game/players/player_factory.h"
#include "game/rules/decision.h"
#include "game/rules/in_game_player.h"
#include "game/rules/map_list.h"
#include "tools/headless_game/computer_seat.h"
#include "tools/headless_game/headless_services.h"

using namespace XK;

namespace {

using Steady = std::chrono::steady_clock;

class ProcessClock final : public INetClock {
public:
  uint32_t EngineMs() override { return Now(); }
  uint32_t RealMs() override { return Now(); }
  uint32_t FrameMs() override { return 16; }
  uint32_t Now() const {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - m_start).count()) + 1;
  }

private:
  Steady::time_point m_start = Steady::now();
};

constexpr int kPeers = 3;
constexpr int kSeatsPerPeer = 2;
constexpr int kDecisions = 300;

// What the peers tell the test (tag, value).
enum Report : uint32_t { kPort = 1, kJoined, kSeed, kDigest, kExitReason, kFailed, kGo };

struct Pipe {
  int in = -1, out = -1;
};

bool Send(int fd, uint32_t tag, uint32_t value) {
  const uint32_t words[2] = {tag, value};
  return write(fd, words, sizeof words) == sizeof words;
}

// One machine of the session, in its own process.
class Peer : public INetworkGameHost, private CGame::IDecisionObserver {
public:
  // The network game goes first: leaving its session still asks this machine's game.
  ~Peer() override {
    EndGame();
    m_network.reset();
  }

  // Binds 127.0.0.1 on a port the system picks; a client's search goes to hostPort.
  bool Start(uint16_t hostPort) {
    m_ctx = nettest::MakeContext(&m_clock, 31, xk_Sockets_Posix());
    if (!m_ctx) return false;
    m_network = std::make_unique<CNetworkGame>(m_ctx.get(), this);
    if (m_network->Initialise() != 0) return false;
    xk_Nal_MakeLanProvider(&m_lan);
    xk_DD_AddProvider(m_ctx.get(), &m_lan);
    m_ctx->transport.offerLoopback = true;
    m_ctx->transport.port = 0;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    if (hostPort) m_ctx->transport.broadcast = xk_Net_InetAddress(loopback, hostPort);
    if (!nettest::StartLoopbackConnection(m_ctx.get(), m_lan) || m_network->StartConnection() != 0) return false;
    CNetworkGame::Register(L());
    CRemoteSession::Register(L());
    CNetworkGame::PushObject(m_lua.GetStack(), m_network.get());
    m_lua.GetStack().PopToGlobal("network");
    m_application.SetPacingScale(0.0f);
    m_factory.SetWeightsFile(NetTestDataPath("ai_weights.txt"));
    m_network->SetMaxPlayers(kPeers * kSeatsPerPeer);
    return true;
  }
  uint16_t Port() const { return nettest::LocalPort(m_ctx.get()); }

  // Runs a chunk; its first result as text ("" for none, "error: ..." on failure).
  std::string Lua(const char* source) {
    lua_State* state = L();
    lua_settop(state, 0);
    if (luaL_loadstring(state, source) != 0 || lua_pcall(state, 0, 1, 0) != 0) return std::string("error: ") + lua_tostring(state, -1);
    std::string result = lua_isboolean(state, -1) ? (lua_toboolean(state, -1) ? "true" : "false")
                         : lua_isstring(state, -1) ? lua_tostring(state, -1)
                                                   : "";
    lua_settop(state, 0);
    return result;
  }

  void Pump() {
    m_network->Update();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  template <class Done>
  bool PumpUntil(Done done, int milliseconds) {
    const auto deadline = Steady::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (Steady::now() >= deadline) return false;
      Pump();
    }
    return true;
  }

  // Two computer seats of this machine, with network players.
  bool AddLocalSeats() {
    for (int i = 0; i < kSeatsPerPeer; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = PLAYERTYPE_LOCAL_AI;
      seat->name = "Computer " + std::to_string(i);
      m_seats.push_back(seat.get());
      CSessionPlayer& made = *seat;
      m_owned.push_back(std::move(seat));
      if (m_network->SetupLocalPlayers(made) != 0) return false;
    }
    return true;
  }
  bool AllSeatsKnown() const {
    return m_seats.size() == kPeers * kSeatsPerPeer &&
           std::all_of(m_seats.begin(), m_seats.end(), [](const CSessionPlayer* s) { return s->netPlayerIndex >= 0; });
  }

  // Loads and starts the game on the shared seed, every machine with its seats in network order.
  bool BuildGame() {
    std::sort(m_seats.begin(), m_seats.end(), [](const CSessionPlayer* a, const CSessionPlayer* b) { return a->netPlayerIndex < b->netPlayerIndex; });
    m_application.SetSharedSeed(m_seed, true);
    CGameServices services;
    services.application = &m_application;
    services.boardView = &m_view;
    services.network = m_network.get();
    m_game = std::make_unique<CGameRevised>(services, &m_session);
    CMapList maps;
    if (maps.Load(NetTestDataPath("Board\\maps.txt").c_str()) != 0) return false;
    const CMapEntry& map = *maps.GetMapEntry(1);
    CGameLoadSettings settings;
    settings.mapFile = NetTestDataPath(map.mapFile);
    settings.continentFile = NetTestDataPath(map.continentFile);
    settings.cardFile = NetTestDataPath("Cards\\reinvented_cards.txt");
    std::copy(map.startingTroops.begin(), map.startingTroops.end(), settings.ruleValues);
    settings.objectivesFile = NetTestDataPath("Board\\All_objectives.txt");
    settings.objectiveSetFile = NetTestDataPath(map.objectiveSetFile);
    if (m_game->Load(settings) != 0) return false;
    for (size_t i = 0; i < m_seats.size(); ++i) {
      m_seats[i]->faction = static_cast<int>(i);
      m_game->AddSessionPlayer(m_seats[i], &m_factory);
    }
    for (CSessionPlayer* seat : m_seats)
      if (seat->type == PLAYERTYPE_LOCAL_AI) m_computers.emplace_back(*m_game, static_cast<CLocalAIPlayer&>(*seat->inGamePlayer));
    if (m_game->SetUpNewGame(map.randomCities) != 0) return false;
    m_game->SetDecisionObserver(this);
    if (m_game->StartGame(nullptr, false, false)) m_game->BeginSetup(false);
    m_network->ReportLoaded();
    m_network->TransferDroppedPlayer();
    return true;
  }

  void Frame() {
    CLocalAIPlayer::WaitForThinkThread();
    // A client's seats wait for the host's copy of what they sent before they act again.
    if (!m_game->IsFinished() && m_game->GetQueuedDecisionCount() == 0)
      for (CComputerSeat& computer : m_computers)
        if (computer.Act()) break;
    m_application.AdvanceClock(1.0f / 30.0f);
    m_game->Update(1.0f / 30.0f);
    Pump();
    if (const int reason = m_application.GetLeaveReason()) {
      m_game->EndGame(reason);
      m_application.ClearLeaveReason();
    }
  }
  void EndGame() {
    CLocalAIPlayer::WaitForThinkThread();
    m_computers.clear();
    m_game.reset();
  }

  // INetworkGameHost
  CGame* GetGame() override { return m_game.get(); }
  CGameSession& GetGameSession() override { return m_session; }
  std::vector<CSessionPlayer*> GetSessionPlayers() override { return m_seats; }
  void SetExitReason(int reason) override {
    m_exitReason = reason;
    m_application.SetExitReason(reason);
  }
  int GetLeaveReason() const override { return m_application.GetLeaveReason(); }
  void SetNetworkSeed(uint32_t seed) override { m_seed = seed; }
  uint32_t GetNetworkSeed() const override { return m_seed; }
  int32_t GetMilliseconds() const override { return static_cast<int32_t>(m_clock.Now()); }
  void CallScript(const char* function, const char*) override { m_events.push_back(function); }
  void ReportToSession(const char* function, bool result) override { m_events.push_back(std::string(function) + (result ? "=true" : "=false")); }
  CSessionPlayer* AddRemotePlayer(const char* name, bool computer, int member, int netPlayer) override {
    auto seat = std::make_unique<CSessionPlayer>();
    seat->type = computer ? PLAYERTYPE_REMOTE_AI : PLAYERTYPE_REMOTE_HUMAN;
    seat->name = name;
    seat->member = member;
    seat->netPlayerIndex = netPlayer;
    m_seats.push_back(seat.get());
    m_owned.push_back(std::move(seat));
    return m_seats.back();
  }

  bool Saw(const std::string& event) const { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); }
  CNetworkGame& Network() { return *m_network; }
  uint32_t Seed() const { return m_seed; }
  int ExitReason() const { return m_exitReason; }
  bool HasDigest() const { return m_applied > kDecisions; }
  uint32_t Digest() const { return m_digest; }
  bool GameOver() const { return m_game && m_game->IsFinished(); }

private:
  lua_State* L() { return m_lua.GetState().GetLuaState(); }

  // The digest of the first 300 decisions and of the board they left.
  void OnDecisionApplied(const CGame_Decision& decision, int) override {
    if (++m_applied > kDecisions) {
      if (m_applied == kDecisions + 1) {
        std::string board;
        for (const CContinent& continent : m_game->GetBoard().GetContinents())
          for (const CCountry& country : continent.GetCountries())
            board += std::to_string(country.GetOwner()) + ":" + std::to_string(country.GetTroops()) + " ";
        m_digest ^= xk_Hash_Buffer(board.size(), board.data());
      }
      return;
    }
    uint8_t bytes[2 + DECISION_MAX_PAYLOAD];
    bytes[0] = static_cast<uint8_t>(decision.GetKind());
    bytes[1] = static_cast<uint8_t>(decision.GetIssuingPlayer() ? decision.GetIssuingPlayer()->GetNetworkId() : 255);
    const size_t size = decision.Write(bytes + 2, DECISION_MAX_PAYLOAD);
    m_digest = m_digest * 16777619u ^ xk_Hash_Buffer(size + 2, bytes);
  }

  ProcessClock m_clock;
  nettest::ContextPtr m_ctx;
  NetProvider m_lan{};
  std::unique_ptr<CNetworkGame> m_network;
  CLua m_lua;
  CHeadlessApplication m_application;
  IBoardView m_view;
  CGameSession m_session;
  CPlayerFactory m_factory;
  std::vector<std::unique_ptr<CSessionPlayer>> m_owned;
  std::vector<CSessionPlayer*> m_seats;
  std::unique_ptr<CGameRevised> m_game;
  std::vector<CComputerSeat> m_computers;
  std::vector<std::string> m_events;
  uint32_t m_seed = 0;
  int m_exitReason = 0;
  int m_applied = 0;
  uint32_t m_digest = 2166136261u;
};

bool Receive(int fd, uint32_t* tag, uint32_t* value, Peer* pump, int milliseconds) {
  const auto deadline = Steady::now() + std::chrono::milliseconds(milliseconds);
  pollfd p{fd, POLLIN, 0};
  while (Steady::now() < deadline) {
    if (poll(&p, 1, pump ? 0 : 10) == 1) {
      uint32_t words[2];
      if (read(fd, words, sizeof words) != sizeof words) return false;
      *tag = words[0];
      *value = words[1];
      return true;
    }
    if (pump) pump->Frame();
  }
  return false;
}

// Plays until this machine has its digest, then tells the test and plays on until told to stop.
bool PlayAndReport(Peer& peer, Pipe pipe) {
  const auto deadline = Steady::now() + std::chrono::seconds(90);
  while (!peer.HasDigest() && !peer.GameOver() && Steady::now() < deadline) peer.Frame();
  if (!peer.HasDigest()) return false;
  return Send(pipe.out, kDigest, peer.Digest());
}

[[noreturn]] void RunHost(Pipe pipe) {
  int status = 10;
  {
    Peer peer;
    uint32_t tag = 0, value = 0;
    if (peer.Start(0) && Send(pipe.out, kPort, peer.Port()) && peer.Lua("return network:start_create_session('created')") == "true" &&
        peer.Saw("created=true") && peer.AddLocalSeats() && peer.PumpUntil([&] { return peer.AllSeatsKnown(); }, 20000)) {
      status = 11;
      // A guaranteed message still waiting for its acknowledgement holds the start back.
      peer.Network().SendGameSettings(xk_DD_FindMemberByIndex(peer.Network().GetContext(), 1));
      xk_DD_Flush(peer.Network().GetContext(), NET_FLUSH_EVERYTHING);
      const bool heldBack = peer.Network().HasQueuedMessages() && peer.Lua("return network:send_start_loading()") == "false";
      if (heldBack && peer.PumpUntil([&] { return peer.Lua("return network:send_start_loading()") == "true"; }, 10000) &&
          Send(pipe.out, kSeed, peer.Seed()) && peer.BuildGame() &&
          peer.PumpUntil([&] { return peer.Network().IsInGame(); }, 20000)) {
        status = 12;
        if (PlayAndReport(peer, pipe)) {
          status = 13;
          // Plays on (the clients may be behind) until the test says the host quits.
          if (Receive(pipe.in, &tag, &value, &peer, 120000) && tag == kGo) {
            peer.Network().QuitGame(false);
            peer.PumpUntil([&] { return !peer.Network().HasQueuedMessages(); }, 2000);
            status = 0;
          }
        }
      }
    }
    if (status) Send(pipe.out, kFailed, static_cast<uint32_t>(status));
    peer.EndGame();
  }
  _exit(status);
}

[[noreturn]] void RunClient(Pipe pipe) {
  int status = 20;
  {
    Peer peer;
    uint32_t tag = 0, value = 0;
    if (Receive(pipe.in, &tag, &value, nullptr, 10000) && tag == kPort && peer.Start(static_cast<uint16_t>(value)) &&
        peer.Lua("return network:start_enumerating_sessions()") == "true" &&
        peer.PumpUntil([&] { return peer.Network().GetNetState() == NETSTATE_SEARCHING; }, 5000)) {
      status = 21;
      const std::string joined = peer.Lua("local s = {network:get_sessions()} return #s == 1 and network:start_join_session(s[1], 'joined')");
      if (joined == "true" && peer.PumpUntil([&] { return peer.Saw("joined=true"); }, 15000) && Send(pipe.out, kJoined, 1) &&
          peer.AddLocalSeats() && peer.PumpUntil([&] { return peer.AllSeatsKnown() && peer.Saw("start_loading_the_game"); }, 30000) &&
          Send(pipe.out, kSeed, peer.Seed()) && peer.BuildGame()) {
        status = 22;
        if (PlayAndReport(peer, pipe)) {
          status = 23;
          // Plays on until the host leaves: the session closes with reason 7.
          const auto deadline = Steady::now() + std::chrono::seconds(120);
          while (peer.ExitReason() != NET_EXIT_SESSION_CLOSED && Steady::now() < deadline) peer.Frame();
          if (Send(pipe.out, kExitReason, static_cast<uint32_t>(peer.ExitReason()))) status = 0;
        }
      }
    }
    if (status) Send(pipe.out, kFailed, static_cast<uint32_t>(status));
    peer.EndGame();
  }
  _exit(status);
}

// Children still running when the test ends early are stopped.
struct Children {
  pid_t pids[kPeers] = {};
  ~Children() {
    for (pid_t pid : pids)
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
  }
};

int Finish(pid_t& slot) {
  const pid_t pid = slot;
  slot = 0;
  int status = -1;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for one report of the tag from a peer; a failure report or silence fails the test.
uint32_t Expect(const Pipe& pipe, uint32_t tag, const char* what, int milliseconds = 60000) {
  uint32_t got = 0, value = 0;
  if (!Receive(pipe.in, &got, &value, nullptr, milliseconds)) {
    ADD_FAILURE() << what << ": no report";
    return 0;
  }
  if (got != tag) ADD_FAILURE() << what << ": got report " << got << " (" << value << ")";
  return value;
}

}  // namespace

TEST(NetworkGameProcesses, HostAndTwoClientsPlayTheSameGameAndTheClientsSeeTheHostLeave) {
  // toPeer[i] carries the test's words to peer i, fromPeer[i] the peer's reports.
  Pipe toPeer[kPeers], fromPeer[kPeers], childEnds[kPeers];
  for (int i = 0; i < kPeers; ++i) {
    int a[2], b[2];
    ASSERT_EQ(pipe(a), 0);
    ASSERT_EQ(pipe(b), 0);
    toPeer[i] = {-1, a[1]};
    fromPeer[i] = {b[0], -1};
    childEnds[i] = {a[0], b[1]};
  }
  Children children;
  for (int i = 0; i < kPeers; ++i) {
    children.pids[i] = fork();
    ASSERT_GE(children.pids[i], 0);
    if (children.pids[i] == 0) {
      if (i == 0) RunHost(childEnds[i]);
      RunClient(childEnds[i]);
    }
  }
  const uint32_t port = Expect(fromPeer[0], kPort, "host port", 10000);
  ASSERT_NE(port, 0u);
  // One client at a time, so the search of the second finds a session that has the first.
  for (int i = 1; i < kPeers; ++i) {
    ASSERT_TRUE(Send(toPeer[i].out, kPort, port));
    ASSERT_EQ(Expect(fromPeer[i], kJoined, "join"), 1u) << "client " << i;
  }
  const uint32_t seed = Expect(fromPeer[0], kSeed, "host seed");
  for (int i = 1; i < kPeers; ++i) EXPECT_EQ(Expect(fromPeer[i], kSeed, "client seed"), seed) << "client " << i;
  const uint32_t digest = Expect(fromPeer[0], kDigest, "host digest", 120000);
  for (int i = 1; i < kPeers; ++i) EXPECT_EQ(Expect(fromPeer[i], kDigest, "client digest", 120000), digest) << "client " << i;
  ASSERT_TRUE(Send(toPeer[0].out, kGo, 0));
  for (int i = 1; i < kPeers; ++i) EXPECT_EQ(Expect(fromPeer[i], kExitReason, "client exit", 30000), 7u) << "client " << i;
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(Finish(children.pids[i]), 0) << "peer " << i;
}
