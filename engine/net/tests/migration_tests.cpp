// Host migration on the simulated link: machine 0 hosts and goes silent (as a killed process
// does); the survivors agree on the smallest member index that has not been given up.
#include "engine/net/migration.h"
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace XK;
using namespace XK::nettest;

namespace {

// What a machine's migration told it (reached through the context's user pointer).
struct MigrationSeen {
  int started = 0;
  std::vector<int> endedIn;  // the migration state when each 0x8010 arrived
  std::vector<int> lobbyFlags;
  bool lobbyRefuses = false;
};

int OnStarted(NetContext* ctx, NetReceivedMessage*) {
  ++static_cast<MigrationSeen*>(ctx->user)->started;
  return 0;
}
int OnEnded(NetContext* ctx, NetReceivedMessage*) {
  static_cast<MigrationSeen*>(ctx->user)->endedIn.push_back(xk_Mig_GetState(ctx));
  return 0;
}
bool LobbyHook(NetContext* ctx, NetMember*, int flag) {
  auto* seen = static_cast<MigrationSeen*>(ctx->user);
  seen->lobbyFlags.push_back(flag);
  return !(flag == 0 && seen->lobbyRefuses);
}

class Migration : public ::testing::Test {
 protected:
  void Make(int machines) {
    net = std::make_unique<SimNet>(machines);
    seen.assign(static_cast<size_t>(machines), MigrationSeen{});
    alive.assign(static_cast<size_t>(machines), true);
    for (int i = 0; i < machines; ++i) {
      NetContext* ctx = M(i);
      ctx->user = &seen[static_cast<size_t>(i)];
      xk_DD_SetNotificationHandler(ctx, 0x800F, OnStarted);
      xk_DD_SetNotificationHandler(ctx, 0x8010, OnEnded);
      xk_Mig_SetLobbyHook(ctx, LobbyHook);
      // A running game: closed to joiners, migration allowed once closed.
      xk_DD_SetOption(ctx, 0, 21);
      xk_Mig_AddOptions(ctx, NET_MIG_WHEN_CLOSED);
    }
    Pump(200);
  }
  NetContext* M(int i) { return (*net)[static_cast<size_t>(i)]; }
  void Kill(int i) { alive[static_cast<size_t>(i)] = false; }

  // Every live machine: the migration's update while one runs, else the plain one. A machine
  // whose migration ended goes back to the plain update, as the game does.
  void Pump(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      net->clock.now += 10;
      for (int i = 0; i < static_cast<int>(alive.size()); ++i) {
        if (!alive[static_cast<size_t>(i)]) continue;
        NetContext* ctx = M(i);
        const int s = xk_Mig_GetState(ctx);
        if (s == XK_MSTATE_NONE || s == XK_MSTATE_MIGRATION_SUCCESSFUL || s == XK_MSTATE_MIGRATION_FAILED) {
          xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING);
          xk_DD_Update(ctx, nullptr);
        } else {
          xk_Mig_Update(ctx);
        }
      }
    }
  }
  // Starts the migration on every live machine and runs it for at most `ms` (virtual).
  void MigrateSurvivors(uint32_t ms) {
    for (int i = 0; i < static_cast<int>(alive.size()); ++i)
      if (alive[static_cast<size_t>(i)]) xk_Mig_Start(M(i));
    for (uint32_t t = 0; t < ms && !AllEnded(); t += 100) Pump(100);
  }
  bool AllEnded() {
    for (size_t i = 0; i < alive.size(); ++i)
      if (alive[i] && seen[i].endedIn.empty()) return false;
    return true;
  }
  int HostIndexOn(int i) {
    const NetMember* host = xk_DD_HostMember(M(i));
    return host ? host->index : -1;
  }

  std::unique_ptr<SimNet> net;
  std::vector<MigrationSeen> seen;
  std::vector<bool> alive;
};

TEST(MigrationStates, NamesByValueAndUnknownOutside) {
  const struct {
    int state;
    const char* name;
  } cases[] = {
      {0, "XK_MSTATE_NONE"},
      {1, "XK_MSTATE_MIGRATION_INITIATED"},
      {6, "XK_MSTATE_WAITING_FOR_HOST"},
      {7, "XK_MSTATE_WATING_FOR_MIGRANTS"},
      {12, "XK_MSTATE_MIGRATION_SUCCESSFUL"},
      {13, "XK_MSTATE_MIGRATION_FAILED"},
      {14, "XK_MSTATE_COUNT"},
      {15, "MSTATE unknown"},
      {-1, "MSTATE unknown"},
  };
  for (const auto& c : cases) EXPECT_STREQ(xk_Mig_StateName(c.state), c.name) << c.state;
}

