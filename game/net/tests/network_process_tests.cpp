// Three processes on 127.0.0.1, each a whole machine: its own network context, network game
// object, script host and headless game with two computer players. The machines meet either on
// the LAN provider or on the online provider over a tolmaran-hub process. The host creates the
// session through the script methods, the clients search for it and join; the host's start
// waits for its queue; the game start carries one seed to everyone; 300 decisions apply in the
// same order everywhere, and a local game fed the host's decision log from the same seed ends
// in the same state; the host ending the game and leaving ends the clients' game with reason 7.
// Host migration: four machines over the hub; the host's process is killed at a random moment of
// the game, the survivors migrate to the smallest member index (or the next one when that machine is
// killed too while they migrate), and the next 50 decisions apply identically on all.

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <memory>
#include <poll.h>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/foundation/core/hash.h"
#include "engine/foundation/files/user_dir.h"
#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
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
#include "platform/online/hub/hub_online.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"
#include "testsupport/temp_dir.h"
#include "tools/headless_game/computer_seat.h"
#include "tools/headless_game/headless_services.h"
#include "tools/hub/tests/hub_processes.h"

#ifndef XK_HUB_PROGRAM
#error "XK_HUB_PROGRAM names the built hub daemon"
#endif

using namespace XK;

namespace {

using Steady = std::chrono::steady_clock;

// Frames last as long as they really do: members' silence grows in real time.
class ProcessClock final : public INetClock {
public:
  uint32_t EngineMs() override { return Now(); }
  uint32_t RealMs() override { return Now(); }
  uint32_t FrameMs() override {
    const uint32_t now = Now();
    const uint32_t frame = now - m_lastFrame;
    m_lastFrame = now;
    return frame;
  }
  uint32_t Now() const {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - m_start).count()) + 1;
  }

private:
  Steady::time_point m_start = Steady::now();
  uint32_t m_lastFrame = 1;
};

constexpr int kPeers = 3;
constexpr int kMigrationPeers = 4;
constexpr int kMaxPeers = 4;
// Decisions every survivor applies after the migration before the digests are compared.
constexpr int kDecisionsAfterMigration = 50;
constexpr int kSeatsPerPeer = 2;
constexpr int kDecisions = 300;
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr uint32_t kOnlineAppId = 730410;

// What the peers tell the test (tag, value).
// kPlaying: a client applied its first decisions; kMigrationStarted: its migration dialog is
// up; kMigrated: its migration ended (value: the host's member index, plus kIsGameServer on the
// new host when the lobby names it as game server); kApplied: decisions applied then.
enum Report : uint32_t { kPort = 1, kJoined, kSeed, kDigest, kExitReason, kFailed, kGo, kPlaying, kMigrationStarted, kMigrated, kApplied };
constexpr uint32_t kIsGameServer = 0x100;

struct Pipe {
  int in = -1, out = -1;
};

bool Send(int fd, uint32_t tag, uint32_t value) {
  const uint32_t words[2] = {tag, value};
  return write(fd, words, sizeof words) == sizeof words;
}

// How a machine reaches the others: the LAN provider on loopback (a client's search goes to
// the host's port; the host binds a port the system picks), or the online provider over the hub
// at `port`, logged on as account `user`; how many machines play, and whether the host is to be
// killed (the game then runs on through a host migration).
struct PeerLink {
  bool hub = false;
  uint16_t port = 0;
  int user = 1;
  int peers = kPeers;
  bool migration = false;
};

// The game of one machine: its seats in network order, the shared seed, and the digest of the
// first 300 decisions it applied and of the board they left. The host also keeps the decision
// messages it sent, in order: its decision log.
class DigestGame : private CGame::IDecisionObserver {
public:
  ~DigestGame() override { End(); }

