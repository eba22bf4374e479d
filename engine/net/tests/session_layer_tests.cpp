#include "engine/net/session.h"
#include "engine/net/migration.h"
#include "engine/net/provider.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace XK;
using namespace XK::nettest;

namespace {

// Notifications one machine saw, by id (reached through the context's user pointer).
struct Seen {
  std::vector<uint16_t> notifications;
  std::vector<uint32_t> refusedLinks;
};

template <uint16_t Id>
int Note(NetContext* ctx, NetReceivedMessage*) {
  static_cast<Seen*>(ctx->user)->notifications.push_back(Id);
  return 0;
}

// Machines on one simulated link with the session layer as their session operations, each with a
// started connection and in no session.
class SessionLayer : public ::testing::Test {
 protected:
  static constexpr int kMachines = 4;
  SessionLayer() : link({1, 0, 0, 0, 0, 0}, &clock) {
    providers.resize(kMachines);
    seen.resize(kMachines);
    for (int i = 0; i < kMachines; ++i) {
      machines.push_back(MakeContext(&clock, 300 + static_cast<uint32_t>(i)));
      NetContext* ctx = machines.back().get();
      xk_DD_Startup(ctx);
      NetProvider* p = &providers[static_cast<size_t>(i)];
      link.Attach(ctx, p);
      UseSessionLayer(p);
      xk_DD_AddProvider(ctx, p);
      NetConnection* list = nullptr;
      xk_DD_EnumConnections(ctx, 1, &list, 0);
      xk_DD_StartConnection(ctx, list, nullptr);
      ctx->ops.freeConnections(ctx, list);
      ctx->user = &seen[static_cast<size_t>(i)];
      xk_DD_SetNotificationHandler(ctx, NET_NOTIFY_SESSION_CLOSED, Note<NET_NOTIFY_SESSION_CLOSED>);
      xk_DD_SetNotificationHandler(ctx, NET_NOTIFY_MEMBER_JOINED, Note<NET_NOTIFY_MEMBER_JOINED>);
      xk_DD_SetNotificationHandler(ctx, NET_NOTIFY_MEMBER_LEFT, Note<NET_NOTIFY_MEMBER_LEFT>);
      xk_DD_SetNotificationHandler(ctx, NET_NOTIFY_PLAYER_CREATE_FAILED, [](NetContext* c, NetReceivedMessage* m) {
        static_cast<Seen*>(c->user)->refusedLinks.push_back(NetRead32(m->message + 4));
        return 0;
      });
    }
  }
  NetContext* M(int i) { return machines[static_cast<size_t>(i)].get(); }

  void Pump(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 5) {
      clock.now += 5;
      for (auto& m : machines) {
        xk_DD_Flush(m.get(), NET_FLUSH_EVERYTHING);
        xk_DD_Update(m.get(), nullptr);
      }
    }
  }
  void Host(uint32_t maxMembers, uint32_t maxPlayers = 8) {
    std::strcpy(hosted.name, "Harbour");
    hosted.maxMembers = maxMembers;
    hosted.maxPlayers = hosted.currentMaxPlayers = maxPlayers;
    ASSERT_EQ(xk_DD_CreateSessionAndWait(M(0), &hosted), 0);
  }
  // Runs a whole search on machine i; the sessions found.
  std::vector<NetworkSession*> Search(int i) {
    std::vector<NetworkSession*> found;
    NetworkSession* list = nullptr;
    int e = xk_DD_EnumSessions(M(i), &list, 0, nullptr);
    for (int step = 0; e == NET_ERR_ENUM_PENDING && step < 400; ++step) {
      Pump(5);
      e = xk_DD_EnumSessions(M(i), &list, 0, nullptr);
    }
    EXPECT_EQ(e, 0);
    for (; list; list = list->next) found.push_back(list);
    return found;
  }
  int Join(int i, NetworkSession* session) {
    int e = xk_DD_JoinSession(M(i), session);
    for (int step = 0; e == NET_ERR_JOIN_PENDING && step < 4000; ++step) {
      Pump(5);
      e = xk_DD_PollJoinSession(M(i));
    }
    Pump(50);
    return e;
  }
  int SearchAndJoin(int i) {
    std::vector<NetworkSession*> found = Search(i);
    if (found.size() != 1) return -1;
    joined[i] = *found[0];
    joined[i].next = nullptr;
    return Join(i, &joined[i]);
  }
  size_t LiveMembers(int i) {
    size_t n = 0;
    for (NetMember* m = xk_DD_FirstMember(M(i)); m; m = xk_DD_NextMember(m))
      if (!(m->flags & NET_MEMBER_GONE)) ++n;
    return n;
  }

  ManualClock clock;
  NetSimLink link;
  std::vector<NetProvider> providers;
  std::vector<Seen> seen;  // before the machines: their shutdown still posts notifications
  std::vector<ContextPtr> machines;
  NetworkSession hosted{};
  NetworkSession joined[kMachines]{};
};

TEST_F(SessionLayer, ASearchFindsTheHostOnceAndAFullSessionRefusesTheNextJoin) {
  // The game type is wide text: it travels 8-bit, a character above 255 as 0xA4.
  const std::u16string gameType = u"Kr\u00e9ta \u20ac";
  std::copy(gameType.begin(), gameType.end(), hosted.gameType);
  Host(2);
  std::vector<NetworkSession*> found = Search(1);
  ASSERT_EQ(found.size(), 1u) << "the second answer of the same host refreshes its entry";
  EXPECT_STREQ(found[0]->name, "Harbour");
  EXPECT_EQ(std::u16string(found[0]->gameType), u"Kr\u00e9ta \u00a4");
  char value[NET_PROPERTY_VALUE_MAX + 1];
  ASSERT_TRUE(xk_Nal_PropertyValue(found[0]->properties, "game_type", value));
  EXPECT_STREQ(value, "Kr\xe9ta \xa4");
  EXPECT_EQ(found[0]->maxMembers, 2u);
  EXPECT_EQ(found[0]->members, 1u);
  EXPECT_EQ(found[0]->maxPlayers, 8u);
  EXPECT_TRUE(xk_Net_AddressEqual(found[0]->hostAddress, link.AddressOf(M(0))));

  joined[1] = *found[0];
  ASSERT_EQ(Join(1, &joined[1]), 0);
  EXPECT_EQ(xk_DD_GetState(M(1)), 3);
  EXPECT_EQ(LiveMembers(0), 2u);
  EXPECT_EQ(LiveMembers(1), 2u) << "the joiner learns the host";
  ASSERT_NE(xk_DD_HostMember(M(1)), nullptr);
  EXPECT_TRUE(xk_Net_AddressEqual(xk_DD_HostMember(M(1))->address, link.AddressOf(M(0))));

  EXPECT_EQ(SearchAndJoin(2), ERR_DD_SESSION_FULL);
  EXPECT_EQ(xk_DD_GetState(M(2)), 2);
  EXPECT_EQ(LiveMembers(0), 2u);
  EXPECT_EQ(LiveMembers(2), 0u);
}

TEST_F(SessionLayer, ThreeMembersKnowEachOtherAndASecondJoinFromAMemberIsRefused) {
  Host(3);
  ASSERT_EQ(SearchAndJoin(1), 0);
  ASSERT_EQ(SearchAndJoin(2), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LiveMembers(i), 3u) << "machine " << i;
  // Machine 2 reaches machine 1 at the address the host saw.
  NetMember* one = xk_DD_FindMemberByAddress(M(2), link.AddressOf(M(1)));
  ASSERT_NE(one, nullptr);
  // The same address joining again is already a member (status 4).
  int e = xk_Nal_JoinSession(M(1), &joined[1]);
  for (int step = 0; e == NET_ERR_JOIN_PENDING && step < 4000; ++step) {
    Pump(5);
    e = xk_Nal_JoinSession(M(1), nullptr);
  }
  EXPECT_EQ(e, ERR_DD_GENERIC);
  EXPECT_EQ(LiveMembers(0), 3u);
}

