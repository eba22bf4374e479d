#include "platform/os/instance_guard.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace XK {
namespace {

constexpr char kTitle[] = "TolmaranTest";

// The lock is a file of the folder itself (its owner's alone), so every spelling of the folder
// meets it, a link to the folder included.
TEST(InstanceGuard, SecondHolderOfTheSameDataDirectoryIsRefused) {
  XK::Test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "a");
  std::filesystem::create_directories(dir.Path() / "b");
  std::filesystem::create_directory_symlink(dir.Path() / "a", dir.Path() / "link");
  InstanceGuard first;
  ASSERT_EQ(first.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);
  EXPECT_EQ(first.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);
  struct stat lock {};
  ASSERT_EQ(::lstat((dir.Path() / "a" / "TolmaranTest.lock").c_str(), &lock), 0);
  EXPECT_TRUE(S_ISREG(lock.st_mode));
  EXPECT_EQ(lock.st_mode & 0777, 0600u);

  InstanceGuard second;
  std::string problem = "stale";
  EXPECT_EQ(second.Acquire(kTitle, dir.Path() / "a", &problem), InstanceGuard::Result::AlreadyRunning);
  EXPECT_EQ(problem, "");
  for (const std::filesystem::path& spelling : {dir.Path() / "a" / ".." / "a", dir.Path() / "link"})
    EXPECT_EQ(second.Acquire(kTitle, spelling), InstanceGuard::Result::AlreadyRunning) << spelling;
  EXPECT_FALSE(second.IsHeld());

  InstanceGuard other;
  EXPECT_EQ(other.Acquire(kTitle, dir.Path() / "b"), InstanceGuard::Result::Acquired);

  first.Release();
  EXPECT_EQ(second.Acquire(kTitle, dir.Path() / "a"), InstanceGuard::Result::Acquired);
}

// What may stand under the lock's name instead of the folder's own lock file is refused, never
// followed or waited on, and the refusal names the file and says why; so is a folder where no
// lock file can be made. A read-only folder that has its lock file still locks.
TEST(InstanceGuard, ALockThatCannotBeHadIsRefusedSayingWhy) {
  XK::Test::TempDir dir;
  const std::filesystem::path victim = dir.Write("victim.txt", "precious");
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& lock)> plant;
    const char* said;
  } const cases[] = {
      {"folder", [](const std::filesystem::path& lock) { std::filesystem::create_directories(lock); }, "is a folder, not a lock file"},
      {"link", [&](const std::filesystem::path& lock) { std::filesystem::create_symlink(victim, lock); }, "is a link, not a lock file"},
      {"fifo", [](const std::filesystem::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "is not a regular file"},
      {"missing folder", [](const std::filesystem::path& lock) { std::filesystem::remove(lock.parent_path()); },
       "cannot be made or opened: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path folder = dir.Path() / c.name;
    std::filesystem::create_directories(folder);
    const std::filesystem::path lock = InstanceGuard::LockPath(kTitle, folder);
    c.plant(lock);
    InstanceGuard guard;
    std::string problem;
    EXPECT_EQ(guard.Acquire(kTitle, folder, &problem), InstanceGuard::Result::Failed);
    EXPECT_EQ(problem, lock.string() + " " + c.said);
    EXPECT_FALSE(guard.IsHeld());
  }
  EXPECT_EQ(dir.Read("victim.txt"), "precious");

  // Another user's file under the name (root alone can make one to test with).
  if (::geteuid() == 0) {
    const std::filesystem::path folder = dir.Path() / "foreign";
    const std::filesystem::path lock = dir.Write("foreign/TolmaranTest.lock", "");
    ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
    InstanceGuard guard;
    std::string problem;
    EXPECT_EQ(guard.Acquire(kTitle, folder, &problem), InstanceGuard::Result::Failed);
    EXPECT_EQ(problem, lock.string() + " belongs to another user");
  }

  const std::filesystem::path readOnly = dir.Path() / "read-only";
  std::filesystem::create_directories(readOnly);
  {
    InstanceGuard earlier;
    ASSERT_EQ(earlier.Acquire(kTitle, readOnly), InstanceGuard::Result::Acquired);
  }
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  InstanceGuard guard;
  EXPECT_EQ(guard.Acquire(kTitle, readOnly), InstanceGuard::Result::Acquired);
  InstanceGuard second;
  EXPECT_EQ(second.Acquire(kTitle, readOnly), InstanceGuard::Result::AlreadyRunning);
  std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all);
}

TEST(InstanceGuard, RaiseRequestReachesTheRunningInstanceOnly) {
  XK::Test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "a");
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