  bool Build(std::vector<CSessionPlayer*> seats, uint32_t seed, INetworkGame* network, CPlayerFactory* factory) {
    std::sort(seats.begin(), seats.end(), [](const CSessionPlayer* a, const CSessionPlayer* b) { return a->netPlayerIndex < b->netPlayerIndex; });
    m_application.SetPacingScale(0.0f);
    m_application.SetSharedSeed(seed, true);
    CGameServices services;
    services.application = &m_application;
    services.boardView = &m_view;
    services.network = network;
    m_game = std::make_unique<CGameRevised>(services, &m_session);
    CMapList maps;
    if (maps.Load(NetTestDataPath("Board\\maps.txt").c_str()) != 0) return false;
    const CMapEntry& map = *maps.GetMapEntry(1);
    const CGameLoadSettings settings = NetTestLoadSettings(map);
    if (m_game->Load(settings) != 0) return false;
    for (size_t i = 0; i < seats.size(); ++i) {
      seats[i]->faction = static_cast<int>(i);
      m_game->AddSessionPlayer(seats[i], factory);
    }
    for (CSessionPlayer* seat : seats)
      if (seat->type == PLAYERTYPE_LOCAL_AI) m_computers.emplace_back(*m_game, static_cast<CLocalAIPlayer&>(*seat->inGamePlayer));
    if (m_game->SetUpNewGame(map.randomCities) != 0) return false;
    m_game->SetDecisionObserver(this);
    if (m_game->StartGame(nullptr, false, false)) m_game->BeginSetup(false);
    return true;
  }
  void End() {
    CLocalAIPlayer::WaitForThinkThread();
    m_computers.clear();
    m_game.reset();
  }
  // One frame of the game: its local computer seats act while nothing of theirs waits for the
  // host, then time passes and a leave reason ends the game.
  void Frame() {
    CLocalAIPlayer::WaitForThinkThread();
    if (!m_game->IsFinished() && m_game->GetQueuedDecisionCount() == 0)
      for (CComputerSeat& computer : m_computers)
        if (computer.Act()) break;
    m_application.AdvanceClock(kFrameSeconds);
    m_game->Update(kFrameSeconds);
  }
  void EndOnLeaveReason() {
    if (const int reason = m_application.GetLeaveReason()) {
      m_game->EndGame(reason);
      m_application.ClearLeaveReason();
    }
  }

  void KeepLog() { m_keepLog = true; }
  // One message a line, as hexadecimal bytes.
  bool WriteLog(const std::string& path) const {
    std::ofstream out(path);
    for (const std::vector<uint8_t>& message : m_log) {
      for (uint8_t byte : message) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        out << hex;
      }
      out << '\n';
    }
    return static_cast<bool>(out);
  }

  // After a host migration made this machine host: the old host's computer seat plays here.
  void TakeOver(CSessionPlayer& seat, CPlayerFactory& factory) {
    CInGamePlayer* old = seat.inGamePlayer;
    if (!m_game || !old) return;
    CLocalAIPlayer::WaitForThinkThread();
    seat.type = PLAYERTYPE_LOCAL_AI;
    auto* made = static_cast<CLocalAIPlayer*>(factory.CreateLocalAI(&seat, m_game.get()));
    made->CopyFrom(*old);
    seat.inGamePlayer = made;
    m_game->ReplacePlayer(old, made);
    old->DetachSession();
    delete old;
    m_computers.emplace_back(*m_game, *made);
    if (m_game->GetCurrentPlayer() == made && m_game->HasStarted() && made->GetTurnState() == TURNSTATE_NONE) m_game->AdvanceTurnState(made);
  }
  int Applied() const { return m_applied; }
  // The digest of the first n decisions applied (0 before the nth).
  uint32_t ChainDigest(int n) const { return n >= 1 && n <= static_cast<int>(m_chain.size()) ? m_chain[static_cast<size_t>(n - 1)] : 0; }

  CGameRevised* Game() { return m_game.get(); }
  CHeadlessApplication& Application() { return m_application; }
  const CHeadlessApplication& Application() const { return m_application; }
  CGameSession& Session() { return m_session; }
  bool HasDigest() const { return m_applied > kDecisions; }
  uint32_t Digest() const { return m_digest; }

