// Three processes on 127.0.0.1: a host and two machines that search for it and join.
#include "engine/net/provider.h"
#include "engine/net/session.h"
#include "engine/net/tests/net_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace XK;
using namespace XK::nettest;

namespace {

using Steady = std::chrono::steady_clock;

// One machine of the session on the real sockets; what it saw of the session-layer notifications.
struct ProcessMachine {
  // Lives as long as ctx uses it: provider is registered with ctx by address, and ctx->user points
  // back at the whole object, so a started machine must not be moved or copied.
  SteadyClock clock;
  ContextPtr ctx;
  NetProvider provider{};
  bool closed = false;
  // Zero means that no refusal has come yet. Otherwise it holds the 32-bit word at byte 4 of the
  // notification, which RunFirstJoiner compares with the low half of the gameLink address it
  // passed.
  uint32_t refusedLink = 0;

  // Binds 127.0.0.1 on a port the system picks; broadcasts go to hostPort (0: its own port).
  bool Start(uint16_t hostPort) {
    ctx = MakeContext(&clock, 11, xk_Sockets_Posix());
    if (!ctx || xk_DD_Startup(ctx.get()) != 0) return false;
    // The handlers below capture nothing, because they are passed as plain functions, so this
    // pointer is their only way back to the machine. It is set before they are registered.
    ctx->user = this;
    xk_DD_SetNotificationHandler(ctx.get(), NET_NOTIFY_SESSION_CLOSED, [](NetContext* c, NetReceivedMessage*) {
      static_cast<ProcessMachine*>(c->user)->closed = true;
      return 0;
    });
    xk_DD_SetNotificationHandler(ctx.get(), NET_NOTIFY_PLAYER_CREATE_FAILED, [](NetContext* c, NetReceivedMessage* m) {
      static_cast<ProcessMachine*>(c->user)->refusedLink = NetRead32(m->message + 4);
      return 0;
    });
    xk_Nal_MakeLanProvider(&provider);
    xk_DD_AddProvider(ctx.get(), &provider);
    ctx->transport.offerLoopback = true;
    ctx->transport.port = 0;
    const uint8_t loopback[4] = {127, 0, 0, 1};
    // Each process has its own port, so a joiner's broadcast must be aimed at the host's. That is
    // why the test sends host.Port() down the pipes before a joiner calls Start.
    if (hostPort) ctx->transport.broadcast = xk_Net_InetAddress(loopback, hostPort);
    return StartLoopbackConnection(ctx.get(), provider);
  }
  uint16_t Port() const { return LocalPort(ctx.get()); }
  void Pump() {
    xk_DD_Flush(ctx.get(), NET_FLUSH_EVERYTHING);
    xk_DD_Update(ctx.get(), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Pumps until done() or the time is up; done()'s last answer (done() is not asked again after it).
  template <class Done>
  bool PumpUntil(Done done, std::chrono::milliseconds limit) {
    const auto deadline = Steady::now() + limit;
    for (;;) {
      // done() is asked before the clock is read, so what the last Pump brought in still counts
      // even when that Pump ran past the deadline.
      if (done()) return true;
      if (Steady::now() >= deadline) return false;
      Pump();
    }
  }
  // A whole search; the number found, the first one copied to *first.
  int Search(NetworkSession* first) {
    NetworkSession* list = nullptr;
    int e = NET_ERR_ENUM_PENDING;
    // The search is driven by calling xk_DD_EnumSessions again until it stops answering pending.
    // The assignment keeps the last answer, so a search that takes longer than 3 s leaves e
    // pending and gives -1, distinct from 0 for a search that found nothing.
    PumpUntil([&] { return (e = xk_DD_EnumSessions(ctx.get(), &list, 0, nullptr)) != NET_ERR_ENUM_PENDING; },
              std::chrono::milliseconds(3000));
    if (e != 0) return -1;
    int n = 0;
    for (NetworkSession* s = list; s; s = s->next, ++n)
      if (n == 0) *first = *s;
    // The copy would otherwise still point at the second entry of the list. With nothing found,
    // this is the only field of *first that is written.
    first->next = nullptr;
    return n;
  }
  int Join(NetworkSession* session) {
    int e = xk_DD_JoinSession(ctx.get(), session);
    // An immediate answer from xk_DD_JoinSession ends the wait without a poll, so an early error
    // is not overwritten. After 12 s the caller gets NET_ERR_JOIN_PENDING, which neither joiner
    // accepts.
    PumpUntil([&] { return e != NET_ERR_JOIN_PENDING || (e = xk_DD_PollJoinSession(ctx.get())) != NET_ERR_JOIN_PENDING; },
              std::chrono::milliseconds(12000));
    return e;
  }
};

// Two bytes are below PIPE_BUF, so a pipe takes them whole and a reader does not see half a value.
bool Send(int fd, uint16_t v) { return write(fd, &v, sizeof v) == sizeof v; }
// Reads one value, pumping the machine (when given) while waiting; false after the limit.
bool Receive(int fd, uint16_t* v, ProcessMachine* pump, std::chrono::milliseconds limit) {
  const auto deadline = Steady::now() + limit;
  pollfd p{fd, POLLIN, 0};
  while (Steady::now() < deadline) {
    // With a machine to pump, poll must not block: the machine has to keep answering its peers,
    // and Pump already sleeps 1 ms. Without one, poll itself does the waiting in steps of 10 ms.
    if (poll(&p, 1, pump ? 0 : 10) == 1) return read(fd, v, sizeof *v) == sizeof *v;
    if (pump) pump->Pump();
  }
  return false;
}

// kRefused has two senders: the first joiner means its eighth player request, the second its whole
// join. The pipe it arrives on tells them apart.
constexpr uint16_t kJoined = 1, kRefused = 2, kClosed = 3;

// The first joiner: joins, asks for seven players (the host has one) and a ninth, then waits for
// the host to leave. Exit status 0 when everything came as expected.
[[noreturn]] void RunFirstJoiner(int in, int out) {
  // The exit status names the stage reached: 10 not joined, 11 joined but the players or the
  // refusal were wrong, 12 refusal seen but the end of the session not reported, 0 complete.
  int status = 10;
  {
    ProcessMachine m;
    uint16_t hostPort = 0;
    NetworkSession found{};
    // Eight distinct addresses, one for each request; the values are not used. The address in the
    // refusal shows which request was turned down.
    static int links[8];
    if (Receive(in, &hostPort, nullptr, std::chrono::seconds(10)) && m.Start(hostPort) && m.Search(&found) == 1 &&
        m.Join(&found) == 0 &&
        m.PumpUntil([&] { return xk_DD_HostMember(m.ctx.get()) != nullptr; }, std::chrono::milliseconds(2000)) &&
        Send(out, kJoined)) {
      status = 11;
      for (int i = 0; i < 8; ++i) {
        NetPlayer request{};
        std::snprintf(request.name, sizeof request.name, "joiner%d", i);
        request.gameLink = &links[i];
        NetPlayer* made = nullptr;
        if (xk_Nal_CreatePlayer(m.ctx.get(), &request, &made) != 0) break;
        // Request i = 0 waits for 2 players and i = 6 for 8. Request i = 7 would need 9, above the
        // session's 8, so its wait is meant to end through refusedLink.
        m.PumpUntil([&] { return xk_DD_PlayerCount(m.ctx.get()) == 2u + i || m.refusedLink != 0; },
                    std::chrono::milliseconds(3000));
      }
      const uint32_t expected = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&links[7]));
      if (xk_DD_PlayerCount(m.ctx.get()) == 8 && m.refusedLink == expected) status = 12;
      // Must be sent before waiting for the close: the host leaves the session only after it has
      // read this value.
      if (status == 12 && Send(out, kRefused)) {
        if (m.PumpUntil([&] { return m.closed; }, std::chrono::milliseconds(5000)) && Send(out, kClosed)) status = 0;
      }
    }
  }
  // A forked child must not return into the test runner or run the parent's exit handlers. _exit
  // runs no destructors either, so the inner block has already ended the machine's life.
  _exit(status);
}

// The second joiner: finds the session and is refused (the session is full).
[[noreturn]] void RunSecondJoiner(int in, int out) {
  int status = 20;
  {
    ProcessMachine m;
    uint16_t hostPort = 0;
    NetworkSession found{};
    if (Receive(in, &hostPort, nullptr, std::chrono::seconds(10)) && m.Start(hostPort)) {
      uint16_t go = 0;
      // The value itself is ignored; its arrival means that the first joiner is in. Searching
      // earlier could let this process take the last free place.
      if (Receive(in, &go, nullptr, std::chrono::seconds(20)) && m.Search(&found) == 1) {
        status = 21;
        if (m.Join(&found) == ERR_DD_SESSION_FULL && Send(out, kRefused)) status = 0;
      }
    }
  }
  _exit(status);
}

// Children still running when the test ends early are stopped.
struct Children {
  pid_t pids[2] = {0, 0};
  ~Children() {
    // Zero marks a slot that is unused or already collected. A failed fork leaves -1, which kill
    // would take as every process it may signal, hence the test for pid > 0.
    for (pid_t pid : pids)
      if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
  }
};

int Finish(pid_t& slot) {
  const pid_t pid = slot;
  // Cleared before the wait, so that ~Children does not signal a pid that was already collected
  // and may belong to another process.
  slot = 0;
  int status = -1;
  for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Zero means still running after 200 waits of 50 ms, about 10 s. If the loop already collected
  // the child, this call fails with -1 and leaves status as it was.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SessionProcesses, TwoJoinersFindTheHostOneIsRefusedAndBothSeeItLeave) {
  int toFirst[2], fromFirst[2], toSecond[2], fromSecond[2];
  for (int* p : {toFirst, fromFirst, toSecond, fromSecond}) ASSERT_EQ(pipe(p), 0);
  Children children;
  pid_t& first = children.pids[0];
  pid_t& second = children.pids[1];
  // Both forks come before the host machine exists, so the children inherit the pipes but no
  // context or socket of the host. They block in Receive until the port arrives.
  first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) RunFirstJoiner(toFirst[0], fromFirst[1]);
  second = fork();
  ASSERT_GE(second, 0);
  if (second == 0) RunSecondJoiner(toSecond[0], fromSecond[1]);