TEST_F(SessionLayer, LeavingTellsTheOthers) {
  Host(3);
  ASSERT_EQ(SearchAndJoin(1), 0);
  ASSERT_EQ(SearchAndJoin(2), 0);
  seen[0].notifications.clear();
  seen[2].notifications.clear();
  ASSERT_EQ(xk_DD_LeaveSession(M(1)), 0);
  Pump(100);
  EXPECT_EQ(LiveMembers(0), 2u);
  EXPECT_EQ(LiveMembers(2), 2u) << "the host told the other client";
  EXPECT_NE(std::count(seen[0].notifications.begin(), seen[0].notifications.end(), NET_NOTIFY_MEMBER_LEFT), 0);
  EXPECT_NE(std::count(seen[2].notifications.begin(), seen[2].notifications.end(), NET_NOTIFY_MEMBER_LEFT), 0);

  seen[2].notifications.clear();
  ASSERT_EQ(xk_DD_LeaveSession(M(0)), 0);
  Pump(100);
  EXPECT_NE(std::count(seen[2].notifications.begin(), seen[2].notifications.end(), NET_NOTIFY_SESSION_CLOSED), 0);
  EXPECT_EQ(xk_DD_GetState(M(2)), 2);
  EXPECT_FALSE(M(2)->nal.connected);
}

// A host leaving a session that host migration lets go on sends each client the migration notice
// in place of the session's loss and tells it that the host member left: the clients start
// choosing a new host and stay in the session. Without the options the session closes for them.
class LeavingHost : public SessionLayer {
 protected:
  void Leave(bool allowed) {
    Host(3);
    ASSERT_EQ(SearchAndJoin(1), 0);
    ASSERT_EQ(SearchAndJoin(2), 0);
    for (int i = 0; i < 3; ++i) {
      xk_DD_SetOption(M(i), 0, 21);
      if (allowed) xk_Mig_AddOptions(M(i), NET_MIG_WHEN_CLOSED);
      seen[static_cast<size_t>(i)].notifications.clear();
    }
    ASSERT_EQ(xk_DD_LeaveSession(M(0)), 0);
    Pump(100);
    EXPECT_EQ(xk_DD_GetState(M(0)), 2) << "the host is out either way";
    for (int i : {1, 2}) {
      SCOPED_TRACE(i);
      const std::vector<uint16_t>& notes = seen[static_cast<size_t>(i)].notifications;
      EXPECT_EQ(std::count(notes.begin(), notes.end(), NET_NOTIFY_SESSION_CLOSED) != 0, !allowed);
      EXPECT_EQ(xk_DD_GetState(M(i)), allowed ? 3 : 2);
      EXPECT_EQ(xk_Mig_GetState(M(i)), allowed ? XK_MSTATE_MIGRATION_INITIATED : XK_MSTATE_NONE);
      if (allowed) {
        EXPECT_EQ(LiveMembers(i), 2u) << "the old host left";
      }
    }
  }
};

TEST_F(LeavingHost, HandsTheSessionOnWhenMigrationAllowsIt) { Leave(true); }

TEST_F(LeavingHost, ClosesTheSessionWithoutTheMigrationOptions) { Leave(false); }

TEST_F(SessionLayer, ALeavingHostSendsAHeartbeatRequestToItsAnnouncementAddress) {
  // Machine 3 stands in for an announcement listener outside any session: it counts the heartbeat
  // requests that reach it.
  static int heartbeats;
  heartbeats = 0;
  NetMessageClass& listener = M(3)->classes[NAL_HEARTBEAT_REQUEST];
  listener.flags |= NET_CLASS_OUTSIDE_SESSION;
  listener.receive = [](NetContext*, NetReceivedMessage*) { return ++heartbeats, 0; };
  const NetAddress announce = link.AddressOf(M(3));

  // Machine 1 hosts without an address: nothing is sent as it leaves.
  NetworkSession quay{};
  std::strcpy(quay.name, "Quay");
  quay.maxMembers = quay.maxPlayers = quay.currentMaxPlayers = 2;
  ASSERT_EQ(xk_DD_CreateSessionAndWait(M(1), &quay), 0);
  ASSERT_EQ(xk_DD_LeaveSession(M(1)), 0);
  Pump(100);
  EXPECT_EQ(heartbeats, 0);

  // Machine 0 hosts with one; a client leaving sends none, the host leaving one.
  xk_Nal_SetAnnouncementAddress(M(0), &announce);
  xk_Nal_SetAnnouncementAddress(M(2), &announce);
  Host(3);
  ASSERT_EQ(SearchAndJoin(2), 0);
  ASSERT_EQ(xk_DD_LeaveSession(M(2)), 0);
  Pump(100);
  EXPECT_EQ(heartbeats, 0) << "only a host sends it";
  ASSERT_EQ(xk_DD_LeaveSession(M(0)), 0);
  Pump(100);
  EXPECT_EQ(heartbeats, 1);
}

