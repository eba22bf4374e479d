#pragma once
// Facts about the machine and the user's session. Every function reads the system afresh
// and may be called from any thread.

#include <string>

namespace XK {

// The number of physical processor cores (distinct core ids over the online CPUs),
// falling back to the logical processor count when the topology cannot be read; at least 1.
int xk_Os_CountCores();

// The user's language tag ("de_DE.UTF-8"): LC_ALL, then LC_MESSAGES, then LANG; empty
// when none is set.
std::string xk_Os_UserLanguageTag();

// The machine's host name; empty when it cannot be read.
std::string xk_Os_ComputerName();

} // namespace XK
