// The script classes "network" and "network_session" as the lobby scripts use them.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/net/tests/net_test_support.h"
#include "engine/script/tests/script_test_support.h"
#include "game/net/network_game.h"
#include "game/net/remote_session.h"
#include "game/rules/game_session.h"

using namespace XK;

namespace {

// Stands in for the application the network game reports to. It hands out one real CGameSession
// and remembers the last exit reason, so a test can tell whether a script call set one; the other
// answers are fixed and describe an application with no game and no players.
class ScriptHost : public INetworkGameHost {
public:
  CGame* GetGame() override { return nullptr; }
  CGameSession& GetGameSession() override { return session; }
  std::vector<CSessionPlayer*> GetSessionPlayers() override { return {}; }
  void SetExitReason(int reason) override { exitReason = reason; }
  int GetLeaveReason() const override { return exitReason; }
  void SetNetworkSeed(uint32_t) override {}
  uint32_t GetNetworkSeed() const override { return 0; }
  int32_t GetMilliseconds() const override { return 0; }

  CGameSession session;
  int exitReason = 0;
};

// Gives each test a fresh Lua state in which the global "network" is a live CNetworkGame. Output,
// from the base fixture, runs a script and returns what it printed, so the tests compare text.
class NetworkScriptTest : public Test::ScriptHostTest {
protected:
  NetworkScriptTest() : context(nettest::MakeContext(&clock)), network(context.get(), &app) {
    EXPECT_EQ(network.Initialise(), 0);
    // Both script classes are registered before an object is pushed, and PopToGlobal then gives
    // the pushed object the name the scripts use.
    CNetworkGame::Register(L);
    CRemoteSession::Register(L);
    CNetworkGame::PushObject(host.GetStack(), &network);
    host.GetStack().PopToGlobal("network");
  }

  // The order of these members matters: the context is made from the clock, and the network from
  // the context and the app. Members are destroyed in reverse, so the network goes before what it
  // points to.
  nettest::ManualClock clock;
  nettest::ContextPtr context;
  ScriptHost app;
  CNetworkGame network;
};

// Builds a search result for two of four seats whose settings come only from the variant text.
NetworkSession SessionWithVariant(const char* variant) {
  // The value initialisation leaves ranked, reservedSlots and next at zero, so a test sets just
  // the fields it is about.
  NetworkSession s{};
  std::snprintf(s.name, sizeof s.name, "Host");
  xk_Nal_SetGameType(&s, "Classic");
  std::snprintf(s.gameVariant, sizeof s.gameVariant, "%s", variant);
  s.players = 2;
  s.maxPlayers = 4;
  return s;
}

}  // namespace

TEST_F(NetworkScriptTest, FiltersFlagsAndAnswersOutsideASession) {
  EXPECT_EQ(Output("network:set_type_filter(3) print(network:get_type_filter())"), "3\n");
  EXPECT_EQ(Output("print(network:disconnect(), network:disconnect_if_ready())"), "true\ttrue\n");
  EXPECT_EQ(Output("print(network:get_is_in_session(), network:get_is_session_host(), network:get_is_session_client())"),
            "false\tfalse\tfalse\n");
  // Without the online provider only the local network is open to it.
  EXPECT_EQ(Output("print(network:get_is_creating_session(), network:get_is_network_restricted(), network:get_is_in_xlive_party())"),
            "false\ttrue\tfalse\n");
  // select('#') counts returned values, so "0" means that the calls return nothing at all, which a
  // printed nil would not show.
  EXPECT_EQ(Output("print(select('#', network:get_sessions()), select('#', network:get_player_names()))"), "0\t0\n");
  EXPECT_EQ(Output("print(network:send_start_loading())"), "true\n") << "outside a session nothing is queued";
  EXPECT_EQ(Output("network:cancel_host_migration() print(network:host_is_being_migrated())"), "false\n");
  EXPECT_EQ(app.exitReason, 0) << "no migration was running";
}