// "id:name:owner index" of every player, sorted.
std::vector<std::string> PlayersOf(NetContext* ctx) {
  std::vector<std::string> out;
  for (NetPlayer* p = ctx->players; p; p = p->next)
    if (!(p->flags & NET_PLAYER_GONE))
      out.push_back(std::to_string(p->id) + ":" + p->name + ":" + std::to_string(p->member ? p->member->index : 99));
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SessionLayer, PlayersGoThroughTheHostAndANinthIsRefused) {
  Host(3, 8);
  ASSERT_EQ(SearchAndJoin(1), 0);
  ASSERT_EQ(SearchAndJoin(2), 0);
  static int links[9];
  for (int n = 0; n < 9; ++n) {
    NetPlayer request{};
    std::snprintf(request.name, sizeof request.name, "p%d", n);
    request.gameLink = &links[n];
    request.gameValue = static_cast<uint32_t>(100 + n);
    NetPlayer* made = nullptr;
    ASSERT_EQ(xk_Nal_CreatePlayer(M(n % 3), &request, &made), 0) << n;
    EXPECT_EQ(made != nullptr, n % 3 == 0) << "only the host makes its players at once";
    Pump(50);
  }
  const std::vector<std::string> onHost = PlayersOf(M(0));
  ASSERT_EQ(onHost.size(), 8u);
  EXPECT_EQ(PlayersOf(M(1)), onHost);
  EXPECT_EQ(PlayersOf(M(2)), onHost);
  // The 9th request came from machine 2: it alone hears of the refusal, with its own link value.
  ASSERT_EQ(seen[2].refusedLinks.size(), 1u);
  EXPECT_EQ(seen[2].refusedLinks[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&links[8])));
  EXPECT_TRUE(seen[1].refusedLinks.empty());
  // Its own players carry the game's link; the others none.
  for (NetPlayer* p = M(1)->players; p; p = p->next)
    EXPECT_EQ(p->gameLink != nullptr, (p->flags & NET_PLAYER_LOCAL) != 0) << p->name;

  // A client destroys only its own players; the host tells everyone.
  NetPlayer* hostsPlayer = nullptr;
  ASSERT_EQ(xk_DD_FindPlayer(M(1), 0, &hostsPlayer), 0);
  EXPECT_EQ(xk_Nal_DestroyPlayer(M(1), hostsPlayer), ERR_DD_PLAYER);
  NetPlayer* own = M(1)->players;
  while (own && !(own->flags & NET_PLAYER_LOCAL)) own = own->next;
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(xk_Nal_DestroyPlayer(M(1), own), 0);
  Pump(50);
  EXPECT_EQ(PlayersOf(M(0)).size(), 7u);
  EXPECT_EQ(PlayersOf(M(2)), PlayersOf(M(0)));
}

TEST_F(SessionLayer, AFlaggedRequestIsAdmittedWhenTheSessionIsFull) {
  Host(2, 1);
  ASSERT_EQ(SearchAndJoin(1), 0);
  NetPlayer request{};
  NetPlayer* made = nullptr;
  ASSERT_EQ(xk_Nal_CreatePlayer(M(0), &request, &made), 0);
  request.flags = 0x20;
  ASSERT_EQ(xk_Nal_CreatePlayer(M(1), &request, &made), 0);
  Pump(50);
  EXPECT_EQ(PlayersOf(M(0)).size(), 2u);
  EXPECT_EQ(PlayersOf(M(1)).size(), 2u);
}

