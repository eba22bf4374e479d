#include "engine/net/tests/guarantee_support.h"
#include "engine/net/tests/lan_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <numeric>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace XK;
using namespace XK::nettest;

namespace {

TEST(NetUdpLoopback, TwoMachinesInOneProcess) {
  LanMachine a, b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  NetMember* toB = a.AddPeer(b.Port());
  NetMember* toA = b.AddPeer(a.Port());
  ASSERT_TRUE(a.Send(toB, 41));
  EXPECT_EQ(b.WaitForMessage(std::chrono::seconds(120)), 41);
  EXPECT_EQ(b.seen.messages.front().member, toA);
  NetQuery q{12, 0};
  EXPECT_EQ(a.provider.ops.query(a.ctx.get(), &q), 0);
  EXPECT_GT(q.result, 0u);
}

TEST(NetUdpLoopback, PosixInterfacesIncludeLoopback) {
  std::vector<SocketInterface> interfaces;
  ASSERT_EQ(xk_Sockets_Posix()->ListInterfaces(&interfaces), SOCKETS_OK);
  bool loopback = false;
  for (const SocketInterface& i : interfaces)
    if (i.ip[0] == 127 && i.loopback) loopback = true;
  EXPECT_TRUE(loopback);
  EXPECT_EQ(xk_Sockets_Posix()->OpenIpx(), SOCKETS_NO_IPX);
}

TEST(NetUdpLoopback, OversizedAndForeignDatagramsNeverReachTheWalk) {
  LanMachine b;
  ASSERT_TRUE(b.Start());
  int error = 0;
  std::unique_ptr<IUdpSocket> raw = xk_Sockets_Posix()->OpenUdp(SocketEndpoint{{127, 0, 0, 1}, 0}, &error);
  ASSERT_NE(raw, nullptr);
  const SocketEndpoint to{{127, 0, 0, 1}, b.Port()};
  std::vector<uint8_t> big(7000, 0);
  // The game id is the right one, so the size alone is the reason to drop this datagram.
  NetWrite32(big.data() + NET_OFFSET_GAME_ID, b.ctx->gameId.load());
  ASSERT_EQ(raw->SendTo(to, big.data(), big.size()), SOCKETS_OK);
  std::vector<uint8_t> foreign(20, 0);
  // Flipping the lowest bit gives an id that is sure to differ from the machine's own.
  NetWrite32(foreign.data() + NET_OFFSET_GAME_ID, b.ctx->gameId.load() ^ 1u);
  ASSERT_EQ(raw->SendTo(to, foreign.data(), foreign.size()), SOCKETS_OK);
  // Then a well-formed datagram with one message, so the test knows the others had their turn.
  std::vector<uint8_t> good(NET_DATAGRAM_HEADER + 8, 0);
  NetWrite32(good.data() + NET_OFFSET_GAME_ID, b.ctx->gameId.load());
  good[12] = static_cast<uint8_t>(b.cls);
  good[14] = 8;
  good[15] = 77;
  ASSERT_EQ(raw->SendTo(to, good.data(), good.size()), SOCKETS_OK);
  EXPECT_EQ(b.WaitForMessage(std::chrono::seconds(120)), 77);
  EXPECT_EQ(b.seen.messages.size(), 1u);
  // Only the good datagram is counted. The two dropped ones show up neither as received nor as
  // rejected.
  EXPECT_EQ(b.ctx->counters.datagramsReceived, 1u);
  EXPECT_EQ(b.ctx->counters.datagramsRejected, 0u);  // filtered before the walk
}

// The child echoes the first message it gets with its tag plus one, then leaves.
[[noreturn]] void RunEchoChild(int portOut, int portIn) {
  LanMachine child;
  int status = 1;
  uint16_t parentPort = 0;
  if (child.Start()) {
    uint16_t port = child.Port();
    // The child writes its port first and then blocks for the parent's, while the parent reads
    // first and then writes, so neither waits for the other forever.
    if (write(portOut, &port, sizeof port) == sizeof port && read(portIn, &parentPort, sizeof parentPort) == sizeof parentPort) {
      NetMember* parent = child.AddPeer(parentPort);
      int tag = child.WaitForMessage(std::chrono::seconds(120));
      // A negative tag means that no message came in time. Status stays 1 unless the echo was
      // sent, and the parent checks it.
      if (tag >= 0 && child.Send(parent, static_cast<uint8_t>(tag + 1))) status = 0;
    }
  }
  // _exit runs no destructors, so the context is released by hand before the process ends.
  child.ctx.reset();
  _exit(status);
}

TEST(NetUdpLoopback, TwoProcessesExchangeDatagrams) {
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child is forked before the parent's machine exists, so it inherits the pipes but not the
  // parent's socket. This call doesn't return.
  if (pid == 0) RunEchoChild(toParent[1], toChild[0]);
  LanMachine parent;
  ASSERT_TRUE(parent.Start());
  uint16_t childPort = 0;
  ASSERT_EQ(read(toParent[0], &childPort, sizeof childPort), static_cast<ssize_t>(sizeof childPort));
  uint16_t port = parent.Port();
  ASSERT_EQ(write(toChild[1], &port, sizeof port), static_cast<ssize_t>(sizeof port));
  NetMember* child = parent.AddPeer(childPort);
  // The child may not be receiving yet: send again until the echo comes, a bounded number of times.
  int echo = -1;
  // Each attempt waits up to 2 s, so 60 attempts cover the 120 s that the child waits for its
  // first message.
  for (int attempt = 0; attempt < 60 && echo < 0; ++attempt) {
    ASSERT_TRUE(parent.Send(child, 7));
    echo = parent.WaitForMessage(std::chrono::seconds(2));
  }
  EXPECT_EQ(echo, 8);
  int status = -1;
  for (int i = 0; i < 1200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Still zero after 1200 waits of 100 ms means a hung child, which is killed so that the test can
  // end. If the loop already collected it, this call returns -1 and status keeps the exit code.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

// The test provider: the LAN provider's receive with a fifth of the datagrams dropped.
struct LossyReceive {
  NetContext* ctx;
  // The context's operation from before the swap: DropSome calls it, and the test puts it back at
  // the end.
  int (*receive)(NetContext*, NetPacket*);
  std::mt19937 random;
};
// A receive operation is a plain function with no state of its own, so DropSome finds its entry
// here by comparing ctx.
LossyReceive gLossy[2];

int DropSome(NetContext* ctx, NetPacket* p) {
  for (LossyReceive& l : gLossy) {
    if (l.ctx != ctx) continue;
    int e = l.receive(ctx, p);
    // A number is drawn only when a datagram really came, so empty polls do not move the seeded
    // sequence. Clearing data and size makes the loss look like a receive that found nothing.
    if (e == 0 && p->data && l.random() % 100 < 20) {
      p->data = nullptr;
      p->size = 0;
    }
    return e;
  }
  return ERR_NET_NO_PROVIDER;
}

TEST(NetUdpLoopback, GuaranteedOrderedThroughInjectedLoss) {
  // Fewer messages than on the simulated link: real time passes here, and ten thousand each way
  // did not finish within the 30 s bound on a loaded machine under the sanitizer.
  constexpr uint32_t kMessages = 2000;
  LanMachine machines[2];
  Traffic traffic[2];
  NetMember* peers[2];
  uint16_t cls = 0;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(machines[i].Start());
  for (int i = 0; i < 2; ++i) {
    NetContext* ctx = machines[i].ctx.get();
    peers[i] = machines[i].AddPeer(machines[1 - i].Port());
    ctx->user = &traffic[i];
    // One variable serves both contexts, so the class must get the same number in each; both
    // register it at the same point of their setup.
    cls = RegisterTrafficClass(ctx, true);
    // The original operation must be saved before the next line replaces it, or DropSome would
    // call itself. The seeds 77 and 78 give the two directions different losses.
    gLossy[i] = LossyReceive{ctx, ctx->ops.receive, std::mt19937(77u + static_cast<unsigned>(i))};
    ctx->ops.receive = DropSome;
  }
  // Machine 0 sends to all members (order channel 0), machine 1 to its one peer (channel 1).
  const uint8_t destinations[2] = {NET_TO_ALL, NET_TO_MEMBER};
  uint32_t queued[2] = {0, 0};
  const uint32_t entry = xk_DD_GuaranteeEntrySize(8);
  // Having received everything is not enough: both guarantee queues must be empty too, so the
  // passes go on until no entry is left on either side.
  auto done = [&] {
    return traffic[0].received.size() == kMessages && traffic[1].received.size() == kMessages &&
           xk_DD_CountQueuedEntries(machines[0].ctx.get()) == 0 && xk_DD_CountQueuedEntries(machines[1].ctx.get()) == 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (int pass = 0; pass < 1000000 && !done() && std::chrono::steady_clock::now() < deadline; ++pass) {
    for (int i = 0; i < 2; ++i) {
      NetContext* ctx = machines[i].ctx.get();
      // Queues as many messages as fit and leaves the rest for later passes. Checking for the room
      // of one 8-byte entry first means that a failed SendSequence is a real error, not a full
      // queue.
      while (queued[i] < kMessages && xk_DD_GuaranteeQueueFree(ctx) >= entry)
        ASSERT_EQ(SendSequence(ctx, cls, destinations[i], peers[i], queued[i]++), 0);
      ASSERT_EQ(xk_DD_Flush(ctx, NET_FLUSH_EVERYTHING), 0);
      ASSERT_EQ(xk_DD_Update(ctx, nullptr), 0);
      // The test moves the machines' clocks itself, 2 per pass, whatever the real time. The
      // datagrams still need real time to cross the sockets, hence the short sleep after both
      // machines had their turn.
      machines[i].clock.now += 2;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::vector<uint32_t> all(kMessages);
  std::iota(all.begin(), all.end(), 0u);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Compared unsorted, so a gap, a repeat or a swap would fail. The delivered list is sorted
    // first, so it is checked for completeness and repeats but not for order.
    EXPECT_EQ(traffic[i].received, all);
    std::sort(traffic[i].delivered.begin(), traffic[i].delivered.end());
    EXPECT_EQ(traffic[i].delivered, all);
    EXPECT_TRUE(traffic[i].failed.empty());
    machines[i].ctx->ops.receive = gLossy[i].receive;
  }
}

}  // namespace
