#pragma once
// The program's network game: made on the data thread with its own network context, on the
// online provider when the online services hold lobbies and carry peer packets (the hub
// backend) and on the LAN provider otherwise; updated once a frame from the application's state
// work, with the voice chat of a session over the online provider (app_voice.h). The
// application owns it and ends it first on its shut-down path, before the online services stop:
// its session is left then while the game and the menus are still there. The application
// answers its exit handler through it while it exists.

struct CHaldenHooks;

// Sets the hooks that make and update the program's network game (the previous per-frame hook
// still runs, before it).
void xk_App_NetworkHooks(CHaldenHooks* hooks);
