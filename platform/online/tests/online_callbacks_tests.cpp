/*
 * Drives the callback queue and the call-result holders directly, with no backend behind them:
 * tests post events and results by hand, and handlers run only when Run is called. A holder is
 * never given the queue; the call number from NewCall is what ties a posted result to its binding.
 * Handlers write into locals that the test reads after each Run, which shows order, dropped
 * deliveries and changes made from inside a handler. The last test is separate and checks which id
 * numbers count as valid.
 */
#include <gtest/gtest.h>

#include <memory>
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
  // The first Run emptied the queue, so a second one must not deliver the same events again.
  callbacks.Run();
  EXPECT_EQ(seen.size(), 2u);
}

TEST(OnlineCallbacks, HandlersMayUnregisterAndPostWhileRunning) {
  OnlineCallbacks callbacks;
  int first = 0, second = 0;
  int secondHandle = 0;
  // Both handles are captured by reference because neither has its value yet at this point; they
  // are read only when Run calls the handler.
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
  // The event posted by the handler is taken by the second Run but finds no handler left, so the
  // count stays at 1.
  EXPECT_EQ(first, 1);
}

TEST(OnlineCallResult, ResultReachesOnlyTheCurrentBindingInsideRun) {
  OnlineCallbacks callbacks;
  OnlineCallResult holder;
  std::vector<int> seen;
  const OnlineCall first = OnlineCallbacks::NewCall();
  const OnlineCall second = OnlineCallbacks::NewCall();
  ASSERT_NE(first, 0u);
  ASSERT_NE(first, second);
  holder.Set(first, [&](const OnlineResult& r) { seen.push_back(r.result); });
  // Rebinding unregisters the first call: its result is dropped.
  holder.Set(second, [&](const OnlineResult& r) { seen.push_back(10 + r.result); });
  callbacks.PostResult({.call = first, .result = 1});
  callbacks.PostResult({.call = second, .result = 2});
  EXPECT_TRUE(holder.IsActive());
  EXPECT_TRUE(seen.empty());
  callbacks.Run();
  // The second binding adds 10, so its result 2 is seen as 12; a 1 here would mean the replaced
  // binding was still heard.
  EXPECT_EQ(seen, (std::vector<int>{12}));
  EXPECT_FALSE(holder.IsActive());  // cleared before the handler ran
  EXPECT_EQ(callbacks.PendingCount(), 0u);
}

TEST(OnlineCallResult, DestroyedHolderNeverHearsItsResult) {
  OnlineCallbacks callbacks;
  bool heard = false;
  const OnlineCall call = OnlineCallbacks::NewCall();
  auto holder = std::make_unique<OnlineCallResult>();
  holder->Set(call, [&](const OnlineResult&) { heard = true; });
  // The holder goes before its result is posted, so its destructor has to end the binding, or Run
  // would reach a handler whose owner is gone.
  holder.reset();
  callbacks.PostResult({.call = call});
  callbacks.Run();
  EXPECT_FALSE(heard);
}

TEST(OnlineCallResult, HandlerMayBindItsNextCall) {
  OnlineCallbacks callbacks;
  OnlineCallResult holder;
  int calls = 0;
  const OnlineCall next = OnlineCallbacks::NewCall();
  // Binding again from inside the handler works only because the old binding is cleared before the
  // handler runs; clearing it afterwards would wipe out the new call.
  holder.Set(OnlineCallbacks::NewCall(), [&](const OnlineResult&) {
    ++calls;
    holder.Set(next, [&](const OnlineResult&) { ++calls; });
  });
  callbacks.PostResult({.call = holder.Call()});
  callbacks.Run();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(holder.Call(), next);
  callbacks.PostResult({.call = next});
  callbacks.Run();
  EXPECT_EQ(calls, 2);
}

TEST(OnlineIds, ValidityFollowsTypeUniverseAndInstance) {
  struct Case {
    uint64_t id;
    bool valid;
  };
  // An id holds the account number in its low 32 bits, the instance from bit 32, the account type
  // from bit 52 and the universe in the top byte. So 0x0170000100000005 is universe 1, type 7,
  // instance 1, account 5.
  const Case cases[] = {
      {OnlineUserId(5), true},
      {OnlineUserId(0), false},                    // individual without an account number
      {OnlineUserId(5) & ~(1ull << 32), false},   // individual, instance 0
      {OnlineLobbyId(7), true},
      {0, false},
      {uint64_t{1} << 56 | 5, false},              // account type 0
      {0x01B0000000000005ull, false},              // account type 11
      {0x0670000000000005ull, false},              // universe 6
      {0x0170000000000005ull, true},               // clan, instance 0
      {0x0170000100000005ull, false},              // clan with an instance
  };
  for (const Case& c : cases) EXPECT_EQ(xk_Online_IsValidId(c.id), c.valid) << std::hex << c.id;
}

} // namespace
} // namespace XK