private:
  void OnDecisionApplied(const CGame_Decision& decision, int) override {
    const std::vector<uint8_t> message = m_game->BuildDecisionMessage(decision);
    if (m_keepLog && m_applied <= kDecisions) m_log.push_back(message);
    m_chain.push_back((m_chain.empty() ? 2166136261u : m_chain.back()) * 16777619u ^ xk_Hash_Buffer(message.size(), message.data()));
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

  CHeadlessApplication m_application;
  IBoardView m_view;
  CGameSession m_session;
  std::unique_ptr<CGameRevised> m_game;
  std::vector<CComputerSeat> m_computers;
  bool m_keepLog = false;
  std::vector<std::vector<uint8_t>> m_log;
  int m_applied = 0;
  uint32_t m_digest = 2166136261u;
  std::vector<uint32_t> m_chain;
};

// One machine of the session, in its own process.
class Peer : public INetworkGameHost {
public:
  // The network game goes first: leaving its session still asks this machine's game; then the
  // online provider, before the context and the services it uses.
  ~Peer() override {
    m_play.End();
    m_network.reset();
    if (m_online && m_ctx) xk_Steam_RemoveSessionProvider(m_ctx.get());
  }

  bool Start(const PeerLink& link) {
    m_link = link;
    m_ctx = nettest::MakeContext(&m_clock, 31, xk_Sockets_Posix());
    if (!m_ctx) return false;
    m_network = std::make_unique<CNetworkGame>(m_ctx.get(), this);
    if (m_network->Initialise() != 0 || !(link.hub ? ConnectOverHub() : ConnectOverLan())) return false;
    CNetworkGame::Register(L());
    CRemoteSession::Register(L());
    CNetworkGame::PushObject(m_lua.GetStack(), m_network.get());
    m_lua.GetStack().PopToGlobal("network");
    m_factory.SetWeightsFile(NetTestDataPath("ai_weights.txt"));
    m_network->SetMaxPlayers(static_cast<uint32_t>(link.peers * kSeatsPerPeer));
    return true;
  }
  // Where the clients go: the host's own port on the LAN, the hub's port online.
  uint16_t Port() const { return m_link.hub ? m_link.port : nettest::LocalPort(m_ctx.get()); }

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

  // The program's frame: the online services' callbacks, then the network game's update.
  void Pump() {
    if (m_online) m_online->Callbacks().Run();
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
    return m_seats.size() == static_cast<size_t>(m_link.peers * kSeatsPerPeer) &&
           std::all_of(m_seats.begin(), m_seats.end(), [](const CSessionPlayer* s) { return s->netPlayerIndex >= 0; });
  }

  // Loads and starts the game on the shared seed, then reports it loaded.
  bool BuildGame() {
    if (!m_play.Build(m_seats, m_seed, m_network.get(), &m_factory)) return false;
    m_network->ReportLoaded();
    m_network->TransferDroppedPlayer();
    return true;
  }

  void Frame() {
    m_play.Frame();
    Pump();
    m_play.EndOnLeaveReason();
  }
  void EndGame() { m_play.End(); }

  // INetworkGameHost
  CGame* GetGame() override { return m_play.Game(); }
  CGameSession& GetGameSession() override { return m_session; }
  std::vector<CSessionPlayer*> GetSessionPlayers() override { return m_seats; }
  void SetExitReason(int reason) override {
    m_exitReason = reason;
    m_play.Application().SetExitReason(reason);
  }
  int GetLeaveReason() const override { return m_play.Application().GetLeaveReason(); }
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

  void TakeOverComputerSeat(CSessionPlayer& seat) override { m_play.TakeOver(seat, m_factory); }
  // This machine is the lobby's game server (online only).
  bool IsLobbyGameServer() {
    uint64_t server = 0;
    return m_online && m_ctx->localMember &&
           m_online->Matchmaking()->GetLobbyGameServer(xk_Steam_CurrentLobby(m_ctx.get()), nullptr, nullptr, &server) &&
           server == xk_Steam_UserIdOf(m_ctx->localMember->address);
  }

  bool Saw(const std::string& event) const { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); }
  CNetworkGame& Network() { return *m_network; }
  DigestGame& Play() { return m_play; }
  uint32_t Seed() const { return m_seed; }
  int ExitReason() const { return m_exitReason; }

