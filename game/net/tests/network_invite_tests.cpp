// Invitations of the network game over the online provider. On a sim world: the invited lobby's
// data becomes a session record marked as an invitation's, a lobby whose data never comes is
// dropped after 5 s with its message, and the same lobby again inside a network game changes
// nothing. Over a hub the test runs a step at a time: a request the services could not send
// yet is tried again and the wait counts from the one that went out, a request lost with a
// session the hub had dropped is sent again, and a lobby the hub does not hold still ends with
// its message.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/data_dist.h"
#include "engine/net/online/steam_provider.h"
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"
#include "game/net/network_game.h"
#include "game/rules/game_session.h"
#include "platform/online/sim/sim_online.h"
#include "testsupport/temp_dir.h"
#include "tools/hub/tests/hub_loopback.h"

using namespace XK;

namespace {

class InviteHost : public INetworkGameHost {
public:
  CGame* GetGame() override { return nullptr; }
  CGameSession& GetGameSession() override { return session; }
  std::vector<CSessionPlayer*> GetSessionPlayers() override { return {}; }
  void SetExitReason(int) override {}
  int GetLeaveReason() const override { return 0; }
  void SetNetworkSeed(uint32_t) override {}
  uint32_t GetNetworkSeed() const override { return 0; }
  int32_t GetMilliseconds() const override { return ms; }
  void ShowMessage(const char* textId, const char*) override { messages.emplace_back(textId); }

  CGameSession session;
  int32_t ms = 1000;
  std::vector<std::string> messages;
};

// User 2 of a sim world, with the online provider and its network game; user 1 owns lobbies
// put straight into the world.
class NetworkInvite : public ::testing::Test {
protected:
  NetworkInvite() : world(std::make_shared<SimOnlineWorld>(3)), owner(world, 1), user(world, 2) {
    owner.Init(0x5A5A);
    user.Init(0x5A5A);
    context = nettest::MakeContext(&clock);
    EXPECT_EQ(xk_Steam_InstallSessionProvider(context.get(), &user), 0);
    game = std::make_unique<CNetworkGame>(context.get(), &host);
    EXPECT_EQ(game->Initialise(), 0);
  }
  ~NetworkInvite() override {
    game.reset();
    xk_Steam_RemoveSessionProvider(context.get());
  }
  uint64_t Lobby(const std::map<std::string, std::string>& data) {
    SimOnlineWorld::Lobby lobby;
    lobby.id = world->NewLobbyId();
    lobby.memberLimit = 4;
    lobby.owner = owner.userId;
    lobby.members = {owner.userId};
    lobby.data = data;
    lobby.hasServer = true;
    lobby.server = owner.userId;
    world->lobbies[lobby.id] = lobby;
    return lobby.id;
  }
  // Frames of 100 ms: the services' callbacks, then the network game's update.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      host.ms += 100;
      clock.now += 100;
      world->Advance(100);
      user.Callbacks().Run();
      game->Update();
    }
  }

  nettest::ManualClock clock;
  std::shared_ptr<SimOnlineWorld> world;
  SimOnline owner, user;
  nettest::ContextPtr context;
  InviteHost host;
  std::unique_ptr<CNetworkGame> game;
};