TEST(MigrationClasses, TheFiveFollowTheSessionLayersInOrder) {
  ManualClock clock;
  ContextPtr ctx = MakeContext(&clock);
  ASSERT_EQ(xk_DD_Startup(ctx.get()), 0);
  const char* names[] = {"InitiateHostArbitration", "MigrationFailed", "NotifyClient", "Migration Completed",
                         "Migration State Change Message"};
  for (uint16_t i = 0; i < MIG_CLASS_COUNT; ++i) {
    NetMessageClass record{};
    record.id = static_cast<uint16_t>(NET_MIG_FIRST_CLASS + i);
    ASSERT_EQ(xk_DD_GetClassRecord(ctx.get(), &record), 0);
    EXPECT_STREQ(record.name, names[i]);
  }
  // The dropped machine's notice comes next (session_removed.cpp), then the game's classes.
  EXPECT_EQ(ctx->nal.removedClass, NET_MIG_FIRST_CLASS + MIG_CLASS_COUNT);
  EXPECT_EQ(ctx->classCount, NET_MIG_FIRST_CLASS + MIG_CLASS_COUNT + 1) << "the game's classes follow";
  EXPECT_EQ(xk_Mig_RegisterMessageClasses(ctx.get()), 0) << "a second registration changes nothing";
  EXPECT_EQ(ctx->classCount, NET_MIG_FIRST_CLASS + MIG_CLASS_COUNT + 1);
}

// Seen from member 1 of three (0 hosts): with the local machine two candidates, without it one.
TEST_F(Migration, OptionsAllowOnlyAClosedSessionAndOption4WantsTwoCandidates) {
  Make(3);
  const struct {
    uint32_t options;
    bool closed;
    bool withLocal;
    bool allowed;
  } cases[] = {
      {NET_MIG_WHEN_CLOSED, true, false, true},
      {NET_MIG_WHEN_CLOSED, false, true, false},
      {NET_MIG_WHEN_CLOSED_WITH_CANDIDATES, true, false, false},
      {NET_MIG_WHEN_CLOSED_WITH_CANDIDATES, true, true, true},
      {NET_MIG_WHEN_CLOSED_WITH_CANDIDATES, false, true, false},
      {0, true, true, false},
  };
  NetContext* ctx = M(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << " closed " << c.closed << " local " << c.withLocal);
    xk_Mig_ClearOptions(ctx);
    xk_Mig_AddOptions(ctx, c.options);
    xk_DD_SetOption(ctx, c.closed ? 0 : 1, 21);
    EXPECT_EQ(xk_Mig_IsAllowed(ctx, c.withLocal), c.allowed);
  }
  // A member marked by a failed send is no candidate.
  xk_Mig_ClearOptions(ctx);
  xk_Mig_AddOptions(ctx, NET_MIG_WHEN_CLOSED_WITH_CANDIDATES);
  xk_DD_SetOption(ctx, 0, 21);
  net->Member(1, 2)->flags |= NET_MEMBER_SEND_FAILED;
  EXPECT_FALSE(xk_Mig_IsAllowed(ctx, true));
}

// The survivors of a silent host: member 1 hosts, every survivor ends in state 12 with member 1
// as its host, and member 1 is the lobby's game server.
TEST_F(Migration, SurvivorsChooseTheSmallestIndexAndAllSucceed) {
  for (int survivors : {3, 1}) {
    SCOPED_TRACE(testing::Message() << survivors << " survivors");
    Make(survivors + 1);
    Kill(0);
    MigrateSurvivors(30000);
    for (int i = 1; i <= survivors; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[static_cast<size_t>(i)].started, 1);
      ASSERT_EQ(seen[static_cast<size_t>(i)].endedIn.size(), 1u);
      EXPECT_EQ(seen[static_cast<size_t>(i)].endedIn[0], XK_MSTATE_MIGRATION_SUCCESSFUL);
      EXPECT_EQ(HostIndexOn(i), 1);
      EXPECT_EQ(xk_DD_IsHost(M(i)), i == 1);
      EXPECT_EQ(xk_DD_FindMemberByIndex(M(i), 0), nullptr) << "the old host is gone";
      EXPECT_EQ(xk_DD_GetState(M(i)), 3);
    }
    ASSERT_FALSE(seen[1].lobbyFlags.empty());
    EXPECT_EQ(seen[1].lobbyFlags[0], 0) << "the new host became the lobby's game server";
    for (int i = 2; i <= survivors; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)].lobbyFlags, std::vector<int>{1});
  }
}

