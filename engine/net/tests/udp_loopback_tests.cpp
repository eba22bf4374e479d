#include "engine/net/tests/lan_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace XK;
using namespace XK::nettest;

namespace {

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
