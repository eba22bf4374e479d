#pragma once
// The program's network game: made on the data thread with its own network context, on the
// online provider when the online services hold lobbies and carry peer packets (the hub
// backend) and on the LAN provider otherwise; updated once a frame from the application's state
// work, with the voice chat of a session over the online provider (app_voice.h), and gone
// before the online services stop. The application answers its exit handler through it while
// it exists.

struct CHaldenHooks;

// Sets the hooks that make, update and remove the program's network game (the previous
// per-frame and shut-down hooks still run, around it).
void xk_App_NetworkHooks(CHaldenHooks* hooks);