TEST_F(NetworkInvite, TheInvitedLobbysDataBecomesASessionToJoin) {
  const uint64_t lobby = Lobby({{"NAME", "User 1's Game "}, {"GAME_TYPE", "Classic"}, {"MAX_MEMBER", "4"},
                                {"MAX_PLAYER", "4"}, {"GAME_VARIANT", "2,0,1,0,3,1"}, {"MATCH_TYPE", "MATCH_TYPE_PLAYER"},
                                {"PUBLIC_SLOTS", "3"}});
  game->OnLobbyInvite(lobby);
  EXPECT_TRUE(game->IsDoingInvite());
  EXPECT_FALSE(game->IsJoiningInvite()) << "the data is read in the update";
  Frames(2);
  ASSERT_TRUE(game->IsJoiningInvite());
  const NetworkSession* session = game->GetInviteSession();
  ASSERT_NE(session, nullptr);
  EXPECT_STREQ(session->name, "User 1's Game ");
  EXPECT_STREQ(session->gameVariant, "2,0,1,0,3,1");
  EXPECT_EQ(session->lobbyId, lobby);
  EXPECT_EQ(session->maxPlayers, 4u);
  EXPECT_EQ(session->invitation, 1);
  EXPECT_EQ(xk_Steam_UserIdOf(session->hostAddress), owner.userId);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(NetworkInvite, ALobbyWithoutDataIsDroppedAfterFiveSeconds) {
  const uint64_t lobby = Lobby({});  // its data never arrives
  game->OnLobbyInvite(lobby);
  Frames(50);
  EXPECT_TRUE(game->IsDoingInvite()) << "still waiting at 5 s";
  Frames(2);
  EXPECT_FALSE(game->IsDoingInvite());
  EXPECT_FALSE(game->IsJoiningInvite());
  EXPECT_EQ(game->GetInviteSession(), nullptr);
  EXPECT_EQ(host.messages, std::vector<std::string>{"MP_LOBBY_NOT_EXIST"});
  // Invited again, it waits again, also across one frame longer than the whole wait.
  game->OnLobbyInvite(lobby);
  EXPECT_TRUE(game->IsDoingInvite());
  Frames(1);
  clock.now += 6000;
  Frames(1);
  EXPECT_TRUE(game->IsDoingInvite()) << "one long frame";
}

TEST_F(NetworkInvite, AnotherLobbyReplacesTheInvitationAndTheSameOneAgainKeepsIt) {
  const uint64_t first = Lobby({{"NAME", "First"}});
  const uint64_t second = Lobby({{"NAME", "Second"}});
  game->OnLobbyInvite(first);
  Frames(1);
  ASSERT_TRUE(game->IsJoiningInvite());
  game->OnLobbyInvite(first);
  EXPECT_TRUE(game->IsJoiningInvite()) << "the same lobby keeps its record";
  game->OnLobbyInvite(second);
  EXPECT_FALSE(game->IsJoiningInvite());
  EXPECT_EQ(game->GetInviteSession(), nullptr);
  Frames(1);
  ASSERT_NE(game->GetInviteSession(), nullptr);
  EXPECT_STREQ(game->GetInviteSession()->name, "Second");
}

// User 2 of a hub that answers only while the test lets it, with the online provider and its
// network game; user 1 opens the lobbies. A frame is 100 ms of the game's clock however fast it
// runs, so the hub's answers can be held for seconds of the game's time.
class NetworkInviteOverHub : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(hub.Error(), "");
    hub.Run();
    user = hub.LogOn(2);
    hub.Stop();
    ASSERT_EQ(xk_Steam_InstallSessionProvider(context.get(), user.get()), 0);
    game = std::make_unique<CNetworkGame>(context.get(), &host);
    ASSERT_EQ(game->Initialise(), 0);
  }
  void TearDown() override {
    game.reset();
    xk_Steam_RemoveSessionProvider(context.get());
  }
  // The hub restarts: it forgets user 2's session, and user 2 learns of it at its next request.
  void DropUsersSession() { ASSERT_TRUE(hub.Restart()) << hub.Error(); }
  // User 2 learns of it now (a lobby list asked for is refused): it logs on again, which takes
  // as long as the hub stays stopped.
  void LearnOfTheDrop() {
    user->Matchmaking()->RequestLobbyList();
    for (int i = 0; i < 500 && user->User()->LoggedOn(); ++i) {
      hub.Step(0.01);
      user->Callbacks().Run();
    }
    ASSERT_FALSE(user->User()->LoggedOn());
  }
  // User 1 logs on and opens a lobby holding a session's data; its id.
  uint64_t OwnersLobby() {
    hub.Run();
    owner = hub.LogOn(1);
    hub.Stop();
    OnlineCallResult binding;
    uint64_t lobby = 0;
    binding.Set(owner->Matchmaking()->CreateLobby(OnlineLobbyType::Public, 4), [&](const OnlineResult& r) { lobby = r.lobbyId; });
    for (int i = 0; i < 500 && lobby == 0; ++i) {
      hub.Step(0.01);
      owner->Callbacks().Run();
    }
    EXPECT_NE(lobby, 0u) << "the hub opened no lobby";
    EXPECT_TRUE(owner->Matchmaking()->SetLobbyData(lobby, "NAME", "Player 1's Game "));
    return lobby;
  }
  // Frames: the hub handles what came (when it runs), the users' callbacks, the network game's
  // update.
  void Frames(int n, bool hubRuns) {
    for (int i = 0; i < n; ++i) Frame(hubRuns);
  }
  // Frames while the hub runs until `done` holds, at most `most`; whether it held.
  template <typename Done>
  bool FramesUntil(Done done, int most) {
    for (int i = 0; i < most && !done(); ++i) Frame(true);
    return done();
  }
  void Frame(bool hubRuns) {
    host.ms += 100;
    clock.now += 100;
    if (hubRuns) hub.Step(0.002);
    if (owner) owner->Callbacks().Run();
    user->Callbacks().Run();
    game->Update();
  }
  // User 2 logs on again, the hub running; the invitation's request goes out in that frame.
  // The game's time then.
  int32_t LogOnAgain() {
    EXPECT_TRUE(FramesUntil([&] { return user->User()->LoggedOn(); }, 100)) << "user 2 did not log on again";
    return host.ms;
  }

  // While user 2 logs on again (4 s of the game's time) the invitation's request cannot be sent;
  // it is tried each update until it goes out, and the hub's answer is held `heldMs` more.
  void ExpectJoinedAfterLoggingOnAgain(int heldMs) {
    DropUsersSession();
    const uint64_t lobby = OwnersLobby();
    LearnOfTheDrop();
    game->OnLobbyInvite(lobby);
    Frames(40, false);
    EXPECT_TRUE(game->IsDoingInvite()) << "still logging on";
    const int32_t sent = LogOnAgain();
    Frames(heldMs / 100, false);
    ASSERT_TRUE(FramesUntil([&] { return game->IsJoiningInvite(); }, 3)) << "no session to join";
    EXPECT_LE(host.ms - sent, 5000);
    EXPECT_EQ(game->GetInviteSession()->lobbyId, lobby);
    EXPECT_STREQ(game->GetInviteSession()->name, "Player 1's Game ");
    EXPECT_TRUE(host.messages.empty());
  }

  XK::Test::TempDir dir;
  HubTest::LoopbackHub hub{dir.Path()};
  std::unique_ptr<HubOnline> user, owner;
  nettest::ManualClock clock;
  nettest::ContextPtr context = nettest::MakeContext(&clock);
  InviteHost host;
  std::unique_ptr<CNetworkGame> game;
};

