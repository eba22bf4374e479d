/*
 * Takes one simulated user in and out of a world. The constructors tie the statistics hooks to
 * `server`, Init joins the world and builds the service objects over it, and Shutdown undoes both.
 */
#include "platform/online/sim/sim_online.h"

namespace XK {

SimOnline::SimOnline(uint32_t account) : SimOnline(std::make_shared<SimOnlineWorld>(), account) {}

SimOnline::SimOnline(std::shared_ptr<SimOnlineWorld> world, uint32_t account)
    : userId(OnlineUserId(account)), m_world(std::move(world)) {
  stats.load = [this](OnlineStatsSnapshot* out) {
    *out = server;
    return true;
  };
  stats.save = [this](const OnlineStatsSnapshot& values) {
    server = values;
    return kOnlineResultOk;
  };
}

SimOnline::~SimOnline() { Shutdown(); }

bool SimOnline::Init(uint32_t appId) {
  // A repeated Init must leave first, as AddUser expects the id to be absent; a failing one then
  // also ends the earlier session.
  Shutdown();
  m_appId = appId;
  stats.SetAppId(appId);
  m_started = initResult;
  if (m_started) {
    m_world->AddUser(userId, persona, &m_callbacks);
    m_matchmaking = std::make_unique<SimMatchmaking>(*m_world, userId);
    m_networking = std::make_unique<SimNetworking>(*m_world, userId);
    m_leaderboards = std::make_unique<SimLeaderboards>(*m_world, userId);
  }
  return initResult;
}

void SimOnline::Shutdown() {
  // m_matchmaking exists only after a successful Init, so it marks membership and a second
  // Shutdown removes nobody.
  if (m_matchmaking) m_world->RemoveUser(userId);
  m_matchmaking.reset();
  m_networking.reset();
  m_leaderboards.reset();
  m_started = false;
}

std::string SimOnline::GetFriendPersonaName(uint64_t id) const {
  if (id == userId) return persona;
  const SimOnlineWorld::User* user = m_world->FindUser(id);
  return user ? user->persona : std::string();
}

} // namespace XK