// The state is set directly and no search runs, so this checks only how each state maps to the
// script's answer.
TEST_F(NetworkScriptTest, EnumeratingIsTrueOnlyBeforeTheSearchRuns) {
  struct Step {
    int state;
    const char* printed;
  } steps[] = {{NETSTATE_SEARCH_TO_START, "true\n"}, {NETSTATE_SEARCHING, "false\n"}, {NETSTATE_IDLE, "false\n"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    network.SetNetState(step.state);
    EXPECT_EQ(Output("print(network:get_is_enumerating_sessions())"), step.printed);
  }
  network.SetNetState(NETSTATE_SEARCHING);
  // Stopping must also put the state back to idle. The printed answer can't prove that, since it
  // was already false while searching, hence the check of the state below.
  EXPECT_EQ(Output("network:stop_enumerating_sessions() print(network:get_is_enumerating_sessions())"), "false\n");
  EXPECT_EQ(network.GetNetState(), NETSTATE_IDLE);
}

TEST_F(NetworkScriptTest, JoiningASessionThatIsNotAmongTheResultsAnswersFalse) {
  // This session is built by hand and never enters the network's search results, which is what the
  // refusal rests on.
  CRemoteSession stranger(SessionWithVariant("0,0,1,0,2,1"));
  CRemoteSession::PushObject(host.GetStack(), &stranger);
  host.GetStack().PopToGlobal("stranger");
  EXPECT_EQ(Output("print(network:start_join_session(stranger, 'after_join'))"), "false\n");
  EXPECT_EQ(network.GetNetState(), NETSTATE_IDLE);
  // A refused join must not keep the callback name, or a later join could run a callback that
  // belongs to this one.
  EXPECT_TRUE(network.m_JoinCallback.empty());
}

// Follows the same six numbers through two readers: the script getters, which answer 1-based, and
// ApplySettings, which stores them as they stand.
TEST_F(NetworkScriptTest, SessionSettingsReadFromTheVariantText) {
  NetworkSession ranked = SessionWithVariant("2,1,1,0,3,2");
  ranked.ranked = 1;
  ranked.reservedSlots = 1;
  CRemoteSession full(ranked);
  CRemoteSession missing(SessionWithVariant(""));
  CRemoteSession::PushObject(host.GetStack(), &full);
  host.GetStack().PopToGlobal("full");
  CRemoteSession::PushObject(host.GetStack(), &missing);
  host.GetStack().PopToGlobal("missing");
  EXPECT_EQ(Output("print(full:get_name(), full:get_type(), full:get_variant(), full:get_number_of_players(), full:get_max_players())"),
            "Host\tClassic\t2,1,1,0,3,2\t2\t4\n");
  // "2,1,1,0,3,2" gives game type 2 + 1 = 3, setup 1 + 1 = 2, animations on, roll-all off and
  // length 2 + 1 = 3. The map index 3 goes down to 2 and up again to 3; for a missing text 0 wraps
  // to 255 and comes back as 256.
  EXPECT_EQ(Output("print(full:get_game_type(), full:get_setup_type(), full:get_play_animations(), full:get_roll_all(),"
                   " full:get_map_index(), full:get_game_length_type())"),
            "3\t2\ttrue\tfalse\t3\t3\n");
  // Without a settings text every setting reads 0 (plus one for the 1-based answers; the map
  // index, read less one as an 8-bit value, comes back as 256).
  EXPECT_EQ(Output("print(missing:get_game_type(), missing:get_setup_type(), missing:get_play_animations(),"
                   " missing:get_map_index(), missing:get_game_length_type())"),
            "1\t1\tfalse\t256\t1\n");
  EXPECT_EQ(Output("print(select('#', full:show_gamercard()))"), "0\n");

  // The ranked flag comes from the session record and not from the settings text.
  EXPECT_EQ(Output("print(full:get_ranked(), missing:get_ranked())"), "true\tfalse\n");

  CGameSession settings;
  full.ApplySettings(settings);
  // The seats so far and the private ones; the join's completion gives the host's seat count.
  EXPECT_EQ(settings.numberOfPlayers, 2);
  EXPECT_EQ(settings.privateSlots, 1);
  EXPECT_EQ(settings.gameType, 2);
  EXPECT_EQ(settings.setupType, 1);
  EXPECT_EQ(settings.mapIndex, 3);
  EXPECT_EQ(settings.gameLength, 2);
  // Equality, not a bit test: the roll-all number is 0, so no other option bit may be set.
  EXPECT_EQ(settings.options, CGameSession::OPTION_ANIMATIONS);
}

// A client's lobby shows whether the game it joins is ranked before the game starts.
TEST_F(NetworkScriptTest, AJoinedSessionSaysWhetherItIsRanked) {
  // Both joins use the same network object, with the unranked one second, so a flag left over from
  // the first join would fail the test.
  for (const uint8_t ranked : {1, 0}) {
    SCOPED_TRACE(int(ranked));
    NetworkSession session = SessionWithVariant("0,0,1,0,2,1");
    session.ranked = ranked;
    network.JoinSession(&session);
    EXPECT_EQ(Output("print(network:get_is_ranked())"), ranked ? "true\n" : "false\n");
  }
}

TEST(RemoteSessions, ADeadSessionIsNoLongerNamedByTheScripts) {
  CRemoteSessionManager manager;
  NetworkSession first = SessionWithVariant("0,0,0,0,1,1");
  NetworkSession second = SessionWithVariant("1,0,0,0,2,1");
  // The search's records form a linked list through next, and Rebuild is given its head.
  first.next = &second;
  manager.Rebuild(&first);
  ASSERT_EQ(manager.GetSessions().size(), 2u);
  EXPECT_EQ(manager.GetSessions()[1]->GetGameType(), 1);
  // Each keeps its own copy: changing the search's record changes nothing.
  std::snprintf(second.name, sizeof second.name, "Changed");
  EXPECT_STREQ(manager.GetSessions()[1]->GetSession().name, "Host");
  // A bare pointer, as a script might still hold it after the list has been rebuilt.
  // Rebuild(nullptr) empties the list, and Find must then answer null for it.
  const CRemoteSession* old = manager.GetSessions()[0].get();
  manager.Rebuild(nullptr);
  EXPECT_EQ(manager.Find(old), nullptr);
}