TEST_F(NetworkInviteOverHub, ARequestThatCouldNotBeSentIsTriedAgainAndJoins) { ExpectJoinedAfterLoggingOnAgain(0); }

// The wait counts from the request that went out: an answer 4.5 s after it joins, though more
// than 8 s after the invitation.
TEST_F(NetworkInviteOverHub, AnAnswerLateButWithinTheWaitFromTheRequestJoins) { ExpectJoinedAfterLoggingOnAgain(4500); }

// The hub dropped user 2's session (its frames were longer than the hub's timeout) before user 2
// knew: the request goes out, the client refuses it when the hub says the session is gone, and
// it is sent again once logged on.
TEST_F(NetworkInviteOverHub, ARequestLostWithADroppedSessionIsSentAgainAndJoins) {
  DropUsersSession();
  const uint64_t lobby = OwnersLobby();
  game->OnLobbyInvite(lobby);
  ASSERT_TRUE(FramesUntil([&] { return game->IsJoiningInvite(); }, 30)) << "no session to join within 3 s";
  EXPECT_EQ(game->GetInviteSession()->lobbyId, lobby);
  EXPECT_TRUE(host.messages.empty());
}

// A lobby the hub does not hold: the invitation says so 5 s after its request went out, however
// late that was, or 5 s after the first try when the request never could be sent.
TEST_F(NetworkInviteOverHub, ALobbyTheHubDoesNotHoldEndsWithItsMessage) {
  enum class LogOn { Already, After4s, Never };
  const std::pair<const char*, LogOn> cases[] = {
      {"sent at once", LogOn::Already}, {"sent after 4 s", LogOn::After4s}, {"never sent", LogOn::Never}};
  uint32_t number = 0x7000;
  for (const auto& [name, logOn] : cases) {
    SCOPED_TRACE(name);
    host.messages.clear();
    if (logOn != LogOn::Already) {
      DropUsersSession();
      LearnOfTheDrop();
    }
    game->OnLobbyInvite(OnlineLobbyId(++number));
    Frame(logOn == LogOn::Already);
    if (logOn == LogOn::After4s) {
      Frames(40, false);
      LogOnAgain();
    }
    Frames(50, logOn != LogOn::Never);
    EXPECT_TRUE(game->IsDoingInvite()) << "5 s after the request (or the first try)";
    Frame(logOn != LogOn::Never);
    EXPECT_FALSE(game->IsDoingInvite());
    EXPECT_EQ(game->GetInviteSession(), nullptr);
    EXPECT_EQ(host.messages, std::vector<std::string>{"MP_LOBBY_NOT_EXIST"});
  }
}

}  // namespace
