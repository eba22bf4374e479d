/*
 * Drives the player, member, timeout, notification and session calls of the net layer on two
 * simulated machines and checks returned codes as well as the records left behind. The provider
 * hooks of machine 0 write into the fixture through one global pointer, so a test reads there
 * which hooks ran. Posted notifications and messages take effect in two steps: a flush sends what
 * is queued, an update receives and dispatches it. The run level gates the calls: 3 is inside a
 * session, 2 is outside one.
 */
#include "engine/net/tests/guarantee_support.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace XK;
using namespace XK::nettest;

namespace {

// What the provider hooks of machine 0 were called with.
struct ProviderCalls {
  std::vector<NetMember*> lost;
  std::vector<std::pair<NetPlayer*, uint32_t>> leaving;
  int created = 0;
};
// The hooks capture nothing, so they reach the current fixture's record through this pointer. It
// serves one live fixture at a time.
ProviderCalls* gCalls = nullptr;

class MembersAndPlayers : public ::testing::Test {
 protected:
  MembersAndPlayers() : net(2) {
    gCalls = &calls;
    NetProviderOps& ops = net[0]->ops;
    ops.memberLost = [](NetContext*, NetMember* m) {
      gCalls->lost.push_back(m);
      return 0;
    };
    ops.playerLeaving = [](NetContext*, NetPlayer* p, uint32_t handOver) {
      gCalls->leaving.emplace_back(p, handOver);
      return 0;
    };
    ops.playerCreated = [](NetContext*, NetPlayer*) { ++gCalls->created; };
  }
  // Cleared before the members are destroyed, so the pointer never outlives the record it names.
  ~MembersAndPlayers() override { gCalls = nullptr; }
  NetMember* AddMember(int index, int* error) {
    uint8_t identity[NET_IDENTITY_SIZE] = {};
    const uint8_t ip[4] = {10, 1, 0, static_cast<uint8_t>(next)};
    xk_Net_WriteAddress(identity, xk_Net_InetAddress(ip, static_cast<uint16_t>(2000 + next++)));
    NetMember* m = nullptr;
    *error = xk_DD_CreateMember(net[0], &m, identity, 0, index);
    return m;
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void Update() { ASSERT_EQ(xk_DD_Update(net[0], nullptr), 0); }
  SimNet net;
  ProviderCalls calls;
  int next = 1;
};

TEST_F(MembersAndPlayers, ThirtyTwoPlayersThenTheIdsRunOut) {
  NetPlayer* p = nullptr;
  for (int i = 0; i < 32; ++i) {
    ASSERT_EQ(xk_DD_CreatePlayer(net[0], -1, &p), 0);
    EXPECT_EQ(p->id, i);
  }
  EXPECT_EQ(calls.created, 32);
  // p still points at player 31 here, so the null check below proves that a failed creation clears
  // the out parameter.
  EXPECT_EQ(xk_DD_CreatePlayer(net[0], -1, &p), ERR_DD_GENERIC);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(xk_DD_PlayerCount(net[0]), 32u);
  EXPECT_EQ(xk_DD_RemovePlayer(net[0], 5), 0);
  EXPECT_EQ(xk_DD_RemovePlayer(net[0], 5), ERR_INVALID_HANDLE);
  EXPECT_EQ(xk_DD_FindPlayer(net[0], 5, &p), ERR_INVALID_HANDLE);
  // Id 5 is the single gap among 0 to 31, so an automatic id has to reuse it.
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], -1, &p), 0);
  EXPECT_EQ(p->id, 5);
  // Ids stay unique: a taken or impossible id is refused.
  EXPECT_EQ(xk_DD_CreatePlayer(net[0], 7, &p), ERR_DD_PLAYER);
  // One past the highest id, 31.
  EXPECT_EQ(xk_DD_CreatePlayer(net[0], 32, &p), ERR_DD_PLAYER);
  int seen = 0;
  ASSERT_EQ(xk_DD_FirstPlayer(net[0], &p), 0);
  for (; p; p = xk_DD_NextPlayer(p)) ++seen;
  EXPECT_EQ(seen, 32);
  // Outside a session there are no players to walk.
  net[0]->runLevel = 2;
  EXPECT_EQ(xk_DD_FirstPlayer(net[0], &p), ERR_DD_RUN_LEVEL);
  // Only the level was changed and no player removed, so the 0 comes from the run level and not
  // from an empty table.
  EXPECT_EQ(xk_DD_PlayerCount(net[0]), 0u);
  net[0]->runLevel = 1;
  EXPECT_EQ(xk_DD_CreatePlayer(net[0], -1, &p), ERR_DD_RUN_LEVEL);
  net[0]->runLevel = 3;
}

