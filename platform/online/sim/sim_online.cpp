#include "platform/online/sim/sim_online.h"

namespace XK {

bool SimOnline::Init(uint32_t appId) {
  m_appId = appId;
  m_started = initResult;
  return initResult;
}

} // namespace XK