  {
    ProcessMachine host;
    ASSERT_TRUE(host.Start(0));
    NetworkSession session{};
    std::strcpy(session.name, "Harbour");
    // These limits produce both refusals: the host and the first joiner fill the 2 member places,
    // and 1 + 7 players fill the 8 player places.
    session.maxMembers = 2;
    session.maxPlayers = session.currentMaxPlayers = 8;
    ASSERT_EQ(xk_DD_CreateSessionAndWait(host.ctx.get(), &session), 0);
    for (int i = 0; i < 1; ++i) {
      NetPlayer request{};
      std::snprintf(request.name, sizeof request.name, "host%d", i);
      NetPlayer* made = nullptr;
      ASSERT_EQ(xk_Nal_CreatePlayer(host.ctx.get(), &request, &made), 0);
    }
    ASSERT_TRUE(Send(toFirst[1], host.Port()));
    ASSERT_TRUE(Send(toSecond[1], host.Port()));
    uint16_t said = 0;
    // The host is pumped while it waits here and below; without that it would not answer the
    // joiners' searches, joins and player requests.
    ASSERT_TRUE(Receive(fromFirst[0], &said, &host, std::chrono::seconds(10)));
    EXPECT_EQ(said, kJoined);
    ASSERT_TRUE(Send(toSecond[1], 1));
    ASSERT_TRUE(Receive(fromSecond[0], &said, &host, std::chrono::seconds(10)));
    EXPECT_EQ(said, kRefused);
    ASSERT_TRUE(Receive(fromFirst[0], &said, &host, std::chrono::seconds(10)));
    EXPECT_EQ(said, kRefused);
    EXPECT_EQ(xk_DD_PlayerCount(host.ctx.get()), 8u);
    ASSERT_EQ(xk_DD_LeaveSession(host.ctx.get()), 0);
    ASSERT_TRUE(Receive(fromFirst[0], &said, &host, std::chrono::milliseconds(1000)))
        << "the joiner heard of the session's end within a second";
    EXPECT_EQ(said, kClosed);
  }
  EXPECT_EQ(Finish(first), 0);
  EXPECT_EQ(Finish(second), 0);
  for (int* p : {toFirst, fromFirst, toSecond, fromSecond}) {
    close(p[0]);
    close(p[1]);
  }
}

}  // namespace
