#include "platform/online/online_backend.h"

#include <cstdlib>

#include "engine/foundation/log/log.h"
#include "platform/online/local/local_online.h"
#include "platform/online/null/null_online.h"
#include "platform/online/sim/sim_online.h"

namespace XK {
namespace {

std::string g_backendName;
std::unique_ptr<IOnline> g_handedOver;
std::unique_ptr<IOnline> g_running;

} // namespace

std::unique_ptr<IOnline> xk_Online_CreateBackend(const std::string& name) {
  if (name == "null") return std::make_unique<NullOnline>();
  if (name == "local") return std::make_unique<LocalOnline>();
  if (name == "sim") return std::make_unique<SimOnline>();
  return nullptr;
}

std::string xk_Online_BackendName() {
  if (!g_backendName.empty()) return g_backendName;
  if (const char* env = std::getenv("TOLMARAN_ONLINE"); env && *env) return env;
  return "local";
}

void xk_Online_SetBackendName(const char* name) { g_backendName = name ? name : ""; }

void xk_Online_UseBackend(std::unique_ptr<IOnline> backend) { g_handedOver = std::move(backend); }

IOnline* xk_Online_Get() { return g_running.get(); }

bool xk_Online_Start(uint32_t appId) {
  xk_Online_Stop();
  std::unique_ptr<IOnline> backend = std::move(g_handedOver);
  if (!backend) {
    const std::string name = xk_Online_BackendName();
    backend = xk_Online_CreateBackend(name);
    if (!backend) {
      xk_Log_Printf("ONLINE: [%s] Unknown backend, running without online services\n", name.c_str());
      return false;
    }
  }
  if (!backend->Init(appId)) return false;
  g_running = std::move(backend);
  return true;
}

void xk_Online_Stop() {
  if (!g_running) return;
  g_running->Shutdown();
  g_running.reset();
}

} // namespace XK
