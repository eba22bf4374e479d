/*
 * Forwards to one process-wide InstanceGuard. The open and create calls make the same Acquire, so
 * either can leave this copy holding the guard. False means only that no other copy was found;
 * g_problem tells whether taking the guard failed.
 */
#include "engine/foundation/system/instance.h"

#include "platform/os/instance_guard.h"

namespace XK {
namespace {

InstanceGuard g_guard;
std::string g_problem;

} // namespace

bool xk_App_OpenInstanceMutex(std::string_view title, const std::filesystem::path& dataDir) {
  return g_guard.Acquire(title, dataDir, &g_problem) == InstanceGuard::Result::AlreadyRunning;
}

bool xk_App_CreateInstanceMutex(std::string_view title, const std::filesystem::path& dataDir) {
  return g_guard.Acquire(title, dataDir, &g_problem) == InstanceGuard::Result::AlreadyRunning;
}

const std::string& xk_App_InstanceMutexProblem() {
  return g_problem;
}

bool xk_App_ActivateExistingWindow(std::string_view title, const std::filesystem::path& dataDir) {
  // A static call, so this process need not hold the guard.
  return InstanceGuard::AskToRaise(title, dataDir);
}

bool xk_App_TakeRaiseRequest() {
  return g_guard.TakeRaiseRequest();
}

void xk_App_ReleaseInstanceMutex() {
  g_guard.Release();
}

} // namespace XK
