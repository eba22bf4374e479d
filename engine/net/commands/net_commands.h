#pragma once
// The network layer's developer console commands: list and start connections, list, create, join
// and leave sessions, create and destroy players, inspect the data-distribution state, simulate
// lag and outages, and run the guaranteed-delivery test.
//
// The commands act on one context, given at registration; the remembered connection and session
// lists start empty then. Threads: the main thread (the console's).

namespace XK {
struct NetContext;
}

// Registers the commands (flags 0) on ctx and sets the trace level to 3. Returns 0 or the
// console's error.
int xk_NetCommands_Register(XK::NetContext* ctx);
// Forgets the context and frees the remembered connection list (before the context goes).
void xk_NetCommands_Unregister();
// The delay Net_BundleDelay stored (ms).
int xk_NetCommands_BundleDelay();
