#include <gtest/gtest.h>

#include <vector>

#include "platform/online/online.h"

namespace XK {
namespace {

TEST(OnlineCallbacks, DeliversOnlyInsideRunToHandlersOfTheKind) {
  OnlineCallbacks callbacks;
  std::vector<int> seen;
  callbacks.RegisterCallback(OnlineEventKind::UserStatsReceived, [&](const OnlineEvent& e) { seen.push_back(e.result); });
  callbacks.RegisterCallback(OnlineEventKind::UserStatsStored, [&](const OnlineEvent&) { seen.push_back(-1); });
  callbacks.Post({.kind = OnlineEventKind::UserStatsReceived, .result = 1});
  callbacks.Post({.kind = OnlineEventKind::UserStatsReceived, .result = 2});
  EXPECT_TRUE(seen.empty());
  callbacks.Run();
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  callbacks.Run();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(OnlineCallbacks, HandlersMayUnregisterAndPostWhileRunning) {
  OnlineCallbacks callbacks;
  int first = 0, second = 0;
  int secondHandle = 0;
  const int firstHandle = callbacks.RegisterCallback(OnlineEventKind::OverlayActivated, [&](const OnlineEvent&) {
    ++first;
    callbacks.UnregisterCallback(secondHandle);
    callbacks.UnregisterCallback(firstHandle);
    callbacks.Post({.kind = OnlineEventKind::OverlayActivated});
  });
  secondHandle = callbacks.RegisterCallback(OnlineEventKind::OverlayActivated, [&](const OnlineEvent&) { ++second; });
  callbacks.Post({.kind = OnlineEventKind::OverlayActivated});
  callbacks.Run();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);  // unregistered before its turn
  EXPECT_EQ(callbacks.PendingCount(), 1u);  // posted during Run, waits for the next
  callbacks.Run();
  EXPECT_EQ(first, 1);
}

} // namespace
} // namespace XK