TEST_F(SessionLayer, GamePeriodsReachEveryMember) {
  Host(3);
  ASSERT_EQ(SearchAndJoin(1), 0);
  ASSERT_EQ(SearchAndJoin(2), 0);
  const uint32_t onlyTwo = 1u << xk_DD_FindMemberByAddress(M(0), link.AddressOf(M(2)))->index;
  ASSERT_EQ(xk_Nal_StartGamePeriod(M(0), &onlyTwo), 0);
  Pump(50);
  EXPECT_EQ(M(1)->nal.gamePeriod, 0) << "left out by the filter";
  EXPECT_EQ(M(2)->nal.gamePeriod, 3);
  const char data[] = "score";
  ASSERT_EQ(xk_Nal_EndGamePeriod(M(0), data, sizeof data), 0);
  Pump(50);
  EXPECT_EQ(M(0)->nal.gamePeriod, 0);
  EXPECT_EQ(M(2)->nal.gamePeriod, 0);
  EXPECT_EQ(xk_Nal_EndGamePeriod(M(0), data, 5000), ERR_NAL_GENERIC) << "more than one message carries";
}

// What a forged message could change on a machine.
struct Snapshot {
  uint8_t runLevel;
  size_t members;
  uint32_t players;
  bool hosting, connected, lost;
  NetMember* host;
  bool operator==(const Snapshot&) const = default;
};

class ForgedMessages : public SessionLayer {
 protected:
  void SetUp() override {
    Host(3);
    ASSERT_EQ(SearchAndJoin(1), 0);
    ASSERT_EQ(SearchAndJoin(2), 0);
    Pump(100);
  }
  Snapshot Of(int i) {
    NetContext* c = M(i);
    return {c->runLevel, LiveMembers(i), c->playerCount, c->nal.hosting, c->nal.connected, c->nal.sessionLost,
            c->hostMember};
  }
  // Sends one message of a class from machine `from` to machine `to` with a payload that would do
  // harm if it were taken: identities of real members, a fresh index, a full-session status.
  void Forge(int from, int to, uint16_t cls) {
    NetMessage m{};
    m.classWord = cls;
    m.destination = NET_TO_ADDRESS;
    m.address = link.AddressOf(M(to));
    ASSERT_EQ(xk_DD_SendMessage(M(from), &m), 0) << cls;
    uint8_t* p = m.message;
    std::memset(p + 3, 0, m.length - 3);
    NetMember* victimHost = xk_DD_HostMember(M(to));
    const uint8_t* identity = victimHost ? victimHost->identity : xk_DD_LocalMember(M(to))->identity;
    switch (cls) {
      case NAL_MEMBER_LEFT: std::memcpy(p + 4, identity, NET_IDENTITY_SIZE); break;
      case NAL_MEMBER_JOINED:
        p[3] = 9;
        xk_Net_WriteAddress(p + 6 + NET_ADDRESS_WIRE_SIZE, link.AddressOf(M(3)));
        break;
      case NAL_JOINREP: p[4] = NET_JOIN_ACCEPTED; break;
      case NAL_REQ_MEMBER_INFO: xk_Net_WriteAddress(p + 4, link.AddressOf(M(from))); break;
      default: break;
    }
    xk_DD_Flush(M(from), NET_FLUSH_EVERYTHING);
    Pump(50);
  }
};

TEST_F(ForgedMessages, AnnouncementsFromAClientThatIsNotTheHostChangeNothing) {
  const Snapshot before = Of(1);
  for (uint16_t cls : {NAL_SESSION_LOST, NAL_MEMBER_LEFT, NAL_MEMBER_JOINED, NAL_CREATE_PLAYER, NAL_DESTROY_PLAYER,
                       NAL_START_GAME_PERIOD, NAL_END_GAME_PERIOD, NAL_JOINREP}) {
    Forge(2, 1, cls);
    EXPECT_EQ(Of(1), before) << "class " << cls;
    EXPECT_EQ(M(1)->nal.gamePeriod, 0) << "class " << cls;
  }
}

