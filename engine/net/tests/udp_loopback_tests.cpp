#include "engine/net/provider.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace XK;
using namespace XK::nettest;

namespace {

// One machine on the real sockets, bound to 127.0.0.1 on a port the system picks.
struct LanMachine {
  ManualClock clock;
  ContextPtr ctx;
  NetProvider provider{};
  Recorder seen;
  uint16_t cls = 0;

  bool Start() {
    ctx = MakeContext(&clock, 5, xk_Sockets_Posix());
    if (!ctx || xk_DD_Startup(ctx.get()) != 0) return false;
    ctx->user = &seen;
    cls = RegisterTestClass(ctx.get(), 0, 8, RecordMessage);
    xk_Nal_MakeLanProvider(&provider);
    xk_DD_AddProvider(ctx.get(), &provider);
    ctx->transport.offerLoopback = true;
    ctx->transport.port = 0;
    NetConnection* list = nullptr;
    if (xk_DD_EnumConnections(ctx.get(), NET_CONNECT_UDP, &list, 0) != 0) return false;
    NetConnection* loop = list;
    uint8_t ip[4];
    uint16_t port;
    while (loop && !(xk_Net_InetParts(loop->address, ip, &port) && ip[0] == 127)) loop = loop->next;
    int e = loop ? xk_DD_StartConnection(ctx.get(), loop, nullptr) : -1;
    provider.ops.freeConnections(ctx.get(), list);
    if (e != 0) return false;
    ctx->runLevel = 3;
    NetMember* self = nullptr;
    return xk_DD_CreateMember(ctx.get(), &self, ctx->transport.localIdentity, NET_MEMBER_LOCAL, 0) == 0;
  }
  uint16_t Port() const {
    uint8_t ip[4];
    uint16_t port = 0;
    xk_Net_InetParts(ctx->transport.localAddress, ip, &port);
    return port;
  }
  NetMember* AddPeer(uint16_t port) {
    const uint8_t loopback[4] = {127, 0, 0, 1};
    uint8_t identity[NET_IDENTITY_SIZE] = {};
    xk_Net_WriteAddress(identity, xk_Net_InetAddress(loopback, port));
    NetMember* m = nullptr;
    xk_DD_CreateMember(ctx.get(), &m, identity, NET_MEMBER_HOST, -1);
    return m;
  }
  bool Send(NetMember* to, uint8_t tag) {
    NetMessage m{};
    m.classWord = cls;
    m.destination = NET_TO_MEMBER;
    m.member = to;
    if (xk_DD_SendMessage(ctx.get(), &m) != 0) return false;
    m.message[3] = tag;
    return xk_DD_Flush(ctx.get(), NET_FLUSH_EVERYTHING) == 0;
  }
  // Updates until a message arrived or the time is up; the tag of the first one, or -1.
  int WaitForMessage(std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (seen.messages.empty() && std::chrono::steady_clock::now() < deadline) {
      if (xk_DD_Update(ctx.get(), nullptr) != 0) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen.messages.empty() ? -1 : seen.messages.front().bytes[3];
  }
};

TEST(UdpLoopback, TwoMachinesInOneProcess) {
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

// The child echoes the first message it gets with its tag plus one, then leaves.
[[noreturn]] void RunEchoChild(int portOut, int portIn) {
  LanMachine child;
  int status = 1;
  uint16_t parentPort = 0;
  if (child.Start()) {
    uint16_t port = child.Port();
    if (write(portOut, &port, sizeof port) == sizeof port && read(portIn, &parentPort, sizeof parentPort) == sizeof parentPort) {
      NetMember* parent = child.AddPeer(parentPort);
      int tag = child.WaitForMessage(std::chrono::seconds(120));
      if (tag >= 0 && child.Send(parent, static_cast<uint8_t>(tag + 1))) status = 0;
    }
  }
  child.ctx.reset();
  _exit(status);
}

TEST(UdpLoopback, TwoProcessesExchangeDatagrams) {
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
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
  for (int attempt = 0; attempt < 60 && echo < 0; ++attempt) {
    ASSERT_TRUE(parent.Send(child, 7));
    echo = parent.WaitForMessage(std::chrono::seconds(2));
  }
  EXPECT_EQ(echo, 8);
  int status = -1;
  for (int i = 0; i < 1200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace
