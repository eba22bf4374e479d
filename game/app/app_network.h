#pragma once
// The program's network game: made on the data thread with its own network context on the LAN
// provider, updated once a frame from the application's state work and gone before the online
// services stop. The application answers its exit handler through it while it exists.

struct CHaldenHooks;

// Sets the hooks that make, update and remove the program's network game (the previous
// per-frame and shut-down hooks still run, around it).
void xk_App_NetworkHooks(CHaldenHooks* hooks);