private:
  lua_State* L() { return m_lua.GetState().GetLuaState(); }

  bool ConnectOverLan() {
    xk_Nal_MakeLanProvider(&m_lan);
    xk_DD_AddProvider(m_ctx.get(), &m_lan);
    m_ctx->transport.offerLoopback = true;
    m_ctx->transport.port = 0;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    if (m_link.port) m_ctx->transport.broadcast = xk_Net_InetAddress(loopback, m_link.port);
    return nettest::StartLoopbackConnection(m_ctx.get(), m_lan) && m_network->StartConnection() == 0;
  }
  // This process's user of the hub, and the online provider over it.
  bool ConnectOverHub() {
    setenv("TOLMARAN_HUB", ("127.0.0.1:" + std::to_string(m_link.port)).c_str(), 1);
    xk_Online_ParseUserSwitch(("-online_user " + std::to_string(m_link.user)).c_str());
    xk_Online_SetUserFolder(xk_UserDir_Get());
    m_online = std::make_unique<HubOnline>();
    return m_online->Init(kOnlineAppId) && xk_Steam_InstallSessionProvider(m_ctx.get(), m_online.get()) == 0 &&
           m_network->StartConnection() == 0;
  }

  ProcessClock m_clock;
  PeerLink m_link;
  std::unique_ptr<HubOnline> m_online;
  nettest::ContextPtr m_ctx;
  NetProvider m_lan{};
  std::unique_ptr<CNetworkGame> m_network;
  CLua m_lua;
  CGameSession m_session;
  CPlayerFactory m_factory;
  std::vector<std::unique_ptr<CSessionPlayer>> m_owned;
  std::vector<CSessionPlayer*> m_seats;
  DigestGame m_play;
  std::vector<std::string> m_events;
  uint32_t m_seed = 0;
  int m_exitReason = 0;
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
  while (!peer.Play().HasDigest() && !(peer.Play().Game() && peer.Play().Game()->IsFinished()) && Steady::now() < deadline) peer.Frame();
  if (!peer.Play().HasDigest()) return false;
  return Send(pipe.out, kDigest, peer.Play().Digest());
}

// Plays until done() or the time is up; false on time-out.
template <class Done>
bool FramesUntil(Peer& peer, Done done, int seconds) {
  const auto deadline = Steady::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (Steady::now() >= deadline) return false;
    peer.Frame();
  }
  return true;
}

// A client while its host is killed: reports its first decisions and the migration's start,
// plays on until the migration ended (reporting the host it ended with and the decisions it had
// applied), then until the decision the test names, reports the digest of every decision it
// applied up to there, and plays on until the test says it may stop.
bool PlayThroughMigration(Peer& peer, Pipe pipe) {
  DigestGame& play = peer.Play();
  if (!FramesUntil(peer, [&] { return play.Applied() >= 20; }, 60) || !Send(pipe.out, kPlaying, static_cast<uint32_t>(play.Applied())))
    return false;
  if (!FramesUntil(peer, [&] { return peer.Saw("make_migration_dialog"); }, 60) || !Send(pipe.out, kMigrationStarted, 0)) return false;
  if (!FramesUntil(peer, [&] { return !peer.Network().IsHostBeingMigrated() || peer.ExitReason() != 0; }, 60)) return false;
  if (peer.ExitReason() != 0) {
    Send(pipe.out, kExitReason, static_cast<uint32_t>(peer.ExitReason()));
    return false;
  }
  CNetworkGame& network = peer.Network();
  const uint32_t host = static_cast<uint32_t>(network.GetHostMemberId()) | (network.IsHost() && peer.IsLobbyGameServer() ? kIsGameServer : 0);
  if (!Send(pipe.out, kMigrated, host) || !Send(pipe.out, kApplied, static_cast<uint32_t>(play.Applied()))) return false;
  uint32_t tag = 0, target = 0;
  if (!Receive(pipe.in, &tag, &target, &peer, 60000) || tag != kGo) return false;
  const int last = static_cast<int>(target);
  if (!FramesUntil(peer, [&] { return play.Applied() >= last; }, 90)) return false;
  if (!Send(pipe.out, kDigest, play.ChainDigest(last))) return false;
  // Plays on until the test has every digest: a host leaving earlier would close the session.
  return Receive(pipe.in, &tag, &target, &peer, 120000) && tag == kGo;
}

