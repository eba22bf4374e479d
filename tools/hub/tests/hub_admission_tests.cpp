// Who the hub lets in and what it costs them: a Hello is weighed only once its sender echoes the
// hub's challenge, one address and one address block hold a few sessions, new accounts are paced
// per address, per block and for the whole hub and capped, a share of the sessions is kept for
// the players who have played before, refusals leave no records, and accounts never used after
// their claim can be pruned.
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
    settings.admission = HubAdmissionSettings{};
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
    HubSettings settings = MakeSettings();
    settings.admission.maxSessionsPerAddress = c.perAddress;
    settings.admission.maxSessionsPerBlock = 100;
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

// The `n`th address of a party spread over address blocks: ten /24s of 10.1.0.0/16, or the
// loopback range (one machine however many of its addresses it uses).
SocketEndpoint Spread(bool loopback, int n, uint16_t port = 30000) {
  if (loopback) return {{127, 0, uint8_t(n / 250), uint8_t(1 + n % 250)}, port};
  return {{10, 1, uint8_t(n % 10), uint8_t(1 + n / 10)}, port};
}

// One machine with sockets on many addresses holds its block's sessions and no more; a party
// spread over ten blocks holds ten blocks' worth. A player who has played here before, from
// another block or from the flooded block's first address (on loopback: another local player),
// and a new player from another block still get in.
TEST_F(HubAdmission, ManyAddressesOfOneBlockHoldTheBlocksSessions) {
  struct Case {
    const char* name;
    bool loopback;
    int addresses, socketsEach;
    size_t held;
  };
  const Case cases[] = {
      {"138 loopback addresses, 8 sockets each", true, 138, 8, 64},
      {"25 addresses of each of ten /24s, 8 sockets each", false, 250, 8, 640},
      {"2,500 addresses over ten /24s", false, 2500, 1, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HubSettings settings = MakeSettings();
    settings.admission.maxSessionsPerAddress = HubAdmissionSettings{}.maxSessionsPerAddress;
    settings.admission.maxSessionsPerBlock = HubAdmissionSettings{}.maxSessionsPerBlock;
    OtherHub hub(settings);
    const SocketEndpoint returning{{192, 168, 7, 10}, 27000}, newcomer{{192, 168, 8, 20}, 27000};
    const SocketEndpoint returningInTheBlock = Spread(c.loopback, 0, 27000);
    ASSERT_EQ(hub.HelloAndBye(returning, 1), HubCode::Ok);
    ASSERT_EQ(hub.HelloAndBye(returningInTheBlock, 3), HubCode::Ok);
    size_t held = 0;
    for (int a = 0; a < c.addresses; ++a)
      for (int k = 0; k < c.socketsEach; ++k)
        held += hub.Hello(Spread(c.loopback, a, uint16_t(30000 + k)), uint32_t(1000 + a * 8 + k)) == HubCode::Ok;
    EXPECT_EQ(held, c.held);
    EXPECT_EQ(hub.Hello(returning, 1), HubCode::Ok) << "the player who has played before";
    EXPECT_EQ(hub.Hello(returningInTheBlock, 3), HubCode::Ok) << "the player who has played before, in the block";
    EXPECT_EQ(hub.Hello(newcomer, 2), HubCode::Ok) << "a new player from another block";
  }
}

// 20,000 claims in 8 s from many addresses of one block (2,500 of the loopback range, the 250 of a
// /24) make the block's allowance of accounts; a player who has played before and a new player from
// another block still get in.
TEST_F(HubAdmission, ClaimsFromManyAddressesOfOneBlockArePacedAsOne) {
  for (const bool loopback : {true, false}) {
    SCOPED_TRACE(loopback ? "loopback" : "a /24");
    OtherHub hub(Settings());
    const SocketEndpoint returning{{192, 168, 7, 10}, 27000}, newcomer{{192, 168, 8, 20}, 27000};
    ASSERT_EQ(hub.HelloAndBye(returning, 1), HubCode::Ok);
    const int addresses = loopback ? 2500 : 250;
    int made = 0;
    for (int i = 0; i < 20000; ++i) {
      const SocketEndpoint from = loopback ? Spread(true, i % addresses) : SocketEndpoint{{10, 1, 0, uint8_t(1 + i % addresses)}, 30000};
      made += hub.HelloAndBye(from, uint32_t(1000 + i), 1.0 + i * 8.0 / 20000) == HubCode::Ok;
    }
    const HubClaimPace pace = HubAdmissionSettings{}.blockClaims;
    EXPECT_EQ(made, int(pace.burst + 8.0 / pace.seconds));
    EXPECT_EQ(hub.Hello(returning, 1, 9.0), HubCode::Ok) << "the player who has played before";
    EXPECT_EQ(hub.Hello(newcomer, 2, 9.0), HubCode::Ok) << "a new player from another block";
  }
}

// The whole hub makes its allowance of accounts a minute, however many blocks ask.
TEST_F(HubAdmission, TheHubMakesItsAllowanceOfAccountsAMinute) {
  const HubClaimPace pace = HubAdmissionSettings{}.hubClaims;
  int made = 0;
  for (int i = 0; i < 2500; ++i) made += HelloAndBye(Spread(false, i), uint32_t(1000 + i), 1.0 + i * 8.0 / 2500) == HubCode::Ok;
  EXPECT_NEAR(made, pace.burst + 8.0 / pace.seconds, 1.0);
  EXPECT_EQ(HelloAndBye(At(1, 1), 1, 9.0), HubCode::SlowDown);
  EXPECT_EQ(HelloAndBye(At(1, 1), 1, 9.0 + pace.seconds), HubCode::Ok);
}

// A pace below one account a minute still lets one in at once and one more every 1/rate minutes.
TEST_F(HubAdmission, AHubPaceBelowOneAMinuteAdmitsOneAccountPerPeriod) {
  for (const double perMinute : {0.5, 0.1}) {
    SCOPED_TRACE(perMinute);
    HubSettings settings = Settings();
    settings.admission.hubClaims = HubClaimsPerMinute(perMinute);
    OtherHub hub(settings);
    const double period = 60.0 / perMinute;
    EXPECT_EQ(hub.HelloAndBye(Spread(false, 0), 1000, 1.0), HubCode::Ok);
    EXPECT_EQ(hub.HelloAndBye(Spread(false, 1), 1001, 2.0), HubCode::SlowDown);
    EXPECT_EQ(hub.HelloAndBye(Spread(false, 2), 1002, period), HubCode::SlowDown);
    EXPECT_EQ(hub.HelloAndBye(Spread(false, 3), 1003, 1.0 + period), HubCode::Ok);
  }
}

// New accounts take at most the places the known players' share leaves; the players who have
// played here before still log on up to the hub's limit.
TEST_F(HubAdmission, PlayersWhoHavePlayedBeforeKeepTheirShare) {
  HubSettings settings = MakeSettings();
  settings.maxUsers = 8;
  settings.knownSharePercent = 25;
  OtherHub hub(settings);
  for (uint32_t account : {1u, 2u}) ASSERT_EQ(hub.HelloAndBye(At(7, uint16_t(account)), account), HubCode::Ok);
  int welcomed = 0;
  for (int i = 0; i < 100; ++i) {
    const HubCode code = hub.Hello(Spread(false, i), uint32_t(1000 + i));
    ASSERT_TRUE(code == HubCode::Ok || code == HubCode::HubFull) << int(code);
    welcomed += code == HubCode::Ok;
  }
  EXPECT_EQ(welcomed, 6);
  for (uint32_t account : {1u, 2u}) EXPECT_EQ(hub.Hello(At(7, uint16_t(account)), account), HubCode::Ok);
  EXPECT_EQ(hub.Hello(At(7, 3), 3), HubCode::HubFull);
}

// Hellos refused from 100,000 addresses (another secret, a claim past the hub's allowance, an
// account another endpoint holds) leave no record; the records of a claim go once its allowance
// is whole again, and a session's with the session.
TEST_F(HubAdmission, RefusedHellosLeaveNoRecords) {
  HubSettings settings = Settings();
  settings.timeoutSeconds = 10000;
  settings.admission.hubClaims = {2, 60.0};
  OtherHub hub(settings);
  ASSERT_EQ(hub.Hello(At(1, 1), 1), HubCode::Ok);
  ASSERT_EQ(hub.HelloAndBye(At(2, 1), 2), HubCode::Ok);
  const auto summary = [&] { return hub.state.DescribeUsers(1.0).back(); };
  const std::string before = summary();
  const HubCode expected[] = {HubCode::WrongSecret, HubCode::SlowDown, HubCode::UserBusy};
  for (int i = 0; i < 100000; ++i) {
    const SocketEndpoint from{{10, uint8_t(2 + i / 65536), uint8_t(i / 256), uint8_t(i)}, 30000};
    const uint32_t account = i % 3 == 0 ? 2 : i % 3 == 1 ? uint32_t(1000 + i) : 1;
    ASSERT_EQ(hub.Hello(from, account, 1.0, SecretOf(account + 1)), expected[i % 3]) << i;
  }
  EXPECT_EQ(summary(), before);
  hub.state.Expire(400.0);
  EXPECT_EQ(hub.state.DescribeUsers(400.0).back(),
            "1 of 1024 sessions, 1 of them of accounts made by their own log-on; records kept: 1 by address, 1 by "
            "address block");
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
