#pragma once
// The dynamics layer's start-up and shut-down, the removal of a lump's dynamics, and the list
// of named values that holds the named constraint callbacks. Main thread.

namespace XK {
class Lump;
}

// Start-up, stopping at the first failing step: the joint weakness records' pool, the element
// and attribute value pools, the element classes with the lump class's attributes, the default
// world and the mechanics timer, action pools, media and regions, the attribute-link pools,
// behaviours and trigger types, substances, object pools, the vehicle list, the named constraint
// callbacks. Returns that step's code, after releasing what the steps before it made.
int xk_Dynamics_Initialise();
// Shut-down; does nothing when start-up has not completed. Returns 0.
int xk_Dynamics_Shutdown();
bool xk_Dynamics_IsStarted();
// Removes the lump's object from its world and frees it, or returns a pooled record to its pool,
// and releases the lump's pool kind (the lump destructor's hook).
void xk_Dynamics_RemoveLump(XK::Lump* lump);

// Keeps (a copy of name, value) at the head of the named-value list. 0, or 14.
int xk_NamedValue_Register(const char* name, void* value);
// The value of the newest entry of that name, or null.
void* xk_NamedValue_Find(const char* name);
void xk_NamedValue_Clear();

// Makes the engine's start-up and shut-down run the dynamics start-up and shut-down, the lump
// destructor remove a lump's dynamics, the frame pre-update advance recorded animations, and the
// frame's tick, pre-update and update poll the attribute links of their trigger types.
// Main thread, before engine start-up.
void xk_Dynamics_InstallEngineHooks();
