#pragma once
// SIGTERM and SIGINT ask the program to end. Once the handler is installed, either signal
// notes the request (the backends turn it into a Quit event) and at once ends the process of
// a message box that is up (message_box_process.h), so that neither a box nor a program waiting
// on one outlives the request.
//
// Threads: the handler runs on whichever thread the system picks and touches only atomics and
// kill(); the functions below may be called from any thread.

#include <sys/types.h>

namespace XK {

// Installs the handler for SIGTERM and SIGINT in place of whatever held them. Idempotent.
void xk_Os_InstallStopSignals();

// Whether a stop signal has arrived since the handler was installed.
bool xk_Os_StopRequested();

// The process group of the message box that is up (0: none), which a stop signal kills.
void xk_Os_SetBoxProcessGroup(pid_t group);

} // namespace XK
