/*
 * Checks the settings and debug aids of a network context: numbered options, sync dump names,
 * bandwidth figures, the bundle limit, and the debug break and sync dump requests sent between
 * machines. Some tests use a single context on a ManualClock, others a SimNet whose clock they
 * move by hand to get past time limits. Hooks that record calls capture nothing and write through
 * a global pointer, which the test aims at its own local record and clears at the end.
 */
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace XK;
using namespace XK::nettest;

namespace {

TEST(NetOptions, ValuesAreClampedAndReadBack) {
  ManualClock clock;
  auto ctx = MakeContext(&clock);
  struct Case {
    int option, value, stored;
  } cases[] = {{1, 150, 100}, {1, -5, 0}, {1, 30, 30}, {2, 101, 100}, {3, 5000, 1000}, {3, -1, 0},
               {4, 200, 100}, {13, 9, 3},  {13, -2, 0}, {16, 7, 1},    {20, 1, 1},      {22, 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " = " << c.value);
    // The value comes before the option number, the reverse of the order in the table. Each option
    // has its own range: 150 for option 1 is stored as 100, while 5000 for option 3 becomes 1000.
    EXPECT_EQ(xk_DD_SetOption(ctx.get(), c.value, c.option), 0);
    EXPECT_EQ(xk_DD_GetOption(ctx.get(), c.option), c.stored);
  }
  EXPECT_EQ(xk_DD_GetOption(ctx.get(), 99), 0);
  // Option 21 works in reverse: 0 sets the 0x8000 session flag and 1 clears it.
  xk_DD_SetOption(ctx.get(), 0, 21);
  EXPECT_EQ(ctx->sessionFlags & 0x8000, 0x8000);
  xk_DD_SetOption(ctx.get(), 1, 21);
  EXPECT_EQ(ctx->sessionFlags & 0x8000, 0);
}

TEST(NetOptions, SyncDumpNames) {
  ManualClock clock;
  auto ctx = MakeContext(&clock);
  struct Case {
    uint32_t number;
    bool host;
    const char* name;
    const char* computer;
  } cases[] = {{0, false, "syncAAAA_box.TXT", "box"},
               {27, false, "syncBBAA_box.TXT", "box"},
               {17576 * 25 + 675, true, "syncZZAZ_box_host.TXT", "box"},
               {0, false, "syncAAAA_______etc_x.TXT", "../../etc/x"},
               {0, false, "syncAAAA__tmp_a_b.TXT", "/tmp/a\\b"}};
  // The four letters are the number in base 26 with the lowest digit first: 27 is 1 + 1 x 26,
  // giving BBAA, and 17576 x 25 + 675 has the digits 25, 25, 0, 25, giving ZZAZ. Dots and slashes
  // in the computer name become underscores, so no path separator from it reaches the file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.computer);
    ctx->debug.computerName = c.computer;
    ctx->sessionFlags = c.host ? 1 : 0;
    char name[64];
    xk_DD_SyncDumpName(ctx.get(), c.number, name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
}

std::vector<std::string>* gBandwidthLines = nullptr;

TEST(NetOptions, BandwidthFigures) {
  std::vector<std::string> lines;
  gBandwidthLines = &lines;
  ManualClock clock;
  // Built by hand, since MakeContext takes no print hook.
  NetContextDesc desc{};
  desc.clock = &clock;
  desc.randomSeed = 1;
  desc.sockets = NoSockets();
  desc.debug.print = [](int slot, float, const char* text) {
    if (slot == 0) gBandwidthLines->push_back(text);
  };
  ContextPtr ctx(xk_DD_CreateContext(desc));
  // The payload is rounded up to a multiple of 8 and 58 bytes are added: 9 becomes 16 + 58 = 74.
  EXPECT_EQ(xk_DD_WireBytes(1), 66u);
  EXPECT_EQ(xk_DD_WireBytes(8), 66u);
  EXPECT_EQ(xk_DD_WireBytes(9), 74u);
  EXPECT_EQ(xk_DD_WireBytes(1264), 1322u);

  xk_DD_SetDisplayMode(ctx.get(), NET_SHOW_BANDWIDTH);
  xk_DD_UpdateBandwidth(ctx.get());  // first call: counts restart, nothing shown
  ctx->bandwidth.sentPayload = 1000;
  clock.now += 150;
  xk_DD_UpdateBandwidth(ctx.get());  // 150 ms later: nothing shown, the counts keep growing
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(ctx->bandwidth.sentPayload, 1000u);
  ctx->bandwidth.sentPayload += 1000;
  clock.now += 350;  // 500 ms since the last figure
  xk_DD_UpdateBandwidth(ctx.get());
  ASSERT_EQ(lines.size(), 1u);
  // 2000 bytes in 0.5 s with d = 2^-0.5: (1 - 0.7071) x 4000 B/s = 1171.6 B/s = 9.4 kbit/s.
  EXPECT_EQ(lines[0], "Rec  0.0( 0.0)kbs Sent  0.0( 9.4)kbs");
  EXPECT_EQ(ctx->bandwidth.sentPayload, 0u);
  clock.now += 1500;  // too long since: the payload rates restart, nothing shown
  xk_DD_UpdateBandwidth(ctx.get());
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(ctx->bandwidth.rates[3], 0.0f);
  gBandwidthLines = nullptr;
}

TEST(NetOptions, BundleLimitOnlyBetweenConnections) {
  SimNet net(1);
  // A SimNet machine starts in state 3, where the limit is refused; stopping the connection takes
  // it to state 1.
  EXPECT_EQ(xk_DD_SetBundleLimit(net[0], 1200), ERR_NAL_STATE);
  ASSERT_EQ(xk_DD_StopConnection(net[0]), 0);
  EXPECT_EQ(xk_DD_SetBundleLimit(net[0], 1200), 0);
  EXPECT_EQ(xk_DD_SetBundleLimit(net[0], 8), ERR_PARAMETER_RANGE);
  EXPECT_EQ(xk_DD_GetState(net[0]), 1);
}

}  // namespace

namespace {

struct DumpCalls {
  int flushes = 0;
  std::vector<std::string> dumps;
};
DumpCalls* gDumpCalls = nullptr;

TEST(NetDebugAids, DebugBreakAndSyncDumpReachTheOtherMachines) {
  DumpCalls calls;
  gDumpCalls = &calls;
  SimNet net(3);
  for (size_t i = 0; i < 3; ++i) {
    net[i]->debug.flushLogRing = [] { ++gDumpCalls->flushes; };
    net[i]->debug.writeLogRing = [](const char* name) { gDumpCalls->dumps.push_back(name); };
  }
  ASSERT_EQ(xk_DD_SendDebugBreak(net[1]), 0);
  EXPECT_EQ(calls.flushes, 1);  // the sender's own log
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(xk_DD_Update(net[i], nullptr), 0);
  // The sender's own flush plus one on each of the other two; updating the sender adds none.
  EXPECT_EQ(calls.flushes, 3);
  EXPECT_TRUE(calls.dumps.empty());

  net.clock.now += 2000;  // past the receivers' limit on requests from other machines
  ASSERT_EQ(xk_DD_SendSyncDump(net[0], net.Member(0, 2)), 0);
  ASSERT_EQ(calls.dumps.size(), 1u);  // the host's own dump
  for (size_t i = 0; i < 3; ++i) ASSERT_EQ(xk_DD_Update(net[i], nullptr), 0);
  ASSERT_EQ(calls.dumps.size(), 2u);
  // Both machines name the dump by the same number; only the host's name says so.
  std::string host = calls.dumps[0], client = calls.dumps[1];
  EXPECT_EQ(host.substr(0, 8), client.substr(0, 8));
  EXPECT_EQ(host, client.substr(0, client.size() - 4) + "_host.TXT");
  EXPECT_EQ(xk_DD_SendSyncDump(net[0], nullptr), ERR_DD_MEMBER);
  gDumpCalls = nullptr;
}

TEST(NetDebugAids, DebugBreaksAreTakenFromMembersOnlyAndNotTooOften) {
  DumpCalls calls;
  gDumpCalls = &calls;
  SimNet net(3);
  net[0]->debug.flushLogRing = [] { ++gDumpCalls->flushes; };
  net.clock.now += 5000;
  // An ASSERT in here leaves just the lambda, not the test. Only machine 0 has the recording hook,
  // so the sender's own flush is not counted.
  const auto send = [&](size_t from) {
    ASSERT_EQ(xk_DD_SendDebugBreak(net[from]), 0);
    ASSERT_EQ(xk_DD_Update(net[0], nullptr), 0);
  };
  send(1);
  EXPECT_EQ(calls.flushes, 1);
  // A different machine sends this one, so the interval does not run separately for each sender.
  send(2);  // within the interval: refused
  EXPECT_EQ(calls.flushes, 1);
  net.clock.now += 2000;
  send(2);
  EXPECT_EQ(calls.flushes, 2);
  // A machine that is no longer a member is not heard.
  ASSERT_EQ(xk_DD_DestroyMember(net[0], net.link.AddressOf(net[1]), true), 0);
  net.clock.now += 2000;
  send(1);
  EXPECT_EQ(calls.flushes, 2);
  gDumpCalls = nullptr;
}

}  // namespace
