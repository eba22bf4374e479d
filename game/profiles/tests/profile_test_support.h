#pragma once
// Fixtures of the profile tests: online services on the sim backend (no persona name, so
// reads keep the stored name), and the golden files.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/online/online_backend.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"

namespace XK::Test {

inline std::vector<uint8_t> Golden(const char* name) {
  std::ifstream file(std::string(XK_PROFILE_GOLDEN) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The services from construction to destruction.
class SimSession {
public:
  SimSession() {
    auto backend = std::make_unique<SimOnline>();
    sim = backend.get();
    sim->hasFriends = false;
    xk_Online_UseBackend(std::move(backend));
    EXPECT_EQ(xk_Steam_Startup(1, nullptr), 0);
  }
  ~SimSession() { xk_Steam_Shutdown(); }
  SimSession(const SimSession&) = delete;
  SimSession& operator=(const SimSession&) = delete;

  SimOnline* sim = nullptr;
};

class SimServices : public ::testing::Test {
protected:
  std::vector<uint8_t>& File(const char* name) { return sim->storage.files[name]; }

  SimSession session;
  SimOnline* sim = session.sim;
};

} // namespace XK::Test
