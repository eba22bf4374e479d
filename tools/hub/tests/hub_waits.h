#pragma once
// Waiting for the state a hub test checks. A wait pumps what must run for the state to come (a
// client's Poll, a backend's callbacks), looks whether it has come, and else sleeps on the socket
// the next datagram comes to (or until the client has something to send again): a busy machine
// only makes a wait longer, and a state that never comes fails the wait after its bound.

#include "platform/online/hub/hub_client.h"
#include "platform/online/hub/hub_online.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace XK::HubTest {

// A wait's bound: ample for a starved machine, short enough that a hang fails the test.
inline constexpr std::chrono::seconds kWaitBound{60};
// Steps of one wait at most: every sleep ends with a datagram or a client's own resend or
// keepalive, so this only stops a wait that never sleeps.
inline constexpr int kMaxWaitSteps = 100000;

// Until `done()` holds: `pump()`, look, then `sleep(seconds)` for at most the seconds left of
// `bound`. True when done.
template <class Done, class Pump, class Sleep>
bool WaitFor(Done&& done, Pump&& pump, Sleep&& sleep, std::chrono::milliseconds bound = kWaitBound) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + bound;
  for (int step = 0; step < kMaxWaitSteps; ++step) {
    pump();
    if (done()) return true;
    const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    sleep(left);
  }
  return false;
}

// Pumps the backend's callbacks until `done()` holds, sleeping on its socket between pumps.
template <class Done>
bool PumpUntil(HubOnline& online, Done&& done, std::chrono::milliseconds bound = kWaitBound) {
  return WaitFor(done, [&] { online.Callbacks().Run(); }, [&](double seconds) { online.WaitForHub(seconds); }, bound);
}

// Pumps until the hub has answered what the user asked so far: a question asked behind it (a lobby
// list) is answered after it. False when that answer did not come.
inline bool SettleWithHub(HubOnline& online, std::chrono::milliseconds bound = kWaitBound) {
  bool answered = false, failed = false;
  OnlineCallResult binding;
  binding.Set(online.Matchmaking()->RequestLobbyList(), [&](const OnlineResult& result) {
    answered = true;
    failed = result.ioFailure;
  });
  return PumpUntil(online, [&] { return answered; }, bound) && !failed;
}

// Polls the client until `done()` holds, sleeping on its socket between polls. The client's clock
// is the test's `now`, a millisecond on each poll.
template <class Done>
bool PollUntil(HubClient& client, double& now, Done&& done, std::chrono::milliseconds bound = kWaitBound) {
  return WaitFor(done, [&] { client.Poll(now += 0.001); }, [&](double seconds) { client.Wait(now, seconds); }, bound);
}

// Seconds as the milliseconds a socket's wait takes, rounded up (at most an hour).
inline int WaitMs(double seconds) { return int(std::ceil(std::clamp(seconds, 0.0, 3600.0) * 1000.0)); }

} // namespace XK::HubTest
