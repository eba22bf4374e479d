// The `hub` backend and its client against a hub of the test's own, which says what the test
// makes it say, as a hostile or broken hub might: what it keeps stays bounded, it takes only the
// answers to its own questions, and logging on again sends only what is harmless twice.
#include "platform/online/hub/hub_client.h"
#include "platform/online/hub/hub_codec.h"
#include "platform/online/hub/hub_online.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"
#include "tools/hub/tests/hub_loopback.h"
#include "tools/hub/tests/hub_waits.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <set>

namespace XK::HubTest {
namespace {

// A loopback socket that answers as a hub: the test reads what the client sent and sends it
// replies and pushes. The client is whoever sent the last request.
class ScriptedHub {
public:
  ScriptedHub() {
    int error = 0;
    m_socket = xk_Sockets_Posix()->OpenUdp({{127, 0, 0, 1}, 0}, &error);
    if (m_socket) m_socket->LocalEndpoint(&m_endpoint);
  }
  bool Open() const { return m_socket != nullptr; }
  const SocketEndpoint& Endpoint() const { return m_endpoint; }

  std::vector<HubRequest> Take() {
    std::vector<HubRequest> requests;
    uint8_t buffer[kHubMaxDatagram + 1];
    size_t size = 0;
    SocketEndpoint from{};
    while (m_socket->ReceiveFrom(buffer, sizeof buffer, &size, &from) == SOCKETS_OK) {
      HubRequest request;
      if (!HubParseRequest(buffer, std::min(size, sizeof buffer), &request)) continue;
      m_client = from;
      requests.push_back(std::move(request));
    }
    return requests;
  }
  void Send(uint32_t request, const HubReplyBody& body, const HubToken& token = {}) {
    HubHeader header;
    header.request = request;
    header.token = token;
    HubWriter w;
    ASSERT_TRUE(HubWriteReply(header, body, &w));
    m_socket->SendTo(m_client, w.Data(), w.Size());
  }
  // Hands every request that comes to `handle` until `done()` holds, sleeping on the socket
  // between looks; false when the wait ran out.
  template <class Handle, class Done>
  bool Receive(Handle&& handle, Done&& done) {
    return WaitFor(done, [&] {
      for (HubRequest& request : Take()) handle(request);
    }, [&](double seconds) { m_socket->WaitReadable(WaitMs(seconds)); });
  }
  // Welcomes the next Hello that comes with `token`.
  bool Welcome(uint64_t user, const HubToken& token) {
    bool welcomed = false;
    return Receive([&](const HubRequest& request) {
      if (welcomed || !std::holds_alternative<HubHello>(request.body)) return;
      Send(request.header.request, HubWelcome{user, token, 5000});
      welcomed = true;
    }, [&] { return welcomed; });
  }

private:
  std::unique_ptr<IUdpSocket> m_socket;
  SocketEndpoint m_endpoint{};
  SocketEndpoint m_client{};
};

constexpr uint64_t kLobby = OnlineLobbyId(7);
constexpr uint64_t kOwnUser = OnlineUserId(1);

// User 1 of the `hub` backend logged on to a scripted hub.
class HostileHub : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(hub.Open());
    xk_Online_SetUserFolder(dir.Path() / "user");
    LoopbackHub::SetUser(1);
    address.Set(("127.0.0.1:" + std::to_string(hub.Endpoint().port)).c_str());
    online = std::make_unique<HubOnline>();
    auto started = std::async(std::launch::async, [this] { return online->Init(480); });
    ASSERT_TRUE(hub.Welcome(kOwnUser, HubToken{1}));
    ASSERT_TRUE(started.get());
    online->Callbacks().RegisterCallback(OnlineEventKind::LobbyInviteReceived, [this](const OnlineEvent&) { ++marks; });
  }
  void TearDown() override { xk_Online_SetUserFolder({}); }

