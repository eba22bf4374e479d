// Writing and reading the profile file: the record work alone (sim backend, in memory) and
// through the local backend's atomic, flushed write to a temporary folder.

#include <benchmark/benchmark.h>

#include <memory>

#include "game/profiles/player_profile.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_host.h"
#include "platform/online/online_startup.h"
#include "platform/online/sim/sim_online.h"
#include "testsupport/scoped_env.h"
#include "testsupport/temp_dir.h"

namespace {

// Runs the services on the named backend for one benchmark, with the user folder in a
// temporary folder.
class Services {
public:
  explicit Services(const char* backend) {
    XK::xk_Online_SetUserFolder(m_dir.Path());
    if (std::string(backend) == "sim") XK::xk_Online_UseBackend(std::make_unique<XK::SimOnline>());
    XK::Test::ScopedEnv choice("TOLMARAN_ONLINE", backend);
    m_ok = xk_Steam_Startup(1, nullptr) == 0;
  }
  ~Services() {
    xk_Steam_Shutdown();
    XK::xk_Online_SetUserFolder({});
  }
  bool Ok() const { return m_ok; }

private:
  XK::Test::TempDir m_dir;
  bool m_ok = false;
};

void WriteThenRead(benchmark::State& state, const char* backend) {
  Services services(backend);
  if (!services.Ok()) {
    state.SkipWithError("services did not start");
    return;
  }
  XK::CPlayerProfile profile;
  profile.SetName("Bench");
  profile.saves.InitStorage();
  for (auto _ : state) {
    if (profile.saves.WriteProfile(profile) != 0 || profile.saves.ReadProfile(&profile) != 0) {
      state.SkipWithError("profile round trip failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * 2 * int64_t{XK::CSaveGameStore::kProfileFileSize});
}

void BM_ProfileRoundTripSim(benchmark::State& state) { WriteThenRead(state, "sim"); }
void BM_ProfileRoundTripLocal(benchmark::State& state) { WriteThenRead(state, "local"); }

BENCHMARK(BM_ProfileRoundTripSim);
BENCHMARK(BM_ProfileRoundTripLocal)->Unit(benchmark::kMicrosecond);

} // namespace
