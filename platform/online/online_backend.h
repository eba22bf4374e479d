#pragma once
// Choosing and holding the online backend. The services start once per run
// (xk_Steam_Startup); the backend is chosen then:
//   1. an object handed over by xk_Online_UseBackend (tests hand over a sim backend they have
//      set up, such as one in a world shared with other sim users);
//   2. the environment variable TOLMARAN_ONLINE ("null", "local", "sim" or "hub");
//   3. "local".
// An unknown name is logged and treated as "null", so a mistyped setting never brings up
// services the user did not ask for.
//
// Threads: main thread only.

#include <memory>
#include <string>

#include "platform/online/online.h"

namespace XK {

// A new backend of that name, not started; null for an unknown name.
std::unique_ptr<IOnline> xk_Online_CreateBackend(const std::string& name);

// The name the next start-up will use (steps 2 and 3 above).
std::string xk_Online_BackendName();
// The next start-up takes this object instead of making one by name.
void xk_Online_UseBackend(std::unique_ptr<IOnline> backend);

// Which user this instance is, for backends that serve several users (sim, hub): set by
// "-online_user N" on the command line (xk_Steam_Startup) or the TOLMARAN_ONLINE_USER
// setting; 1 when neither gives a number from 1 to 1000000.
int xk_Online_UserNumber();
// Reads "-online_user N" from a command line (null reads as empty) into the user number;
// false, and the number unchanged, when the switch is missing or its number is not valid.
bool xk_Online_ParseUserSwitch(const char* commandLine);

// The running backend; null before start-up, after a failed one and after shut-down.
IOnline* xk_Online_Get();

// Used by the start-up: makes or takes the chosen backend and initialises it. False (and
// no running backend) when it cannot start.
bool xk_Online_Start(uint32_t appId);
// Shuts the running backend down and frees it; nothing when none runs.
void xk_Online_Stop();

} // namespace XK