TEST_F(ForgedMessages, EveryClassFromAStrangerChangesNothing) {
  // Machine 3 never joined. The join and prejoin are how a stranger asks in, so they are left out;
  // a session request only gets an answer.
  const Snapshot host = Of(0), client = Of(1);
  for (uint16_t cls = NET_NAL_FIRST_CLASS; cls < NET_NAL_FIRST_CLASS + NET_NAL_CLASS_COUNT; ++cls) {
    if (cls == NAL_JOIN || cls == NAL_PREJOIN) continue;
    Forge(3, 0, cls);
    Forge(3, 1, cls);
    EXPECT_EQ(Of(0), host) << "class " << cls;
    EXPECT_EQ(Of(1), client) << "class " << cls;
  }
}

TEST_F(SessionLayer, SessionAnswersAreLimitedPerSource) {
  Host(4);
  auto answers = [&](int i) { return M(i)->classes[NAL_SESSION_INFO].messagesReceived; };
  for (int burst = 0; burst < 20; ++burst) {
    for (int i : {1, 2}) {
      NetMessage m{};
      m.classWord = NAL_SESSION_REQUEST;
      m.destination = NET_TO_ADDRESS;
      m.address = link.AddressOf(M(0));
      ASSERT_EQ(xk_DD_SendMessage(M(i), &m), 0);
    }
    Pump(10);
  }
  // 200 ms of requests: one answer each.
  EXPECT_EQ(answers(1), 1u);
  EXPECT_EQ(answers(2), 1u);
  Pump(300);
  NetMessage m{};
  m.classWord = NAL_SESSION_REQUEST;
  m.destination = NET_TO_ADDRESS;
  m.address = link.AddressOf(M(0));
  ASSERT_EQ(xk_DD_SendMessage(M(1), &m), 0);
  Pump(20);
  EXPECT_EQ(answers(1), 2u);
}

TEST_F(SessionLayer, ANonHostOrAClosedSessionDoesNotAnswer) {
  EXPECT_TRUE(Search(1).empty());
  Host(4);
  NetOptionRecord closed{21, 0};
  xk_Nal_SetOption(M(0), &closed);
  EXPECT_TRUE(Search(1).empty());
}

// Strangers on the link replay a joining machine's datagrams to the host from ports of their own,
// as they are sent or after the join: none of them becomes a member, and the next machine still
// joins.
struct ReplayCase {
  const char* name;
  bool live;      // replayed at once, while the join runs; else after it
  int strangers;  // each from a port of its own
};

class JoinReplays : public SessionLayer, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(JoinReplays, TakeNoSlotAndHoldUpNoJoiner) {
  const ReplayCase& c = GetParam();
  Host(4);
  const NetAddress host = link.AddressOf(M(0));
  uint8_t ip[4];
  uint16_t port = 0;
  ASSERT_TRUE(xk_Net_InetParts(link.AddressOf(M(1)), ip, &port));
  auto stranger = [&](int k) { return xk_Net_InetAddress(ip, static_cast<uint16_t>(port + 1 + k)); };
  std::vector<std::vector<uint8_t>> heard;
  link.SetTap([&](const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes) {
    if (!xk_Net_AddressEqual(from, link.AddressOf(M(1))) || !xk_Net_AddressEqual(to, host)) return;
    heard.push_back(bytes);
    if (c.live)
      for (int k = 0; k < c.strangers; ++k) link.Inject(M(0), stranger(k), bytes);
  });
  ASSERT_EQ(SearchAndJoin(1), 0);
  link.SetTap(nullptr);
  if (!c.live)
    for (int k = 0; k < c.strangers; ++k)
      for (const auto& bytes : heard) link.Inject(M(0), stranger(k), bytes);
  Pump(500);
  EXPECT_EQ(SearchAndJoin(2), 0) << "the next machine joins";
  EXPECT_EQ(LiveMembers(0), 3u) << "no stranger is a member";
  EXPECT_EQ(LiveMembers(2), 3u);
}

INSTANTIATE_TEST_SUITE_P(Strangers, JoinReplays,
                         ::testing::Values(ReplayCase{"OneLive", true, 1}, ReplayCase{"OneAfter", false, 1},
                                           ReplayCase{"ThirtyThreeAfter", false, 33},
                                           ReplayCase{"ThirtyThreeLive", true, 33}),
                         [](const auto& info) { return std::string(info.param.name); });

