// Who the hub lets in and what it costs them: a Hello is weighed only once its sender echoes the
// hub's challenge, one address holds a few sessions, new accounts are paced per address and
// capped, and accounts never used after their claim can be pruned.
#include "testsupport/temp_dir.h"
#include "tools/hub/hub_leaderboards.h"
#include "tools/hub/tests/hub_test_support.h"

#include <memory>

namespace XK::HubTest {
namespace {

SocketEndpoint At(uint8_t machine, uint16_t port) { return {{10, 0, 0, machine}, port}; }

HubCode CodeOf(const std::vector<HubReply>& replies) {
  if (replies.size() != 1) return HubCode::BadRequest;
  if (std::holds_alternative<HubWelcome>(replies[0].body)) return HubCode::Ok;
  if (const auto* refused = std::get_if<HubRefused>(&replies[0].body)) return refused->code;
  return HubCode::BadRequest;
}

int64_t g_wallClock = 1'800'000'000;
int64_t WallClock() { return g_wallClock; }

class HubAdmission : public HubFixture {
public:
  explicit HubAdmission(const HubSettings& settings = Settings(), HubLeaderboards* boards = nullptr)
      : HubFixture(boards, settings) {}
  static HubSettings Settings() {
    HubSettings settings = MakeSettings();
    const HubSettings defaults;
    settings.maxSessionsPerAddress = defaults.maxSessionsPerAddress;
    settings.accountClaimSeconds = defaults.accountClaimSeconds;
    settings.wallClock = WallClock;
    return settings;
  }
  // A Hello for the account from the endpoint; a welcomed session stays unless `leave`.
  HubCode Hello(const SocketEndpoint& from, uint32_t account, double now = 1.0, const HubToken& secret = {},
                bool leave = false) {
    User user;
    user.endpoint = from;
    const auto replies = Ask(user, HubHello{account, "Mallory", secret == HubToken{} ? SecretOf(account) : secret}, now);
    const HubCode code = CodeOf(replies);
    if (code == HubCode::Ok && leave) {
      user.token = std::get<HubWelcome>(replies[0].body).token;
      Ask(user, HubBye{}, now);
    }
    return code;
  }
  HubCode HelloAndBye(const SocketEndpoint& from, uint32_t account, double now = 1.0, const HubToken& secret = {}) {
    return Hello(from, account, now, secret, true);
  }
};

// Another hub with settings of its own, inside a test.
class OtherHub final : public HubAdmission {
public:
  using HubAdmission::HubAdmission;
  void TestBody() override {}
};

// A Hello that does not echo the challenge of its own endpoint, in time, holds nothing.
TEST_F(HubAdmission, AHelloTakesNothingUntilItsSenderEchoesTheChallenge) {
  User spoofer;
  spoofer.endpoint = At(1, 5000);
  const auto first = Ask(spoofer, HubHello{1, "Mallory", SecretOf(99)}, 1.0, 0, false);
  ASSERT_EQ(first.size(), 1u);
  const auto* challenge = std::get_if<HubChallenge>(&first[0].body);
  ASSERT_NE(challenge, nullptr);
  struct Case {
    const char* name;
    SocketEndpoint from;
    HubToken token;
    double now;
  };
  const Case cases[] = {
      {"no token", At(1, 5000), HubToken{}, 1.0},
      {"a guessed token", At(1, 5000), HubToken{1, 2, 3}, 1.0},
      {"another port's challenge", At(1, 5001), challenge->challenge, 1.0},
      {"another machine's challenge", At(2, 5000), challenge->challenge, 1.0},
      {"its own challenge, two minutes late", At(1, 5000), challenge->challenge, 121.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    User user;
    user.endpoint = c.from;
    user.token = c.token;
    const auto replies = Ask(user, HubHello{1, "Mallory", SecretOf(99)}, c.now, 0, false);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<HubChallenge>(replies[0].body));
  }
  EXPECT_EQ(state.UserCount(), 0u);
  EXPECT_EQ(state.Counters().challenged, 6u);
  // Nothing claimed account 1: its owner's secret is still the first.
  EXPECT_EQ(Hello(Loopback(40001), 1), HubCode::Ok);
  // The challenge answers for its window and the next one.
  spoofer.token = challenge->challenge;
  EXPECT_EQ(CodeOf(Ask(spoofer, HubHello{2, "Mallory", SecretOf(2)}, 50.0, 0, false)), HubCode::Ok);
}

// Many sockets of one machine: a handful of sessions, the rest refused, and everyone else still
// gets in; a LAN café sets a higher limit.
TEST_F(HubAdmission, OneAddressHoldsAFewSessionsAndOthersStillGetIn) {
  struct Case {
    const char* name;
    size_t perAddress;
    int sockets;
  };
  for (const Case c : {Case{"default", 8, 1100}, Case{"a LAN cafe", 64, 200}, Case{"one each", 1, 3}}) {
    SCOPED_TRACE(c.name);
    HubSettings settings = Settings();
    settings.maxSessionsPerAddress = c.perAddress;
    settings.maxUsers = 1024;
    settings.accountClaimSeconds = 0;
    OtherHub hub(settings);
    size_t welcomed = 0, busy = 0;
    for (int i = 0; i < c.sockets; ++i) {
      const HubCode code = hub.Hello(At(1, uint16_t(20000 + i)), uint32_t(1000 + i));
      welcomed += code == HubCode::Ok;
      busy += code == HubCode::AddressBusy;
    }
    EXPECT_EQ(welcomed, std::min<size_t>(c.perAddress, size_t(c.sockets)));
    EXPECT_EQ(busy, size_t(c.sockets) - welcomed);
    for (uint8_t machine = 2; machine < 6; ++machine) EXPECT_EQ(hub.Hello(At(machine, 27000), machine), HubCode::Ok);
  }
  // A session that ends frees its place.
  User first = LogOnFrom(At(7, 1), 1, "Ann");
  for (uint16_t port = 2; port <= 8; ++port) EXPECT_EQ(Hello(At(7, port), port), HubCode::Ok);
  EXPECT_EQ(Hello(At(7, 9), 9), HubCode::AddressBusy);
  Ask(first, HubBye{});
  EXPECT_EQ(Hello(At(7, 9), 1), HubCode::Ok);
}

// A storm of new accounts from one address gets the burst, then one per period; another address
// is not held back, and known accounts log on whatever the storm.
TEST_F(HubAdmission, NewAccountsArePacedPerAddress) {
  const SocketEndpoint storm = At(1, 5000);
  int made = 0;
  for (uint32_t account = 100; account < 20100; ++account) {
    const HubCode code = HelloAndBye(storm, account, 1.0 + account * 1e-4);
    ASSERT_TRUE(code == HubCode::Ok || code == HubCode::SlowDown) << int(code);
    made += code == HubCode::Ok;
  }
  EXPECT_EQ(made, 8) << "the burst, within the storm's two seconds";
  EXPECT_EQ(state.Counters().claimsRefused, 20000u - 8u);
  EXPECT_EQ(HelloAndBye(storm, 100, 3.0), HubCode::Ok) << "an account it made logs on again";
  EXPECT_EQ(HelloAndBye(At(2, 5000), 50000, 3.0), HubCode::Ok) << "another address";
  EXPECT_EQ(HelloAndBye(storm, 60000, 33.5), HubCode::Ok) << "one more after its period";
  EXPECT_EQ(HelloAndBye(storm, 60001, 34.0), HubCode::SlowDown);
}

TEST_F(HubAdmission, TheOperatorCapsAndPrunesUnusedAccounts) {
  HubSettings settings = Settings();
  settings.maxAccounts = 4;
  auto run = [&](HubLeaderboards* boards) {
    OtherHub hub(settings, boards);
    g_wallClock = 1'800'000'000;
    EXPECT_EQ(hub.HelloAndBye(At(1, 1), 1), HubCode::Ok);  // claimed, never used again
    EXPECT_EQ(hub.HelloAndBye(At(1, 2), 2), HubCode::Ok);
    EXPECT_EQ(hub.HelloAndBye(At(1, 2), 2), HubCode::Ok);  // a second log-on uses it
    EXPECT_EQ(hub.Hello(At(1, 3), 3), HubCode::Ok);        // still logged on
    g_wallClock += 9 * 86400;
    EXPECT_EQ(hub.HelloAndBye(At(1, 4), 4), HubCode::Ok);  // claimed lately
    EXPECT_EQ(hub.HelloAndBye(At(2, 1), 5), HubCode::AccountsFull);
    EXPECT_EQ(hub.HelloAndBye(At(2, 2), 2), HubCode::Ok) << "a known account still logs on";
    User operatorUser;
    operatorUser.endpoint = Loopback(45000);
    HubControl prune;
    prune.key[0] = 0x5A;
    prune.command = HubControlCommand::PruneAccounts;
    prune.a = 7;
    const auto replies = hub.Ask(operatorUser, prune);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::get<HubControlReply>(replies[0].body).lines,
              std::vector<std::string>{"pruned 1 accounts unused for 7 days since their first log-on; 3 kept"});
    // The pruned number is free again; the others keep their secrets.
    EXPECT_EQ(hub.HelloAndBye(At(3, 1), 1, 1.0, SecretOf(77)), HubCode::Ok);
    for (uint32_t account : {2u, 4u}) EXPECT_EQ(hub.HelloAndBye(At(3, 2), account, 1.0, SecretOf(77)), HubCode::WrongSecret);
    EXPECT_EQ(hub.HelloAndBye(At(1, 3), 3), HubCode::Ok) << "the live account kept its secret";
  };
  {
    SCOPED_TRACE("in memory");
    run(nullptr);
  }
  {
    SCOPED_TRACE("in the leaderboards file");
    XK::Test::TempDir dir;
    HubLeaderboards boards;
    std::string error;
    ASSERT_TRUE(boards.Open((dir.Path() / "boards.sqlite").string(), &error)) << error;
    run(&boards);
  }
}

} // namespace
} // namespace XK::HubTest
