/*
 * Turns a stop signal into a flag that can be polled and a kill of the registered box group; two
 * lock-free atomics are the only state the handler shares with the other functions.
 */
#include "platform/os/stop_signals.h"

#include <signal.h>

#include <atomic>

namespace XK {
namespace {

std::atomic<bool> g_stopRequested{false};
std::atomic<pid_t> g_boxGroup{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "the signal handler needs lock-free atomics");

void OnStopSignal(int) {
  g_stopRequested.store(true);
  // kill(0, ...) would strike the program's own group, hence the test for > 0; the minus sign
  // addresses a whole group instead of one process.
  if (const pid_t group = g_boxGroup.load(); group > 0) {
    kill(-group, SIGKILL);
  }
}

} // namespace

void xk_Os_InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool xk_Os_StopRequested() {
  return g_stopRequested.load();
}

void xk_Os_SetBoxProcessGroup(pid_t group) {
  g_boxGroup.store(group);
}

} // namespace XK