  // Pumps until the backend has handled everything the hub sent so far: the hub sends a mark
  // (an invitation from its operator) behind it and waits for its event.
  void Settle() {
    const int expected = marks + 1;
    hub.Send(0, HubInvitation{OnlineLobbyId(999), 0});
    PumpUntil(*online, [&] { return marks >= expected; });
    ASSERT_EQ(marks, expected) << "the hub's mark never came";
  }
  // Sends the pushes in batches no socket buffer on the way overflows with, settling after each.
  void Flood(const std::vector<HubReplyBody>& pushes) {
    for (size_t i = 0; i < pushes.size(); ++i) {
      hub.Send(0, pushes[i]);
      if (i % 50 == 49 || i + 1 == pushes.size()) Settle();
    }
  }
  // The lobby state of the lobby the hub has this user in, with these members besides it.
  static HubLobbyState LobbyWith(const std::vector<uint64_t>& others) {
    HubLobbyState state;
    state.lobby.id = kLobby;
    state.lobby.owner = kOwnUser;
    state.lobby.memberLimit = 250;
    state.members = {kOwnUser};
    state.members.insert(state.members.end(), others.begin(), others.end());
    state.lobby.memberCount = uint8_t(state.members.size());
    return state;
  }

  XK::Test::TempDir dir;
  XK::Test::ScopedEnv address{"TOLMARAN_HUB", nullptr};
  ScriptedHub hub;
  std::unique_ptr<HubOnline> online;
  int marks = 0;
};

// One accepted peer sends on every channel, more than the program reads, and a thousand users
// it never accepted send too, the first of them a hundred packets: what the program keeps stays
// within its bounds, and fills them. The flood is settled batch by batch, so every packet
// arrived and the figures are exact: the peer's first 1,024 on the channel read, none on the
// others, and of the strangers the first 16, the first's first 64 packets and one of each other.
TEST_F(HostileHub, PacketsOnUnreadChannelsAndFloodsLeaveWhatIsKeptBounded) {
  IOnlineNetworking* net = online->Networking();
  uint32_t size = 0;
  EXPECT_FALSE(net->IsP2PPacketAvailable(&size, 0));  // the program reads channel 0, as the game does
  int requests = 0;
  online->Callbacks().RegisterCallback(OnlineEventKind::P2PSessionRequest, [&](const OnlineEvent&) { ++requests; });
  const uint64_t peer = OnlineUserId(2);
  ASSERT_TRUE(net->AcceptP2PSessionWithUser(peer));
  const std::string payload(100, 'p');
  std::vector<HubReplyBody> pushes;
  for (int channel = 1; channel < 256; ++channel)
    for (int i = 0; i < 4; ++i) pushes.push_back(HubPeerPacket{peer, uint8_t(channel), payload});
  for (int i = 0; i < 2000; ++i) pushes.push_back(HubPeerPacket{peer, 0, payload});
  for (int i = 0; i < 99; ++i) pushes.push_back(HubPeerPacket{OnlineUserId(100), 0, payload});
  for (uint32_t stranger = 100; stranger < 1100; ++stranger) pushes.push_back(HubPeerPacket{OnlineUserId(stranger), 0, payload});
  Flood(pushes);

  for (int channel = 1; channel < 256; ++channel) EXPECT_FALSE(net->IsP2PPacketAvailable(&size, channel)) << channel;
  size_t fromPeer = 0;
  char buffer[kOnlineMaxPacket];
  uint64_t from = 0;
  while (net->ReadP2PPacket(buffer, sizeof buffer, &size, &from, 0)) {
    EXPECT_EQ(from, peer);
    ++fromPeer;
  }
  EXPECT_EQ(fromPeer, 1024u) << "one peer's share";
  EXPECT_EQ(requests, 16) << "users waiting for acceptance";
  std::map<uint64_t, size_t> fromStrangers;
  for (uint32_t stranger = 100; stranger < 1100; ++stranger) net->AcceptP2PSessionWithUser(OnlineUserId(stranger));
  while (net->ReadP2PPacket(buffer, sizeof buffer, &size, &from, 0)) ++fromStrangers[from];
  std::map<uint64_t, size_t> held = {{OnlineUserId(100), 64}};
  for (uint32_t stranger = 101; stranger < 116; ++stranger) held[OnlineUserId(stranger)] = 1;
  EXPECT_EQ(fromStrangers, held);
}