TEST_F(MembersAndPlayers, MemberIndicesStopAt31) {
  int error = 0;
  // The two machines already hold indices 0 and 1, so thirty additions take 2 to 31 and fill the
  // table.
  for (int i = 2; i < 32; ++i) {
    NetMember* m = AddMember(-1, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(m->index, i);
  }
  EXPECT_EQ(AddMember(-1, &error), nullptr);
  EXPECT_EQ(error, ERR_DD_GENERIC);
  EXPECT_EQ(xk_DD_MemberCount(net[0]), 32u);
  // An index outside the masks, or one in use, is refused.
  ASSERT_EQ(xk_DD_DestroyMember(net[0], net.link.AddressOf(net[1]), true), 0);
  // Index 1 was just freed, so this refusal and the next concern the index itself and not a full
  // table, which gives a different code.
  EXPECT_EQ(AddMember(32, &error), nullptr);
  EXPECT_EQ(error, ERR_DD_MEMBER);
  EXPECT_EQ(AddMember(5, &error), nullptr);
  EXPECT_EQ(error, ERR_DD_MEMBER);
  NetMember* m = AddMember(-1, &error);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->index, 1);
}

struct TimeoutCase {
  uint32_t silence;
  bool sendFailed;
  bool timedOut;
};

// The limit is exclusive: 25000 ms of silence is kept, 25001 is reported. A failed send is enough
// by itself, even with a silence of 0.
TEST_F(MembersAndPlayers, HostTimesOutMembersSilentLongerThan25Seconds) {
  const TimeoutCase cases[] = {{25000, false, false}, {25001, false, true}, {0, true, true}};
  for (const TimeoutCase& c : cases) {
    SCOPED_TRACE(c.silence);
    NetMember* m = net.Member(0, 1);
    // Drops the timed-out and send-failed marks of the previous case; a member already marked
    // would not be reported again.
    m->flags = 0;
    m->silence = c.silence;
    if (c.sendFailed) m->flags |= NET_MEMBER_SEND_FAILED;
    calls.lost.clear();
    EXPECT_EQ(xk_DD_CheckMemberTimeouts(net[0]), c.timedOut);
    EXPECT_EQ(calls.lost.size(), c.timedOut ? 1u : 0u);
    EXPECT_EQ((m->flags & NET_MEMBER_TIMED_OUT) != 0, c.timedOut);
    EXPECT_FALSE(xk_DD_CheckMemberTimeouts(net[0]));  // reported once
  }
  // Only the host checks.
  net.Member(1, 0)->silence = 90000;
  EXPECT_FALSE(xk_DD_CheckMemberTimeouts(net[1]));
}

TEST_F(MembersAndPlayers, SilenceGrowsWithEveryUpdate) {
  net.clock.frame = 1000;
  NetMember* m = net.Member(0, 1);
  // Each update adds one frame to the silence: 25 times 1000 gives exactly 25000, still within the
  // limit. One more frame of 1 ms makes 25001 and crosses it.
  for (int i = 0; i < 25; ++i) Update();
  EXPECT_EQ(m->silence, 25000u);
  EXPECT_FALSE(xk_DD_CheckMemberTimeouts(net[0]));
  net.clock.frame = 1;
  Update();
  EXPECT_TRUE(xk_DD_CheckMemberTimeouts(net[0]));
}

TEST_F(MembersAndPlayers, BuiltInNotificationHandlers) {
  NetPlayer* a = nullptr;
  NetPlayer* b = nullptr;
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], -1, &a), 0);
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], -1, &b), 0);
  std::strcpy(b->name, "Marta");
  b->member = net.Member(0, 1);
  EXPECT_STREQ(xk_DD_MemberPlayerName(net[0], net.Member(0, 1)), "Marta");
  EXPECT_STREQ(xk_DD_MemberPlayerName(net[0], net.Member(0, 0)), "Unknown");

  // Handed to the host, and back to no member when the host owned it.
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_PLAYER_TRANSFERRED, b->handle, 0), 0);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  Update();
  EXPECT_EQ(b->member, xk_DD_HostMember(net[0]));
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_PLAYER_TRANSFERRED, b->handle, 0), 0);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  Update();
  EXPECT_EQ(b->member, nullptr);

  // Copied now, because the player record must not be read once the destroy notification has been
  // handled.
  const uint32_t staleHandle = a->handle;
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_PLAYER_LEAVING, b->handle, 1), 0);
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_PLAYER_DESTROYED, a->handle, 0), 0);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  Update();
  ASSERT_EQ(calls.leaving.size(), 1u);
  // The second word of the notification arrives as the hook's hand-over value. The destroyed
  // player did not pass through this hook, hence one entry.
  EXPECT_EQ(calls.leaving[0], std::make_pair(b, 1u));
  // Of the two players only the destroyed one is gone; a leaving notification by itself removes
  // nobody.
  EXPECT_EQ(xk_DD_PlayerCount(net[0]), 1u);

  // A stale handle names nobody.
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_PLAYER_DESTROYED, staleHandle, 0), 0);
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_MEMBER_LEFT, net.Member(0, 1)->handle, 0), 0);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  Update();
  EXPECT_EQ(xk_DD_PlayerCount(net[0]), 1u);
  EXPECT_EQ(net.Member(0, 1), nullptr);
  EXPECT_EQ(xk_DD_MemberCount(net[0]), 1u);

  // The session closes: every player and member goes, and the layer is back in state 2.
  ASSERT_EQ(xk_DD_PostNotification(net[0], NET_NOTIFY_SESSION_CLOSED, 0, 0), 0);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  Update();
  EXPECT_EQ(xk_DD_GetState(net[0]), 2);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  Update();
  // Read from the field, since xk_DD_PlayerCount answers 0 outside a session even while players
  // remain.
  EXPECT_EQ(net[0]->playerCount, 0u);
  EXPECT_EQ(xk_DD_MemberCount(net[0]), 0u);
}