// Member 1 is chosen but is silent too: after ten seconds the others give it up and member 2
// hosts.
TEST_F(Migration, ASilentChosenHostIsGivenUpForTheNextIndex) {
  Make(4);
  Kill(0);
  Kill(1);
  for (int i : {2, 3}) xk_Mig_Start(M(i));
  Pump(5000);
  for (int i : {2, 3}) {
    EXPECT_EQ(HostIndexOn(i), 1) << "member 1 chosen first";
    EXPECT_EQ(xk_Mig_GetState(M(i)), XK_MSTATE_WAITING_FOR_HOST);
  }
  for (uint32_t t = 0; t < 30000 && !AllEnded(); t += 100) Pump(100);
  for (int i : {2, 3}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(seen[static_cast<size_t>(i)].endedIn.size(), 1u);
    EXPECT_EQ(seen[static_cast<size_t>(i)].endedIn[0], XK_MSTATE_MIGRATION_SUCCESSFUL);
    EXPECT_EQ(HostIndexOn(i), 2);
    EXPECT_EQ(M(i)->migration.tried & 0x3u, 0x3u) << "members 0 and 1 were given up";
  }
  EXPECT_TRUE(xk_DD_IsHost(M(2)));
}

// "NotifyClient" changes a waiting client's state by who sent it: the host it waits for, or a
// member with a better claim (a smaller index), is followed; a worse claim is left to follow the
// better one; the old host, or a sender it does not know, fails or gives up its wait.
TEST_F(Migration, ANoticeIsFollowedFromTheChosenHostOrABetterClaim) {
  const struct {
    const char* name;
    int waitsOn;      // the member the client waits for
    int sender;       // machine that sends the notice
    bool forgetHost;  // the client knows no host member
    bool forgetSender;
    int expected;
    int hostAfter;
  } cases[] = {
      {"the chosen host", 1, 1, false, false, XK_MSTATE_MIGRATING, 1},
      {"a worse claim", 1, 3, false, false, XK_MSTATE_WAITING_FOR_HOST, 1},
      {"a better claim", 3, 1, false, false, XK_MSTATE_MIGRATING, 1},
      {"the old host", 1, 0, false, false, XK_MSTATE_ERROR_IN_MIGRATION, 1},
      {"nobody known", 1, 3, true, true, XK_MSTATE_HOST_UNRESPONSIVE, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(4);
    NetContext* client = M(2);
    // The client waits for its chosen member, as after its choice; member 0 was the host.
    xk_Mig_SetState(client, XK_MSTATE_WAITING_FOR_HOST);
    client->migration.oldHost = 0;
    NetMember* chosen = net->Member(2, static_cast<size_t>(c.waitsOn));
    for (NetMember* m = xk_DD_FirstMember(client); m; m = xk_DD_NextMember(m)) m->flags &= ~NET_MEMBER_HOST;
    chosen->flags |= NET_MEMBER_HOST;
    client->hostMember = c.forgetHost ? nullptr : chosen;
    if (c.forgetSender) xk_DD_DestroyMember(client, net->Member(2, static_cast<size_t>(c.sender))->address, true);
    NetMessage m{};
    m.classWord = NET_MIG_FIRST_CLASS + MIG_NOTIFY_CLIENT;
    m.destination = NET_TO_ADDRESS;
    m.address = net->link.AddressOf(client);
    m.options = NET_SEND_LENGTH;
    m.length = 40;
    ASSERT_EQ(xk_DD_SendMessage(M(c.sender), &m), 0);
    std::memset(m.message + 4, 0, 36);
    xk_DD_Flush(M(c.sender), NET_FLUSH_EVERYTHING);
    for (int i = 0; i < 5; ++i) {
      net->clock.now += 10;
      xk_DD_Update(client, nullptr);
    }
    EXPECT_EQ(xk_Mig_GetState(client), c.expected);
    EXPECT_EQ(HostIndexOn(2), c.hostAfter);
  }
}

// The host falls silent for one survivor long before the other (a loaded machine counts its
// silence slowly): member 1 hosts and notifies while member 2 still plays under the old host.
// Member 2's own migration, started well after that notice, still ends under member 1: every
// survivor ends with one host, not one each. Member 2 started while member 1 waits for it, and
// later still.
TEST_F(Migration, ASurvivorThatStartsLateFollowsTheHostTheOthersChose) {
  for (uint32_t late : {12000u, 30000u}) {
    SCOPED_TRACE(testing::Message() << "member 2 starts " << late << " ms later");
    Make(4);
    Kill(0);
    for (int i : {1, 3}) xk_Mig_Start(M(i));
    Pump(late);
    EXPECT_EQ(xk_Mig_GetState(M(2)), XK_MSTATE_NONE);
    xk_Mig_Start(M(2));
    for (uint32_t t = 0; t < 60000 && !AllEnded(); t += 100) Pump(100);
    for (int i = 1; i <= 3; ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(seen[static_cast<size_t>(i)].endedIn.size(), 1u);
      EXPECT_EQ(seen[static_cast<size_t>(i)].endedIn[0], XK_MSTATE_MIGRATION_SUCCESSFUL);
      EXPECT_EQ(HostIndexOn(i), 1);
      EXPECT_EQ(xk_DD_IsHost(M(i)), i == 1);
    }
  }
}

// A lobby that refuses the new host, or the player giving up, fails the migration: the machine
// posts 0x8010 in state 13 and leaves the session.
TEST_F(Migration, ARefusingLobbyOrACancelFailsAndLeaves) {
  for (bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "lobby refuses");
    Make(3);
    Kill(0);
    seen[1].lobbyRefuses = !cancel;
    xk_Mig_Start(M(1));
    xk_Mig_Start(M(2));
    if (cancel) xk_Mig_Cancel(M(2));
    for (uint32_t t = 0; t < 30000 && seen[cancel ? 2 : 1].endedIn.empty(); t += 100) Pump(100);
    const int failed = cancel ? 2 : 1;
    ASSERT_EQ(seen[static_cast<size_t>(failed)].endedIn.size(), 1u);
    EXPECT_EQ(seen[static_cast<size_t>(failed)].endedIn[0], XK_MSTATE_MIGRATION_FAILED);
    EXPECT_EQ(xk_DD_GetState(M(failed)), 2) << "out of the session";
    EXPECT_EQ(xk_Mig_GetState(M(failed)), XK_MSTATE_NONE) << "reset after leaving";
    EXPECT_FALSE(xk_DD_IsHost(M(failed)));
  }
}

