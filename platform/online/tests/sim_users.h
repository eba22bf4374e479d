/*
 * Builds one world and starts numbered users in it, sharing the world so that tests can change its
 * settings directly. Pump moves the clock before running the callbacks, so what falls due in a
 * step can be delivered in that step.
 */
#pragma once
// Several sim users in one world, started, for the online tests.

#include <memory>
#include <string>
#include <vector>

#include "platform/online/sim/sim_online.h"
#include "platform/online/tests/online_scenarios.h"

namespace XK::OnlineScenario {

class SimUsers final : public OnlineTestUsers {
public:
  explicit SimUsers(int count, uint32_t seed = 1) : world(std::make_shared<SimOnlineWorld>(seed)) {
    // The boards are added before any user starts.
    for (const char* board : kScenarioBoards) world->AddBoard(board);
    for (int n = 1; n <= count; ++n) {
      auto user = std::make_unique<SimOnline>(world, static_cast<uint32_t>(n));
      user->persona = "User " + std::to_string(n);
      user->Init(0x5A5A);
      m_users.push_back(std::move(user));
    }
  }
  int Count() const override { return static_cast<int>(m_users.size()); }
  // Numbers start at 1: User(1) is m_users[0], and n must not exceed Count().
  IOnline& User(int n) override { return *m_users[static_cast<size_t>(n - 1)]; }
  SimOnline& Sim(int n) { return *m_users[static_cast<size_t>(n - 1)]; }
  void Pump() override {
    world->Advance(10);
    for (auto& user : m_users) user->Callbacks().Run();
  }

  std::shared_ptr<SimOnlineWorld> world;

private:
  std::vector<std::unique_ptr<SimOnline>> m_users;
};

} // namespace XK::OnlineScenario
