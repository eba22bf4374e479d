/*
 * Picks an online backend, starts it and owns it until it is stopped. xk_Online_Start is the
 * centre: it stops what runs, takes the handed-over object or makes one by name, and puts it in
 * g_running only after Init succeeds. The user number is kept apart from both and has to be set
 * before a sim backend is created, because it is passed to that constructor.
 */
#include "platform/online/online_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/online/hub/hub_online.h"
#include "platform/online/local/local_online.h"
#include "platform/online/null/null_online.h"
#include "platform/online/online_host.h"
#include "platform/online/sim/sim_online.h"

namespace XK {
namespace {

std::unique_ptr<IOnline> g_handedOver;
std::unique_ptr<IOnline> g_running;
int g_userNumber = 0;

constexpr long kMaxUserNumber = 1000000;

// A whole decimal number from 1 to kMaxUserNumber, else 0.
int UserNumberFrom(const char* text, const char** end) {
  // strtol alone would accept leading spaces and signs, so the first character must be a digit.
  // This early return leaves end untouched; callers read it only after a non-zero result.
  if (!text || *text < '0' || *text > '9') return 0;
  char* stop = nullptr;
  const long value = std::strtol(text, &stop, 10);
  if (end) *end = stop;
  // A number too large for long comes back from strtol as LONG_MAX and fails this range check.
  return value >= 1 && value <= kMaxUserNumber ? static_cast<int>(value) : 0;
}

} // namespace

std::unique_ptr<IOnline> xk_Online_CreateBackend(const std::string& name) {
  if (name == "null") return std::make_unique<NullOnline>();
  if (name == "local") return std::make_unique<LocalOnline>();
  if (name == "sim") return std::make_unique<SimOnline>(static_cast<uint32_t>(xk_Online_UserNumber()));
  if (name == "hub") return std::make_unique<HubOnline>();
  return nullptr;
}

std::string xk_Online_BackendName() {
  if (const char* env = std::getenv("TOLMARAN_ONLINE"); env && *env) return env;
  return "local";
}

void xk_Online_UseBackend(std::unique_ptr<IOnline> backend) { g_handedOver = std::move(backend); }

int xk_Online_UserNumber() {
  if (g_userNumber > 0) return g_userNumber;
  const char* env = std::getenv("TOLMARAN_ONLINE_USER");
  const char* end = nullptr;
  const int number = UserNumberFrom(env, &end);
  return number > 0 && *end == '\0' ? number : 1;
}

bool xk_Online_ParseUserSwitch(const char* commandLine) {
  static constexpr const char kSwitch[] = "-online_user";
  for (const char* at = commandLine ? std::strstr(commandLine, kSwitch) : nullptr; at;
       at = std::strstr(at + 1, kSwitch)) {
    const bool starts = at == commandLine || at[-1] == ' ';
    const char* value = at + sizeof kSwitch - 1;
    // Skips longer words such as "-online_users 3" and searches on. A whole switch with a bad
    // number, such as "-online_user 5x", ends the search instead.
    if (!starts || *value != ' ') continue;
    while (*value == ' ') ++value;
    const char* end = nullptr;
    const int number = UserNumberFrom(value, &end);
    if (number == 0 || (*end != '\0' && *end != ' ')) return false;
    g_userNumber = number;
    return true;
  }
  return false;
}

IOnline* xk_Online_Get() { return g_running.get(); }

bool xk_Online_Start(uint32_t appId) {
  xk_Online_Stop();
  xk_Online_ClearStartFailure();
  std::unique_ptr<IOnline> backend = std::move(g_handedOver);
  const std::string name = backend ? std::string("given") : xk_Online_BackendName();
  if (!backend) {
    backend = xk_Online_CreateBackend(name);
    if (!backend) {
      xk_Online_LogStartFailure("ONLINE: [%s] Unknown backend, running without online services\n", name.c_str());
      return false;
    }
  }
  // On failure the local pointer destroys the backend without a Shutdown call. A handed-over one
  // is then used up, so the next start goes by name.
  if (!backend->Init(appId)) {
    // A backend that names no reason of its own (the null backend has none to give).
    if (xk_Online_StartFailure().empty())
      xk_Online_LogStartFailure("ONLINE: [%s] The online services did not start\n", name.c_str());
    return false;
  }
  g_running = std::move(backend);
  return true;
}

void xk_Online_Stop() {
  if (!g_running) return;
  // g_running is still set here, so xk_Online_Get returns the backend while it shuts down.
  g_running->Shutdown();
  g_running.reset();
}

} // namespace XK
