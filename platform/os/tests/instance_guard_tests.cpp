#include "platform/os/instance_guard.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace XK