// A long run meets many peers: those no longer in this user's lobby are forgotten, so a new
// member is accepted after more than the bound of peers has come and gone.
TEST_F(HostileHub, PeersThatLeftTheLobbyAreForgotten) {
  IOnlineNetworking* net = online->Networking();
  constexpr uint32_t kRound = 200;
  for (uint32_t round = 0; round < 7; ++round) {
    std::vector<uint64_t> members;
    for (uint32_t k = 0; k < kRound; ++k) members.push_back(OnlineUserId(1000 + round * kRound + k));
    hub.Send(0, LobbyWith(members));
    Settle();
    for (uint64_t member : members) ASSERT_TRUE(net->AcceptP2PSessionWithUser(member)) << "round " << round;
    hub.Send(0, LobbyWith({}));  // they leave
    Settle();
  }
  // One of the first round, gone, must be accepted afresh: its packets wait.
  int requests = 0;
  online->Callbacks().RegisterCallback(OnlineEventKind::P2PSessionRequest, [&](const OnlineEvent&) { ++requests; });
  uint32_t size = 0;
  EXPECT_FALSE(net->IsP2PPacketAvailable(&size, 0));
  hub.Send(0, HubPeerPacket{OnlineUserId(1000), 0, "late"});
  Settle();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(net->IsP2PPacketAvailable(&size, 0));
}

// The hub forgets the session while this user is in a lobby (the program stalled past its
// timeout): once logged on again, the backend asks for its place back.
TEST_F(HostileHub, LoggedOnAgainItAsksForItsLobbyPlaceBack) {
  hub.Send(0, LobbyWith({OnlineUserId(2)}));
  Settle();
  hub.Send(0, HubRefused{HubCode::NoSuchUser}, HubToken{1});
  bool welcomed = false;
  std::vector<HubJoinLobby> asked;
  hub.Receive([&](HubRequest& request) {
    if (std::holds_alternative<HubHello>(request.body) && !welcomed) {
      hub.Send(request.header.request, HubWelcome{kOwnUser, HubToken{2}, 5000});
      welcomed = true;
    }
    if (const auto* join = std::get_if<HubJoinLobby>(&request.body)) asked.push_back(*join);
  }, [&] {
    online->Callbacks();  // the backend runs only when pumped
    return !asked.empty();
  });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].lobby, kLobby);
}

// Name lists nobody asked for are dropped; an answer is taken only for the users asked; while
// the hub answers nothing at most 256 users are asked at once, and of the names answered the
// last 512 are kept.
TEST_F(HostileHub, OnlyAnswersToItsOwnQuestionsGiveNamesWithinABound) {
  IOnlineFriends* friends = online->Friends();
  std::vector<HubReplyBody> pushes;
  for (uint32_t n = 0; n < 2000; ++n) {
    HubNames names;
    for (uint32_t k = 0; k < 10; ++k) names.names.emplace_back(OnlineUserId(10000 + n * 10 + k), "pushed");
    pushes.push_back(names);
  }
  Flood(pushes);
  int kept = 0;
  for (uint32_t n = 0; n < 20000; ++n) kept += !friends->GetFriendPersonaName(OnlineUserId(10000 + n)).empty();
  EXPECT_EQ(kept, 0) << "names nobody asked for";

  // In a lobby with two others, the program asks their names; the answer names a third besides.
  const uint64_t ann = OnlineUserId(2), bob = OnlineUserId(3), cat = OnlineUserId(4);
  hub.Send(0, LobbyWith({ann, bob}));
  Settle();
  std::vector<HubRequest> asked;
  hub.Receive([&](HubRequest& request) {
    if (std::holds_alternative<HubWhois>(request.body)) asked.push_back(std::move(request));
  }, [&] { return !asked.empty(); });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(std::get<HubWhois>(asked[0].body).users, (std::vector<uint64_t>{ann, bob}));
  hub.Send(asked[0].header.request, HubNames{{{ann, "Ann"}, {bob, "Bob"}, {cat, "Cat"}}});
  Settle();
  EXPECT_EQ(friends->GetFriendPersonaName(ann), "Ann");
  EXPECT_EQ(friends->GetFriendPersonaName(bob), "Bob");
  EXPECT_EQ(friends->GetFriendPersonaName(cat), "") << "not asked";

  // Ten states of 249 new members each, all at once, none answered.
  hub.Take();
  for (uint32_t round = 0; round < 10; ++round) {
    std::vector<uint64_t> others;
    for (uint32_t k = 0; k < 249; ++k) others.push_back(OnlineUserId(50000 + round * 1000 + k));
    hub.Send(0, LobbyWith(others));
  }
  Settle();
  std::set<uint64_t> askedAtOnce;
  for (const HubRequest& request : hub.Take())
    if (const auto* whois = std::get_if<HubWhois>(&request.body)) askedAtOnce.insert(whois->users.begin(), whois->users.end());
  EXPECT_GT(askedAtOnce.size(), 0u);
  EXPECT_LE(askedAtOnce.size(), 256u);
}