// Strangers on the link replay the host's search answers to a searching machine, each from an
// address of its own, while a second host runs a session with the same name and counts: the
// search lists each session once, from its host's address.
class AnswerReplays : public SessionLayer, public ::testing::WithParamInterface<int> {};

TEST_P(AnswerReplays, ListEachSessionOnceFromItsHost) {
  const int strangers = GetParam();
  Host(4);
  NetworkSession twin = hosted;
  ASSERT_EQ(xk_DD_CreateSessionAndWait(M(2), &twin), 0);
  const NetAddress host = link.AddressOf(M(0)), searcher = link.AddressOf(M(1));
  uint8_t ip[4];
  uint16_t port = 0;
  ASSERT_TRUE(xk_Net_InetParts(searcher, ip, &port));
  std::vector<std::vector<uint8_t>> heard;
  link.SetTap([&](const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes) {
    if (xk_Net_AddressEqual(from, host) && xk_Net_AddressEqual(to, searcher)) heard.push_back(bytes);
  });
  // The copies follow each answer as soon as the strangers have heard it.
  int replayed = 0;
  NetworkSession* list = nullptr;
  int e = xk_DD_EnumSessions(M(1), &list, 0, nullptr);
  for (int step = 0; e == NET_ERR_ENUM_PENDING && step < 400; ++step) {
    Pump(5);
    for (const auto& bytes : heard)
      for (int k = 0; k < strangers; ++k, ++replayed) {
        const uint8_t other[4] = {ip[0], ip[1], static_cast<uint8_t>(200 + k / 200), static_cast<uint8_t>(1 + k % 200)};
        link.Inject(M(1), xk_Net_InetAddress(other, port), bytes);
      }
    heard.clear();
    e = xk_DD_EnumSessions(M(1), &list, 0, nullptr);
  }
  link.SetTap(nullptr);
  ASSERT_EQ(e, 0);
  EXPECT_GE(replayed, strangers);
  std::vector<NetAddress> hosts;
  for (NetworkSession* s = list; s; s = s->next) hosts.push_back(s->hostAddress);
  ASSERT_EQ(hosts.size(), 2u);
  if (xk_Net_AddressEqual(hosts[0], link.AddressOf(M(2)))) std::swap(hosts[0], hosts[1]);
  EXPECT_TRUE(xk_Net_AddressEqual(hosts[0], host));
  EXPECT_TRUE(xk_Net_AddressEqual(hosts[1], link.AddressOf(M(2))));
}

INSTANTIATE_TEST_SUITE_P(Strangers, AnswerReplays, ::testing::Values(1, 40));

// A stranger replays the host's search answer (heard in an earlier search) so that it arrives
// before the host's own, as it was or rewritten to name the stranger's own address: the host's
// answer is listed at the host's address all the same, and the join there works. An unchanged
// copy gives way to the host's answer; a rewritten one answers for itself and is listed beside it.
class AnswerCopies : public SessionLayer, public ::testing::WithParamInterface<bool> {};

