#pragma once
// Choosing and holding the online backend. The services start once per run
// (xk_Steam_Startup); the backend is chosen then:
//   1. an object handed over by xk_Online_UseBackend (tests hand over a sim backend);
//   2. the name given to xk_Online_SetBackendName;
//   3. the environment variable TOLMARAN_ONLINE ("null", "local", "sim" or "hub");
//   4. "local".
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

// The name the next start-up will use (steps 2 to 4 above).
std::string xk_Online_BackendName();
// Null or "" returns to the environment's choice.
void xk_Online_SetBackendName(const char* name);
// The next start-up takes this object instead of making one by name.
void xk_Online_UseBackend(std::unique_ptr<IOnline> backend);

// Which user this instance is, for backends that serve several users (sim, hub): set by
// "-online_user N" on the command line (xk_Steam_Startup) or the TOLMARAN_ONLINE_USER
// setting; 1 when neither gives a number from 1 to 1000000.
int xk_Online_UserNumber();
// 0 or less returns to the setting's choice.
void xk_Online_SetUserNumber(int number);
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