// The names the hub answers with are kept up to a bound: the last ones are known, the oldest
// forgotten.
TEST_F(HostileHub, NamesAnsweredAreKeptUpToABound) {
  IOnlineFriends* friends = online->Friends();
  std::vector<uint64_t> answered;
  for (uint32_t round = 0; round < 4; ++round) {
    std::vector<uint64_t> others;
    for (uint32_t k = 0; k < 200; ++k) others.push_back(OnlineUserId(20000 + round * 1000 + k));
    hub.Send(0, LobbyWith(others));
    Settle();  // the program has asked for the names
    // Answers every question until each of this round's users is answered.
    std::set<uint64_t> left(others.begin(), others.end());
    hub.Receive([&](const HubRequest& request) {
      const auto* whois = std::get_if<HubWhois>(&request.body);
      if (!whois) return;
      HubNames names;
      for (uint64_t user : whois->users) {
        names.names.emplace_back(user, "User " + std::to_string(uint32_t(user)));
        if (left.erase(user)) answered.push_back(user);
      }
      hub.Send(request.header.request, names);
    }, [&] { return left.empty(); });
    ASSERT_TRUE(left.empty()) << "round " << round;
    Settle();
  }
  size_t known = 0;
  for (uint64_t user : answered) known += !friends->GetFriendPersonaName(user).empty();
  EXPECT_EQ(known, 512u);
  for (size_t i = answered.size() - 200; i < answered.size(); ++i)
    EXPECT_EQ(friends->GetFriendPersonaName(answered[i]), "User " + std::to_string(uint32_t(answered[i])));
}

// A client of the scripted hub logged on with token 1, its clock the test's.
class HubClientRelog : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(hub.Open());
    ASSERT_TRUE(client.Start(xk_Sockets_Posix(), hub.Endpoint(), 5, "Eve", HubToken{5}, now));
    ASSERT_TRUE(hub.Welcome(HubUserId(5), kFirst));
    Poll([&] { return client.LoggedOn(); });
    ASSERT_TRUE(client.LoggedOn());
  }
  // Polls the client until `done` (its clock moves a millisecond a poll, so no request is resent
  // meanwhile).
  template <typename Done>
  void Poll(Done done) {
    PollUntil(client, now, done);
  }
  // The hub forgets the session: the client, told so, says Hello again and is welcomed with
  // kSecond.
  void LogOnAgain(uint32_t refused) {
    hub.Send(refused, HubRefused{HubCode::NoSuchUser}, kFirst);
    Poll([&] { return !client.LoggedOn(); });
    ASSERT_TRUE(hub.Welcome(HubUserId(5), kSecond));
    Poll([&] { return client.LoggedOn(); });
    ASSERT_TRUE(client.LoggedOn());
  }
  // The requests the hub receives until it has `count`.
  std::vector<HubRequest> Receive(size_t count) {
    std::vector<HubRequest> received;
    hub.Receive([&](HubRequest& request) { received.push_back(std::move(request)); },
                [&] { return received.size() >= count; });
    return received;
  }
  // The replies the client hands over until one answers `request`.
  std::vector<HubReply> RepliesUntil(uint32_t request) {
    std::vector<HubReply> replies;
    Poll([&] {
      for (HubReply reply; client.TakeReply(&reply);) replies.push_back(std::move(reply));
      return std::any_of(replies.begin(), replies.end(), [&](const HubReply& r) { return r.header.request == request; });
    });
    return replies;
  }

  static constexpr HubToken kFirst{1}, kSecond{2};
  ScriptedHub hub;
  HubClient client;
  double now = 0;
};