TEST_P(AnswerCopies, NeverHideTheHostsOwnAnswer) {
  const bool rewritten = GetParam();
  Host(4);
  const NetAddress host = link.AddressOf(M(0)), searcher = link.AddressOf(M(1));
  std::vector<std::vector<uint8_t>> heard;
  link.SetTap([&](const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes) {
    if (xk_Net_AddressEqual(from, host) && xk_Net_AddressEqual(to, searcher)) heard.push_back(bytes);
  });
  ASSERT_EQ(Search(1).size(), 1u);
  link.SetTap(nullptr);
  ASSERT_FALSE(heard.empty());
  Pump(NET_SESSION_ANSWER_INTERVAL + 10);

  // The stranger sits at the host's machine on a port whose number has as many digits, so its
  // address written out is as long as the host's.
  uint8_t ip[4];
  uint16_t port = 0;
  ASSERT_TRUE(xk_Net_InetParts(host, ip, &port));
  const NetAddress stranger = xk_Net_InetAddress(ip, static_cast<uint16_t>(port % 10 == 9 ? port - 1 : port + 1));
  char hostText[64], strangerText[64];
  xk_Net_AddressToText(hostText, sizeof hostText, host);
  xk_Net_AddressToText(strangerText, sizeof strangerText, stranger);
  ASSERT_EQ(std::strlen(hostText), std::strlen(strangerText));
  int named = 0;
  for (auto& bytes : heard) {
    if (!rewritten) continue;
    const std::string text(bytes.begin(), bytes.end());
    for (size_t at = text.find(hostText); at != std::string::npos; at = text.find(hostText, at + 1), ++named)
      std::memcpy(bytes.data() + at, strangerText, std::strlen(strangerText));
  }
  EXPECT_EQ(named > 0, rewritten);

  NetworkSession* list = nullptr;
  int e = xk_DD_EnumSessions(M(1), &list, 0, nullptr);
  ASSERT_EQ(e, NET_ERR_ENUM_PENDING);
  for (const auto& bytes : heard) link.Inject(M(1), stranger, bytes);
  for (int step = 0; e == NET_ERR_ENUM_PENDING && step < 400; ++step) {
    Pump(5);
    e = xk_DD_EnumSessions(M(1), &list, 0, nullptr);
  }
  ASSERT_EQ(e, 0);
  std::vector<NetworkSession*> found;
  for (NetworkSession* s = list; s; s = s->next) found.push_back(s);
  ASSERT_EQ(found.size(), rewritten ? 2u : 1u);
  const auto atHost = std::find_if(found.begin(), found.end(), [&](const NetworkSession* s) { return xk_Net_AddressEqual(s->hostAddress, host); });
  ASSERT_NE(atHost, found.end()) << "the host's own answer is listed";
  joined[1] = **atHost;
  joined[1].next = nullptr;
  EXPECT_EQ(Join(1, &joined[1]), 0);
  EXPECT_EQ(LiveMembers(0), 2u);
}

INSTANTIATE_TEST_SUITE_P(Strangers, AnswerCopies, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "RewrittenToNameTheStranger" : "Unchanged"; });

// A stranger at the host's machine but another port answers the join first, refusing it with the
// host's own reply bytes: the joiner takes only the reply from the host's address.
TEST_F(SessionLayer, AJoinerTakesTheJoinReplyOnlyFromTheHost) {
  Host(4);
  const NetAddress host = link.AddressOf(M(0));
  uint8_t ip[4];
  uint16_t port = 0;
  ASSERT_TRUE(xk_Net_InetParts(host, ip, &port));
  const NetAddress stranger = xk_Net_InetAddress(ip, static_cast<uint16_t>(port + 1));
  int forged = 0;
  link.SetTap([&](const NetAddress& from, const NetAddress& to, const std::vector<uint8_t>& bytes) {
    if (!xk_Net_AddressEqual(from, host) || !xk_Net_AddressEqual(to, link.AddressOf(M(1)))) return;
    for (size_t at = NET_DATAGRAM_HEADER; at + 8 <= bytes.size(); ++at) {
      if ((NetRead16(bytes.data() + at) & NET_WORD_ID_MASK) != NAL_JOINREP || bytes[at + 4] != NET_JOIN_ACCEPTED) continue;
      std::vector<uint8_t> copy = bytes;
      copy[at + 4] = NET_JOIN_FULL;
      link.Inject(M(1), stranger, copy);
      ++forged;
      return;
    }
  });
  EXPECT_EQ(SearchAndJoin(1), 0);
  link.SetTap(nullptr);
  EXPECT_GE(forged, 1);
  EXPECT_EQ(LiveMembers(0), 2u);
}

TEST_F(SessionLayer, AJoinersOwnInvitationByteOpensNoReservedSlot) {
  hosted.reservedSlots = 1;
  Host(4, 1);  // the one player slot is reserved
  std::vector<NetworkSession*> found = Search(1);
  ASSERT_EQ(found.size(), 1u);
  joined[1] = *found[0];
  joined[1].next = nullptr;
  joined[1].invitation = 1;
  EXPECT_EQ(Join(1, &joined[1]), ERR_DD_SESSION_FULL);
  EXPECT_EQ(LiveMembers(0), 1u);
}

}  // namespace