// The host writes its decision log to logPath once it has its digest.
[[noreturn]] void RunHost(Pipe pipe, PeerLink link, const std::string& logPath) {
  int status = 10;
  {
    Peer peer;
    uint32_t tag = 0, value = 0;
    if (peer.Start(link) && peer.Lua("return network:start_create_session('created')") == "true" &&
        peer.PumpUntil([&] { return peer.Saw("created=true"); }, 10000) && Send(pipe.out, kPort, peer.Port()) && peer.AddLocalSeats() &&
        peer.PumpUntil([&] { return peer.AllSeatsKnown(); }, 20000)) {
      status = 11;
      // A guaranteed message still waiting for its acknowledgement holds the start back.
      peer.Network().SendGameSettings(xk_DD_FindMemberByIndex(peer.Network().GetContext(), 1));
      xk_DD_Flush(peer.Network().GetContext(), NET_FLUSH_EVERYTHING);
      const bool heldBack = peer.Network().HasQueuedMessages() && peer.Lua("return network:send_start_loading()") == "false";
      peer.Play().KeepLog();
      if (heldBack && peer.PumpUntil([&] { return peer.Lua("return network:send_start_loading()") == "true"; }, 10000) &&
          Send(pipe.out, kSeed, peer.Seed()) && peer.BuildGame() &&
          peer.PumpUntil([&] { return peer.Network().IsInGame(); }, 20000)) {
        status = 12;
        // A host that is to be killed plays on until the test kills it, at a moment of the test's
        // choosing: in the middle of sending a decision on, as often as not.
        if (link.migration && Receive(pipe.in, &tag, &value, &peer, 120000) && tag == kGo)
          FramesUntil(peer, [] { return false; }, 30);
        if (!link.migration && PlayAndReport(peer, pipe) && peer.Play().WriteLog(logPath)) {
          status = 13;
          // Plays on (the clients may be behind) until the test says the host quits. It ends the
          // game period first: a host leaving a game that still runs would hand it to a new host.
          if (Receive(pipe.in, &tag, &value, &peer, 120000) && tag == kGo) {
            peer.Network().EndNetworkGame(kExitInvite);
            peer.PumpUntil([&] { return peer.Network().IsGamePeriodEnded(); }, 5000);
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

// The test sends the port to use (the host's on the LAN, the hub's online).
[[noreturn]] void RunClient(Pipe pipe, PeerLink link) {
  int status = 20;
  {
    Peer peer;
    uint32_t tag = 0, value = 0;
    const bool told = Receive(pipe.in, &tag, &value, nullptr, 10000) && tag == kPort;
    link.port = static_cast<uint16_t>(value);
    if (told && peer.Start(link) && peer.Lua("return network:start_enumerating_sessions()") == "true" &&
        peer.PumpUntil([&] { return peer.Network().GetNetState() == NETSTATE_SEARCHING; }, 5000)) {
      status = 21;
      const std::string joined = peer.Lua("local s = {network:get_sessions()} return #s == 1 and network:start_join_session(s[1], 'joined')");
      if (joined == "true" && peer.PumpUntil([&] { return peer.Saw("joined=true"); }, 15000) && Send(pipe.out, kJoined, 1) &&
          peer.AddLocalSeats() && peer.PumpUntil([&] { return peer.AllSeatsKnown() && peer.Saw("start_loading_the_game"); }, 30000) &&
          Send(pipe.out, kSeed, peer.Seed()) && peer.BuildGame()) {
        status = 22;
        if (link.migration) {
          if (PlayThroughMigration(peer, pipe)) status = 0;
        } else if (PlayAndReport(peer, pipe)) {
          status = 23;
          // Plays on until the host leaves: the session closes with reason 7.
          const auto deadline = Steady::now() + std::chrono::seconds(120);
          while (peer.ExitReason() != kExitSessionClosed && Steady::now() < deadline) peer.Frame();
          if (Send(pipe.out, kExitReason, static_cast<uint32_t>(peer.ExitReason()))) status = 0;
        }
      }
    }
    if (status) Send(pipe.out, kFailed, static_cast<uint32_t>(status));
    peer.EndGame();
  }
  _exit(status);
}

// The fourth game: local, headless, a client of no one. It takes every decision message of the
// host's log in order, as a client takes the host's, and answers its digest (0 when the log ran
// out first).
class LogReplay final : public INetworkGame {
public:
  bool IsHost() const override { return false; }
  bool IsClient() const override { return true; }
  int SendDecision(const std::vector<uint8_t>&) override { return 0; }
  int GetHostMemberId() const override { return kHostMember; }
  int GetLocalMemberId() const override { return kNoMember; }

  uint32_t Run(const std::string& logPath, uint32_t seed) {
    std::vector<CSessionPlayer*> seats;
    for (int i = 0; i < kPeers * kSeatsPerPeer; ++i) {
      m_seats.push_back(std::make_unique<CSessionPlayer>());
      m_seats.back()->type = PLAYERTYPE_REMOTE_AI;
      m_seats.back()->netPlayerIndex = i;
      m_seats.back()->member = kHostMember;
      seats.push_back(m_seats.back().get());
    }
    if (!m_play.Build(seats, seed, this, &m_factory)) return 0;
    std::ifstream in(logPath);
    for (std::string line; !m_play.HasDigest() && std::getline(in, line);) {
      std::vector<uint8_t> message;
      for (size_t i = 0; i + 1 < line.size(); i += 2) message.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
      if (m_play.Game()->ReceiveDecisionMessage(kHostMember, message.data(), message.size()) != 0) return 0;
      m_play.Frame();
    }
    return m_play.HasDigest() ? m_play.Digest() : 0;
  }

private:
  static constexpr int kHostMember = 0;
  static constexpr int kNoMember = 254;
  CPlayerFactory m_factory;
  std::vector<std::unique_ptr<CSessionPlayer>> m_seats;
  DigestGame m_play;
};

// Children still running when the test ends early are stopped.
struct Children {
  pid_t pids[kMaxPeers] = {};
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

// The fourth game runs in a process of its own too, so the test's process starts no game
// (and no thread) that a later test's machines would inherit.
uint32_t ReplayInProcess(const std::string& logPath, uint32_t seed) {
  int ends[2];
  if (pipe(ends) != 0) return 0;
  Children replay;
  replay.pids[0] = fork();
  if (replay.pids[0] == 0) {
    close(ends[0]);
    const uint32_t digest = LogReplay().Run(logPath, seed);
    _exit(Send(ends[1], kDigest, digest) ? 0 : 1);
  }
  close(ends[1]);
  const uint32_t digest = replay.pids[0] > 0 ? Expect(Pipe{ends[0], -1}, kDigest, "replay digest") : 0;
  close(ends[0]);
  if (replay.pids[0] > 0) {
    EXPECT_EQ(Finish(replay.pids[0]), 0) << "the replay";
  }
  return digest;
}

// The machines of one test, each in its own process, in a session of the host's: the test's
// pipes to them and their reports. Start forks them, has the clients join one at a time (so the
// search of each finds a session that has the ones before it) and checks the shared seed.
struct Machines {
  int count = 0;
  // toPeer[i] carries the test's words to peer i, fromPeer[i] the peer's reports.
  Pipe toPeer[kMaxPeers], fromPeer[kMaxPeers];
  Children children;

  void Start(int peers, uint16_t hubPort, bool migration, const std::string& logPath) {
    count = peers;
    Pipe childEnds[kMaxPeers];
    for (int i = 0; i < count; ++i) {
      int a[2], b[2];
      ASSERT_EQ(pipe(a), 0);
      ASSERT_EQ(pipe(b), 0);
      toPeer[i] = {-1, a[1]};
      fromPeer[i] = {b[0], -1};
      childEnds[i] = {a[0], b[1]};
    }
    for (int i = 0; i < count; ++i) {
      children.pids[i] = fork();
      ASSERT_GE(children.pids[i], 0);
      if (children.pids[i] == 0) {
        const PeerLink link{hubPort != 0, hubPort, i + 1, count, migration};
        if (i == 0) RunHost(childEnds[i], link, logPath);
        RunClient(childEnds[i], link);
      }
    }
    const uint32_t port = Expect(fromPeer[0], kPort, "host port", 10000);
    ASSERT_NE(port, 0u);
    for (int i = 1; i < count; ++i) {
      ASSERT_TRUE(Send(toPeer[i].out, kPort, port));
      ASSERT_EQ(Expect(fromPeer[i], kJoined, "join"), 1u) << "client " << i;
    }
    const uint32_t seed = Expect(fromPeer[0], kSeed, "host seed");
    for (int i = 1; i < count; ++i) EXPECT_EQ(Expect(fromPeer[i], kSeed, "client seed"), seed) << "client " << i;
    this->seed = seed;
  }
  void Kill(int i) {
    kill(children.pids[i], SIGKILL);
    waitpid(children.pids[i], nullptr, 0);
    children.pids[i] = 0;
  }
  // Lets the host play on and kills it afterMs later; true when it was still running then.
  bool KillHost(int afterMs) {
    if (!Send(toPeer[0].out, kGo, 0)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    int status = 0;
    const bool running = waitpid(children.pids[0], &status, WNOHANG) == 0;
    Kill(0);
    return running;
  }
  uint32_t seed = 0;
};

// The whole game of three machines; hubPort 0 puts them on the LAN provider.
void PlayThreeMachines(uint16_t hubPort, const XK::Test::TempDir& dir) {
  const std::string logPath = (dir.Path() / "host_decisions.txt").string();
  Machines m;
  m.Start(kPeers, hubPort, false, logPath);
  // A peer that failed reports it at once: the rest of the game is not waited for.
  if (::testing::Test::HasFailure()) return;
  const uint32_t digest = Expect(m.fromPeer[0], kDigest, "host digest", 120000);
  for (int i = 1; i < kPeers; ++i) EXPECT_EQ(Expect(m.fromPeer[i], kDigest, "client digest", 120000), digest) << "client " << i;
  ASSERT_TRUE(Send(m.toPeer[0].out, kGo, 0));
  for (int i = 1; i < kPeers; ++i) EXPECT_EQ(Expect(m.fromPeer[i], kExitReason, "client exit", 30000), 7u) << "client " << i;
  for (int i = 0; i < kPeers; ++i) EXPECT_EQ(Finish(m.children.pids[i]), 0) << "peer " << i;
  EXPECT_EQ(ReplayInProcess(logPath, m.seed), digest) << "the host's log replayed locally";
}

// Machines over the hub; the host's process is killed (SIGKILL) once every client plays. With
// killChosen the smallest client (member 1, the host the others choose first) is killed as soon
// as the survivors' migration started, and member 2 must win. A lone survivor hosts itself and
// plays on with every seat.
void MigrateMachines(int peers, uint16_t hubPort, const XK::Test::TempDir& dir, bool killChosen) {
  Machines m;
  m.Start(peers, hubPort, true, (dir.Path() / "unused_log.txt").string());
  if (::testing::Test::HasFailure()) return;
  for (int i = 1; i < peers; ++i) Expect(m.fromPeer[i], kPlaying, "client playing", 60000);
  if (::testing::Test::HasFailure()) return;
  // A random moment, so that runs of the test kill the host at every point of its frame.
  std::random_device entropy;
  const int killAfter = static_cast<int>(entropy() % 1000);
  SCOPED_TRACE(testing::Message() << "host killed " << killAfter << " ms after the go");
  ASSERT_TRUE(m.KillHost(killAfter)) << "the host stopped before it was killed";
  const auto killed = Steady::now();
  for (int i = 1; i < peers; ++i) Expect(m.fromPeer[i], kMigrationStarted, "migration started", 30000);
  if (killChosen) m.Kill(1);
  const int first = killChosen ? 2 : 1;
  uint32_t target = 0;
  for (int i = first; i < peers; ++i) {
    SCOPED_TRACE(testing::Message() << "peer " << i);
    const uint32_t host = Expect(m.fromPeer[i], kMigrated, "migration ended", 30000);
    EXPECT_EQ(host & 0xFF, static_cast<uint32_t>(first)) << "the smallest member index left hosts";
    EXPECT_EQ((host & kIsGameServer) != 0, i == first) << "the new host is the lobby's game server";
    target = std::max(target, Expect(m.fromPeer[i], kApplied, "applied at the end of the migration") + kDecisionsAfterMigration);
  }
  EXPECT_LT(Steady::now() - killed, std::chrono::seconds(30)) << "the survivors finished migrating within 30 s";
  if (::testing::Test::HasFailure()) return;
  for (int i = first; i < peers; ++i) ASSERT_TRUE(Send(m.toPeer[i].out, kGo, target));
  const uint32_t digest = Expect(m.fromPeer[first], kDigest, "new host digest", 120000);
  EXPECT_NE(digest, 0u);
  for (int i = first + 1; i < peers; ++i) EXPECT_EQ(Expect(m.fromPeer[i], kDigest, "client digest", 120000), digest) << "peer " << i;
  for (int i = first; i < peers; ++i) ASSERT_TRUE(Send(m.toPeer[i].out, kGo, 0));
  for (int i = first; i < peers; ++i) EXPECT_EQ(Finish(m.children.pids[i]), 0) << "peer " << i;
}

// A hub of the test's own; its port, or 0 when it did not start. Silent users are dropped after
// timeoutSeconds (a killed machine's lobby passes to the next member).
struct TestHub {
  explicit TestHub(const XK::Test::TempDir& dir, const char* timeoutSeconds = nullptr)
      : portFile((dir.Path() / "hub.port").string()), process(Arguments(dir, portFile, timeoutSeconds)) {}
  static std::vector<std::string> Arguments(const XK::Test::TempDir& dir, const std::string& portFile, const char* timeoutSeconds) {
    std::vector<std::string> args{XK_HUB_PROGRAM, "--port", "0", "--port-file", portFile, "--data-dir", (dir.Path() / "hub").string()};
    if (timeoutSeconds) args.insert(args.end(), {"--timeout", timeoutSeconds});
    return args;
  }
  uint16_t Port() { return process.Running() ? static_cast<uint16_t>(std::max(0, HubTest::WaitForPortFile(portFile))) : 0; }
  std::string portFile;
  HubTest::ChildProcess process;
};

}  // namespace

TEST(NetworkGameProcesses, LanHostAndTwoClientsPlayTheSameGameAndTheClientsSeeTheHostLeave) {
  XK::Test::TempDir dir;
  PlayThreeMachines(0, dir);
}

TEST(NetworkGameProcesses, HubHostAndTwoClientsPlayTheSameGameAndTheClientsSeeTheHostLeave) {
  XK::Test::TempDir dir;
  TestHub hub(dir);
  const uint16_t port = hub.Port();
  ASSERT_GT(port, 0) << "the hub did not start";
  PlayThreeMachines(port, dir);
}

// A migration of `peers` machines over a hub of their own.
static void MigrateOverAHub(int peers, bool killChosen) {
  XK::Test::TempDir dir;
  TestHub hub(dir, "5");
  const uint16_t port = hub.Port();
  ASSERT_GT(port, 0) << "the hub did not start";
  MigrateMachines(peers, port, dir, killChosen);
}

TEST(NetworkGameMigration, AKilledHostIsReplacedByTheSmallestMemberAndTheGameGoesOn) {
  MigrateOverAHub(kMigrationPeers, false);
}

TEST(NetworkGameMigration, WhenTheChosenHostIsKilledTooTheNextMemberWins) { MigrateOverAHub(kMigrationPeers, true); }

TEST(NetworkGameMigration, ALoneSurvivorHostsItselfAndPlaysOn) { MigrateOverAHub(2, false); }