// The hub forgets the session with requests pending that it may have carried out: once logged on
// again, the client sends again only the questions and lobby settings, and answers the lobby
// made, the invitation and the score as failed.
TEST_F(HubClientRelog, OnlyWhatIsHarmlessTwiceGoesAgainAfterLoggingOnAgain) {
  struct Asked {
    HubRequestBody body;
    bool again;
  };
  const Asked asked[] = {
      {HubCreateLobby{HubLobbyType::Public, 4}, false},
      {HubInvite{kLobby, OnlineUserId(6)}, false},
      {HubUploadScore{OnlineLobbyId(1), HubUploadMethod::ForceUpdate, 1532, {}}, false},
      {HubListLobbies{}, true},
      {HubJoinLobby{kLobby}, true},
      {HubSetLobbyData{kLobby, "NAME", "Eve's Game"}, true},
      {HubWhois{{OnlineUserId(6)}}, true},
  };
  std::map<uint32_t, bool> numbers;  // the request number and whether it is sent again
  for (const Asked& a : asked) {
    const uint32_t number = client.Request(a.body, now);
    ASSERT_NE(number, 0u);
    numbers[number] = a.again;
  }
  const std::vector<HubRequest> first = Receive(numbers.size());
  ASSERT_EQ(first.size(), numbers.size());
  ASSERT_NO_FATAL_FAILURE(LogOnAgain(first.back().header.request));

  const size_t again = size_t(std::count_if(numbers.begin(), numbers.end(), [](const auto& n) { return n.second; }));
  std::set<uint32_t> resent;
  for (const HubRequest& request : Receive(again)) {
    EXPECT_EQ(request.header.token, kSecond);
    resent.insert(request.header.request);
  }
  // The failures are handed over together, when the welcome comes.
  std::set<uint32_t> failed;
  const auto once = std::find_if(numbers.begin(), numbers.end(), [](const auto& n) { return !n.second; });
  ASSERT_NE(once, numbers.end());
  for (const HubReply& reply : RepliesUntil(once->first))
    if (const auto* refused = std::get_if<HubRefused>(&reply.body); refused && refused->code == HubCode::Failed)
      failed.insert(reply.header.request);
  for (const auto& [number, sentAgain] : numbers) {
    SCOPED_TRACE(number);
    EXPECT_EQ(resent.count(number), sentAgain ? 1u : 0u);
    EXPECT_EQ(failed.count(number), sentAgain ? 0u : 1u);
  }
}

// A refusal naming the token of the session already replaced is late: the client stays logged
// on. One naming the current token logs on again.
TEST_F(HubClientRelog, ALateRefusalOfTheOldTokenDoesNotLogOnAgain) {
  const uint32_t asked = client.Request(HubListLobbies{}, now);
  ASSERT_EQ(Receive(1).size(), 1u);
  ASSERT_NO_FATAL_FAILURE(LogOnAgain(asked));
  ASSERT_EQ(Receive(1).size(), 1u) << "the question again";

  // Late refusals of the first session, then a mark the client hands over behind them.
  hub.Send(asked, HubRefused{HubCode::NoSuchUser}, kFirst);
  hub.Send(0, HubRefused{HubCode::NoSuchUser}, kFirst);
  hub.Send(0, HubInvitation{kLobby, 0});
  Poll([&] {
    for (HubReply reply; client.TakeReply(&reply);)
      if (std::holds_alternative<HubInvitation>(reply.body)) return true;
    return false;
  });
  EXPECT_TRUE(client.LoggedOn());
  for (const HubRequest& request : hub.Take()) EXPECT_FALSE(std::holds_alternative<HubHello>(request.body));

  hub.Send(asked, HubRefused{HubCode::NoSuchUser}, kSecond);
  Poll([&] { return !client.LoggedOn(); });
  EXPECT_EQ(client.State(), HubClientState::LoggingOn);
}

} // namespace
} // namespace XK::HubTest
