#include "platform/os/instance_guard.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace XK {
namespace {

constexpr char kTitle[] = "TolmaranTest";

TEST(InstanceGuard, SecondHolderOfTheSameDataDirectoryIsRefused) {
  XK::Test::TempDir dir;
  InstanceGuard first;
  ASSERT_EQ(first.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);
  EXPECT_EQ(first.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);

  InstanceGuard second;
  EXPECT_EQ(second.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::AlreadyRunning);
  // The same folder spelt differently is the same instance.
  EXPECT_EQ(second.Acquire(kTitle, dir.Path() / "a" / ".." / "a"), InstanceGuard::Result::AlreadyRunning);
  EXPECT_FALSE(second.IsHeld());

  InstanceGuard other;
  EXPECT_EQ(other.Acquire(kTitle, dir.Path() / "b"), InstanceGuard::Result::Acquired);

  first.Release();
  EXPECT_EQ(second.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);
}

TEST(InstanceGuard, RaiseRequestReachesTheRunningInstanceOnly) {
  XK::Test::TempDir dir;
  InstanceGuard running;
  ASSERT_EQ(running.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);
  EXPECT_FALSE(running.TakeRaiseRequest());

  EXPECT_FALSE(InstanceGuard::AskToRaise(kTitle, dir.Path() / "b"));
  EXPECT_TRUE(InstanceGuard::AskToRaise(kTitle, dir.Path() / "a"));
  EXPECT_TRUE(running.TakeRaiseRequest());
  EXPECT_FALSE(running.TakeRaiseRequest());

  running.Release();
  EXPECT_FALSE(InstanceGuard::AskToRaise(kTitle, dir.Path() / "a"));
}

int64_t g_nowMs = 0;
int64_t FakeClock() { return g_nowMs; }

// True once the guard has closed its end of `fd` (the peer reads the end of the stream).
bool ClosedByGuard(int fd) {
  pollfd p{fd, POLLIN, 0};
  char byte;
  return ::poll(&p, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// Connections that send nothing are kept without waiting on them, a call at a time, until their
// time is up; a request sent in pieces over several calls still raises; a raise request gets
// through however many silent connections came before it.
TEST(InstanceGuard, SilentConnectionsAreNeverWaitedOn) {
  XK::Test::TempDir dir;
  g_nowMs = 1000;
  InstanceGuard running(FakeClock);
  ASSERT_EQ(running.Acquire(kTitle, dir.Path()), InstanceGuard::Result::Acquired);

  std::vector<int> silent;
  for (size_t i = 0; i < InstanceGuard::kPendingConnections; ++i) {
    silent.push_back(InstanceGuard::Connect(kTitle, dir.Path()));
    ASSERT_GE(silent.back(), 0);
  }
  for (int call = 0; call < 3; ++call) EXPECT_FALSE(running.TakeRaiseRequest());
  for (int fd : silent) EXPECT_FALSE(ClosedByGuard(fd)) << "a silent connection was given up before its time";

  g_nowMs += InstanceGuard::kPendingMs;
  EXPECT_FALSE(running.TakeRaiseRequest());
  for (int fd : silent) {
    EXPECT_TRUE(ClosedByGuard(fd)) << "a silent connection outlived its time";
    ::close(fd);
  }

  // A slow sender: the request in two pieces, each read on the call after it was sent.
  const int slow = InstanceGuard::Connect(kTitle, dir.Path());
  ASSERT_GE(slow, 0);
  ASSERT_EQ(::send(slow, "ra", 2, MSG_NOSIGNAL), 2);
  EXPECT_FALSE(running.TakeRaiseRequest());
  ASSERT_EQ(::send(slow, "ise", 3, MSG_NOSIGNAL), 3);
  ::close(slow);
  EXPECT_TRUE(running.TakeRaiseRequest());

  // A raise request behind more silent connections than the guard keeps: each call accepts a
  // few and drops the oldest, so the request is read within a bounded number of calls.
  for (int i = 0; i < 12; ++i) {
    silent.push_back(InstanceGuard::Connect(kTitle, dir.Path()));
    ASSERT_GE(silent.back(), 0);
  }
  ASSERT_TRUE(InstanceGuard::AskToRaise(kTitle, dir.Path()));
  bool raised = false;
  for (int call = 0; call < 8 && !raised; ++call) raised = running.TakeRaiseRequest();
  EXPECT_TRUE(raised);
  for (size_t i = InstanceGuard::kPendingConnections; i < silent.size(); ++i) ::close(silent[i]);
}

} // namespace
} // namespace XK
