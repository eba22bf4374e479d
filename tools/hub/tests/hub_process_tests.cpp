// The real daemon and users of the `hub` backend, each a process of its own, on loopback with
// the port taken from the hub's port file.
#include "tools/hub/tests/hub_processes.h"
#include "tools/hub/tests/hub_waits.h"

#include "platform/online/hub/hub_client.h"
#include "platform/online/hub/hub_codec.h"
#include "platform/online/hub/hub_protocol.h"
#include "platform/sockets/sockets.h"
#include "testsupport/temp_dir.h"
#include "tools/hub/hub_link.h"

#include <filesystem>
#include <memory>
#include <sstream>

#ifndef XK_HUB_PROGRAM
#error "XK_HUB_PROGRAM names the built daemon"
#endif
#ifndef XK_HUB_TEST_USER
#error "XK_HUB_TEST_USER names the built test user"
#endif

namespace XK::HubTest {
namespace {

std::string Id(uint32_t account) { return std::to_string(OnlineUserId(account)); }

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

class HubProcesses : public ::testing::Test {
protected:
  // `blocked`: signals the hub starts with blocked, as a service manager may leave them.
  void StartHub(const std::vector<std::string>& extra = {}, int fixedPort = 0, const std::vector<int>& blocked = {}) {
    const std::string portFile = (dir.Path() / "port").string();
    std::filesystem::remove(portFile);
    std::vector<std::string> argv = {XK_HUB_PROGRAM, "--port", std::to_string(fixedPort), "--port-file", portFile,
                                     "--data-dir", (dir.Path() / "data").string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    hub = std::make_unique<ChildProcess>(argv, blocked);
    ASSERT_TRUE(hub->Running());
    port = WaitForPortFile(portFile);
    ASSERT_GT(port, 0) << "the hub wrote no port file";
  }
  // User `number`, its command line ending in `switches`.
  std::unique_ptr<ChildProcess> User(int number, const std::vector<std::string>& switches = {}) {
    std::vector<std::string> argv = {XK_HUB_TEST_USER, "127.0.0.1:" + std::to_string(port), std::to_string(number)};
    argv.insert(argv.end(), switches.begin(), switches.end());
    auto user = std::make_unique<ChildProcess>(argv);
    const std::string ready = user->ReadLine();
    EXPECT_EQ(ready.rfind("ready ", 0), 0u) << "user " << number << ": " << ready;
    userPorts[number] = ready.size() > 6 ? std::atoi(ready.c_str() + 6) : 0;
    return user;
  }
  // User 1's lobby as the game publishes it: ten keys.
  std::string CreateGameLobby(ChildProcess& host, const char* type) {
    const std::vector<std::string> created = Words(host.Ask("create 4"));
    EXPECT_EQ(created.size(), 2u);
    const std::pair<const char*, std::string> keys[] = {
        {"NAME", "Player 1's Game "}, {"GAME_TYPE", type}, {"MAX_PLAYER", "4"}, {"MAX_MEMBER", "4"},
        {"CURRENT_AIPLAYERS", "0"}, {"PUBLIC_SLOTS", "3"}, {"ELO_STAT", "1500"},
        {"GAME_VARIANT", "1,0,0,0,0,0"}, {"MATCH_TYPE", "MATCH_TYPE_PLAYER"}, {"MAP_TYPE", "World"},
    };
    for (const auto& [key, value] : keys) EXPECT_EQ(host.Ask(std::string("data ") + key + " " + value), "ok");
    return created.size() == 2 ? created[1] : "";
  }

  XK::Test::TempDir dir;
  std::unique_ptr<ChildProcess> hub;
  int port = 0;
  std::map<int, int> userPorts;
};

TEST_F(HubProcesses, ListsJoinsAndInvitationsBetweenThreeUsers) {
  StartHub();
  auto one = User(1), two = User(2), three = User(3);
  const std::string lobby = CreateGameLobby(*one, "Classic");
  CreateGameLobby(*three, "World Conquest");
  EXPECT_EQ(two->Ask("list Classic"), "lobbies 1 " + lobby);

  EXPECT_EQ(one->Ask("joinable 0"), "ok");
  EXPECT_EQ(two->Ask("list Classic"), "lobbies 0");
  EXPECT_EQ(two->Ask("join " + lobby), "enter 3 1") << "a closed lobby answers NotAllowed and locked";
  EXPECT_EQ(one->Ask("members"), "members " + Id(1));

  EXPECT_EQ(one->Ask("invite " + Id(3)), "ok");
  EXPECT_EQ(three->Ask("waitinvite 3000"), "invite " + lobby + " " + Id(1) + " Player 1");
}

// User 1 hosts a network session; the invitation reaches the game's hook on user 3, and user 3,
// started again with the lobby on its command line as an invitation starts the game, joins it
// through the session handshake. A lobby id that is no lobby's reaches no one.
TEST_F(HubProcesses, AnInvitationJoinsThroughConnectLobby) {
  StartHub();
  auto one = User(1), three = User(3);
  const std::vector<std::string> hosted = Words(one->Ask("host Classic"));
  ASSERT_EQ(hosted.size(), 2u);
  ASSERT_EQ(hosted[0], "hosted");
  const std::string lobby = hosted[1];
  EXPECT_EQ(three->Ask("invited"), "invited 0");
  EXPECT_EQ(one->Ask("invite " + Id(3)), "ok");
  EXPECT_EQ(three->Ask("waitinvite 3000"), "invite " + lobby + " " + Id(1) + " Player 1");
  EXPECT_EQ(three->Ask("invited"), "invited " + lobby);
  three->Send("quit");
  ASSERT_TRUE(three->WaitForExit());

  three = User(3, {"-window", "+connect_lobby", lobby});
  EXPECT_EQ(three->Ask("invited"), "invited " + lobby);
  EXPECT_EQ(three->Ask("joininvited", 30000), "joined 0 " + Id(1));
  EXPECT_EQ(one->Ask("session 5000"), "session 2 1");
  EXPECT_EQ(three->Ask("session 5000"), "session 2 1");

  for (const std::string& bad : {lobby + "x", Id(1), std::string("-1")}) {
    auto four = User(4, {"+connect_lobby", bad});
    EXPECT_EQ(four->Ask("invited"), "invited 0") << bad;
    four->Send("quit");
    EXPECT_TRUE(four->WaitForExit());
  }
}

// The game's guaranteed ordered messages between two processes over the hub's relay, which loses
// a fifth of the peer packets: the handshake completes and 2,000 messages each way arrive once
// each, in order, every one acknowledged.
TEST_F(HubProcesses, TwoThousandOrderedMessagesEachWayThroughTwentyPercentHubLoss) {
  StartHub({"--test-loss", "20", "--test-seed", "11"});
  auto one = User(1), two = User(2);
  const std::vector<std::string> hosted = Words(one->Ask("host Classic"));
  ASSERT_EQ(hosted.size(), 2u);
  EXPECT_EQ(two->Ask("invited"), "invited 0");  // its session waits for an invitation
  EXPECT_EQ(one->Ask("invite " + Id(2)), "ok");
  EXPECT_EQ(two->Ask("waitinvite 3000").rfind("invite " + hosted[1], 0), 0u);
  ASSERT_EQ(two->Ask("joininvited", 40000), "joined 0 " + Id(1));
  ASSERT_EQ(one->Ask("session 10000"), "session 2 1");
  ASSERT_EQ(two->Ask("session 10000"), "session 2 1");
  one->Send("stream 2000 30000");
  two->Send("stream 2000 30000");
  EXPECT_EQ(one->ReadLine(35000), "streamed 2000 1 0 0");
  EXPECT_EQ(two->ReadLine(35000), "streamed 2000 1 0 0");
}

TEST_F(HubProcesses, TheControlCommandListsAndInvites) {
  StartHub();
  auto one = User(1), three = User(3);
  const std::string lobby = CreateGameLobby(*one, "Classic");
  auto control = [&](const std::string& command) {
    const std::string line = std::string(XK_HUB_PROGRAM) + " control " + command + " --port-file '" +
                             (dir.Path() / "port").string() + "' --data-dir '" + (dir.Path() / "data").string() + "' 2>&1";
    std::string out;
    if (FILE* pipe = popen(line.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
      EXPECT_EQ(pclose(pipe), 0) << out;
    }
    return out;
  };
  const std::string users = control("users");
  EXPECT_NE(users.find("account 1 \"Player 1\""), std::string::npos) << users;
  EXPECT_NE(users.find("account 3 \"Player 3\""), std::string::npos) << users;
  const std::string lobbies = control("lobbies");
  EXPECT_NE(lobbies.find("members 1/4 joinable"), std::string::npos) << lobbies;
  EXPECT_NE(lobbies.find("  GAME_TYPE=Classic"), std::string::npos) << lobbies;
  EXPECT_EQ(control("invite " + lobby + " 3"), "invitation sent\n");
  EXPECT_EQ(three->Ask("waitinvite 3000"), "invite " + lobby + " 0 ");
}

TEST_F(HubProcesses, AKilledUserLeavesItsLobbyAfterTheTimeout) {
  StartHub({"--timeout", "0.5"});
  auto one = User(1), two = User(2);
  const std::string lobby = CreateGameLobby(*one, "Classic");
  EXPECT_EQ(two->Ask("join " + lobby), "enter 1 0");
  EXPECT_EQ(one->Ask("members"), "members " + Id(1) + " " + Id(2));
  two->Kill();
  EXPECT_EQ(one->Ask("waitmembers 1 20000", 25000), "members " + Id(1));
}

// 10,000 packets of 1200 bytes from user 2 to user 3, in batches of 40 so no socket buffer on
// the way overflows on a busy machine: before the next batch goes, user 3 drains what `link`
// (the same seeded draws as the hub's test link) lets through of this one.
std::string SendInBatches(ChildProcess& from, ChildProcess& to, const HubLinkSettings& settings) {
  constexpr int kBatch = 40;
  HubLink link(settings);
  int expected = 0;
  const HubLink::SendFunction count = [&](const SocketEndpoint&, const uint8_t*, size_t) { ++expected; };
  for (int sent = 0; sent < 10000; sent += kBatch) {
    EXPECT_EQ(from.Ask("send " + Id(3) + " " + std::to_string(kBatch) + " 1200"), "sent " + std::to_string(kBatch));
    for (int i = 0; i < kBatch; ++i) link.Submit({}, nullptr, 0, 0.0, count);
    to.Ask("drain " + std::to_string(expected) + " 1000");
  }
  return to.Ask("drain 10000 300");
}

// Users 2 and 3 in one lobby of user 2's (the relay carries packets only within a lobby); its id.
std::string Meet(ChildProcess& two, ChildProcess& three) {
  const std::vector<std::string> created = Words(two.Ask("create 4"));
  EXPECT_EQ(created.size(), 2u);
  if (created.size() != 2) return "";
  EXPECT_EQ(three.Ask("join " + created[1]), "enter 1 0");
  return created[1];
}

TEST_F(HubProcesses, PeerPacketsArriveWholeStampedAndWithinTheSizeLimit) {
  StartHub();
  auto two = User(2), three = User(3);
  Meet(*two, *three);
  EXPECT_EQ(SendInBatches(*two, *three, {}), "received 10000 unique 10000 from " + Id(2));
  EXPECT_EQ(two->Ask("send " + Id(3) + " 1 1201"), "sent 0");
  EXPECT_EQ(two->Ask("send " + Id(3) + " 1 0"), "sent 0");
}

TEST_F(HubProcesses, TheTestLinkLosesTheShareItIsAskedTo) {
  StartHub({"--test-loss", "20", "--test-seed", "7"});
  auto two = User(2), three = User(3);
  Meet(*two, *three);
  const std::vector<std::string> received = Words(SendInBatches(*two, *three, {0.2, 0.0, 0.0, 7}));
  ASSERT_GE(received.size(), 2u);
  const double loss = 100.0 * (10000 - std::stoi(received[1])) / 10000;
  EXPECT_NEAR(loss, 20.0, 2.0);
}

TEST_F(HubProcesses, NoOneCanSendAsAnotherUser) {
  StartHub();
  auto two = User(2), three = User(3);
  const std::string lobby = Meet(*two, *three);
  // A client of the test's own logs on as user 4, joins the lobby and tries to pass packets off
  // as user 2's.
  HubClient mallory;
  double now = 0;
  ASSERT_TRUE(mallory.Start(xk_Sockets_Posix(), {{127, 0, 0, 1}, uint16_t(port)}, 4, "Mallory", HubToken{4}, now));
  ASSERT_TRUE(PollUntil(mallory, now, [&] { return mallory.LoggedOn(); }));
  const uint32_t joining = mallory.Request(HubJoinLobby{std::stoull(lobby)}, now);
  bool joined = false;
  PollUntil(mallory, now, [&] {
    for (HubReply reply; mallory.TakeReply(&reply);)
      if (const auto* result = std::get_if<HubResult>(&reply.body); result && reply.header.request == joining)
        joined = result->code == HubCode::Ok;
    return joined;
  });
  ASSERT_TRUE(joined);
  int error = 0;
  auto raw = xk_Sockets_Posix()->OpenUdp({{127, 0, 0, 1}, 0}, &error);
  ASSERT_TRUE(raw);
  auto sendReply = [&](const SocketEndpoint& to, const HubReplyBody& body) {
    HubWriter w;
    ASSERT_TRUE(HubWriteReply(HubHeader{}, body, &w));
    raw->SendTo(to, w.Data(), w.Size());
  };
  const SocketEndpoint hubEndpoint{{127, 0, 0, 1}, uint16_t(port)};
  // A relayed-packet datagram naming user 2, to the hub and straight to user 3; a send with a
  // made-up token; then the only honest packet.
  sendReply(hubEndpoint, HubPeerPacket{OnlineUserId(2), 0, "forged"});
  sendReply({{127, 0, 0, 1}, uint16_t(userPorts[3])}, HubPeerPacket{OnlineUserId(2), 0, "forged"});
  HubHeader guessed;
  guessed.token[0] = 1;
  HubWriter w;
  ASSERT_TRUE(HubWriteRequest(guessed, HubPeerSend{OnlineUserId(3), 0, "forged"}, &w));
  raw->SendTo(hubEndpoint, w.Data(), w.Size());
  ASSERT_TRUE(mallory.SendPeer(OnlineUserId(3), "honest", 6));
  EXPECT_EQ(three->Ask("drain 2 1000"), "received 1 unique 1 from " + Id(4));
}

TEST_F(HubProcesses, LeaderboardsRankFiveUsersAndSurviveARestart) {
  StartHub();
  const int scores[] = {300, 500, 100, 400, 200};
  for (int i = 0; i < 5; ++i) {
    auto user = User(i + 1);
    EXPECT_EQ(user->Ask("upload STATS_GAMES_WON " + std::to_string(scores[i])).rfind("uploaded ", 0), 0u);
  }
  const std::string expected = "entries 5 1:Player 2:500 2:Player 4:400 3:Player 1:300 4:Player 5:200 5:Player 3:100";
  {
    auto reader = User(6);
    EXPECT_EQ(reader->Ask("global STATS_GAMES_WON 1 10"), expected);
  }
  const int firstPort = port;
  hub->Kill(SIGTERM);
  StartHub({}, firstPort);
  auto reader = User(6);
  EXPECT_EQ(reader->Ask("global STATS_GAMES_WON 1 10"), expected);
}

// Either stop signal ends the hub at once, even when it started with both blocked, and it closes
// its leaderboards file: no write-ahead log is left and the score is there after a restart.
class HubStopSignal : public HubProcesses, public ::testing::WithParamInterface<int> {};

TEST_P(HubStopSignal, EndsTheHubWithItsDataWritten) {
  StartHub({}, 0, {SIGTERM, SIGINT});
  {
    auto user = User(1);
    EXPECT_EQ(user->Ask("upload STATS_GAMES_WON 700").rfind("uploaded ", 0), 0u);
  }
  hub->Signal(GetParam());
  ASSERT_TRUE(hub->WaitForExit(3000)) << "the hub runs on after " << strsignal(GetParam());
  EXPECT_EQ(hub->ExitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "data" / "leaderboards.sqlite-wal"));
  StartHub();
  auto reader = User(2);
  EXPECT_EQ(reader->Ask("global STATS_GAMES_WON 1 10"), "entries 1 1:Player 1:700");
}

INSTANTIATE_TEST_SUITE_P(Signals, HubStopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "Term" : "Interrupt"); });

} // namespace
} // namespace XK::HubTest
