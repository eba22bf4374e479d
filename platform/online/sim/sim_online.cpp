#include "platform/online/sim/sim_online.h"

namespace XK {

SimOnline::SimOnline() {
  stats.load = [this](OnlineStatsSnapshot* out) {
    *out = server;
    return true;
  };
  stats.save = [this](const OnlineStatsSnapshot& values) {
    server = values;
    return kOnlineResultOk;
  };
}

bool SimOnline::Init(uint32_t appId) {
  m_appId = appId;
  stats.SetAppId(appId);
  m_started = initResult;
  return initResult;
}

} // namespace XK