// Migration words forged by a member that is not the host change nothing.
TEST_F(Migration, OnlyTheHostMemberStartsOrCompletesAMigration) {
  Make(3);
  for (uint16_t cls : {MIG_INITIATE_HOST_ARBITRATION, MIG_MIGRATION_COMPLETED}) {
    NetMessage m{};
    m.classWord = static_cast<uint16_t>(NET_MIG_FIRST_CLASS + cls);
    m.destination = NET_TO_ALL;
    ASSERT_EQ(xk_DD_SendMessage(M(2), &m), 0);
  }
  Pump(200);
  EXPECT_EQ(seen[1].started, 0);
  EXPECT_EQ(xk_Mig_GetState(M(1)), XK_MSTATE_NONE);
  // The host's own word starts it.
  NetMessage m{};
  m.classWord = NET_MIG_FIRST_CLASS + MIG_INITIATE_HOST_ARBITRATION;
  m.destination = NET_TO_ALL;
  ASSERT_EQ(xk_DD_SendMessage(M(0), &m), 0);
  Pump(100);
  EXPECT_EQ(seen[1].started, 1);
  EXPECT_NE(xk_Mig_GetState(M(1)), XK_MSTATE_NONE);
}

// Every state change reaches the other members' records of this machine.
TEST_F(Migration, StateChangesAreBroadcast) {
  Make(3);
  xk_Mig_SetState(M(2), XK_MSTATE_WAITING_FOR_HOST);
  Pump(100);
  EXPECT_EQ(net->Member(2, 2)->migrationStatus, XK_MSTATE_WAITING_FOR_HOST);
  EXPECT_EQ(net->Member(0, 2)->migrationStatus, XK_MSTATE_WAITING_FOR_HOST);
  EXPECT_EQ(net->Member(1, 2)->migrationStatus, XK_MSTATE_WAITING_FOR_HOST);
}

}  // namespace