TEST_F(MembersAndPlayers, PlayerDestinationsReachTheOwnersMachine) {
  Traffic seen[2];
  uint16_t cls = 0;
  for (size_t i = 0; i < 2; ++i) {
    net[i]->user = &seen[i];
    // Both machines must give the class the same id, because the id kept from the last pass is
    // used to send from machine 0.
    cls = RegisterTrafficClass(net[i], false);
  }
  NetPlayer* p = nullptr;
  ASSERT_EQ(xk_DD_CreatePlayer(net[0], -1, &p), 0);
  p->member = net.Member(0, 1);
  NetMessage m{};
  m.classWord = cls;
  m.destination = NET_TO_PLAYER;
  m.player = p->id;
  ASSERT_EQ(xk_DD_SendMessage(net[0], &m), 0);
  // The send sets m.message to the reserved room, so the payload is written after it and before
  // the flush.
  NetWrite32(m.message + 4, 9);
  ASSERT_EQ(xk_DD_Flush(net[0], NET_FLUSH_EVERYTHING), 0);
  ASSERT_EQ(xk_DD_Update(net[1], nullptr), 0);
  EXPECT_EQ(seen[1].received, (std::vector<uint32_t>{9}));
}

// What the create and join hooks return; a test changes it between calls to play a provider that
// is pending, refuses or finishes.
int gProviderAnswer = 0;

TEST_F(MembersAndPlayers, SessionOperationsMoveTheRunLevel) {
  NetContext* c = net[0];
  c->ops.createSession = [](NetContext*, NetworkSession*) { return gProviderAnswer; };
  c->ops.joinSession = [](NetContext*, NetworkSession*) { return gProviderAnswer; };
  c->ops.leaveSession = [](NetContext*) { return 0; };
  NetworkSession record{};
  NetworkSession* session = &record;
  // Joining in a session: 178, and the session, state and flags stay as they were.
  c->sessionFlags = 1;
  EXPECT_EQ(xk_DD_JoinSession(c, session), ERR_DD_RUN_LEVEL);
  EXPECT_EQ(xk_DD_GetState(c), 3);
  EXPECT_TRUE(xk_DD_IsHost(c));
  EXPECT_EQ(xk_DD_GetCurrentSession(c), nullptr);
  EXPECT_EQ(xk_DD_CreateSession(c, session), ERR_DD_RUN_LEVEL);
  ASSERT_EQ(xk_DD_LeaveSession(c), 0);
  EXPECT_EQ(xk_DD_GetState(c), 2);
  EXPECT_FALSE(xk_DD_IsHost(c));
  EXPECT_EQ(xk_DD_LeaveSession(c), ERR_DD_RUN_LEVEL);

  gProviderAnswer = NET_ERR_JOIN_PENDING;
  EXPECT_EQ(xk_DD_JoinSession(c, session), NET_ERR_JOIN_PENDING);
  EXPECT_EQ(xk_DD_GetState(c), 2);
  gProviderAnswer = 0;
  // A pending join leaves the state at 2, and only the successful poll moves it to 3. A pending
  // creation differs: it is in 3 and host from the start.
  EXPECT_EQ(xk_DD_PollJoinSession(c), 0);
  EXPECT_EQ(xk_DD_GetState(c), 3);
  EXPECT_FALSE(xk_DD_IsHost(c));
  // The very pointer passed to the join comes back, so the record has to outlive the session.
  EXPECT_EQ(xk_DD_GetCurrentSession(c), session);
  ASSERT_EQ(xk_DD_LeaveSession(c), 0);

  // A creation the provider refuses puts back state 2; a pending one stays in 3 until it ends.
  gProviderAnswer = ERR_NAL_GENERIC;
  EXPECT_EQ(xk_DD_CreateSession(c, session), ERR_NAL_GENERIC);
  EXPECT_EQ(xk_DD_GetState(c), 2);
  gProviderAnswer = NET_ERR_CREATE_PENDING;
  EXPECT_EQ(xk_DD_CreateSession(c, session), NET_ERR_CREATE_PENDING);
  EXPECT_EQ(xk_DD_GetState(c), 3);
  EXPECT_TRUE(xk_DD_IsHost(c));
  gProviderAnswer = 0;
  EXPECT_EQ(xk_DD_PollCreateSession(c), 0);
  EXPECT_EQ(xk_DD_GetState(c), 3);
  NetworkSession* list = nullptr;
  EXPECT_EQ(xk_DD_EnumSessions(c, &list, 0, nullptr), ERR_DD_RUN_LEVEL);
}

}  // namespace
