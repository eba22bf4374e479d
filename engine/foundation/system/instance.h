#pragma once
// The single-instance guard of the program, per product title and data directory (see
// platform/os/instance_guard.h). The program entry calls these before the engine starts;
// the message pump serves raise requests of later copies. Main thread.

#include <filesystem>
#include <string>
#include <string_view>

namespace XK {

// Looks for a running copy: true when one holds the guard. When none does, this copy
// now holds it.
bool xk_App_OpenInstanceMutex(std::string_view title, const std::filesystem::path& dataDir);
// Takes the guard for this copy (when not already held); true when another copy had it.
bool xk_App_CreateInstanceMutex(std::string_view title, const std::filesystem::path& dataDir);
// Why the last of the two calls above could not take the guard although no other copy holds it
// (the lock file named, then the reason); "" when it holds the guard or another copy does.
const std::string& xk_App_InstanceMutexProblem();
// Asks the running copy to bring its window forward; false when none answers.
bool xk_App_ActivateExistingWindow(std::string_view title, const std::filesystem::path& dataDir);
// True when a later copy asked this one to raise its window since the last call.
bool xk_App_TakeRaiseRequest();
// Lets the guard go (engine shut-down and tests).
void xk_App_ReleaseInstanceMutex();

} // namespace XK
