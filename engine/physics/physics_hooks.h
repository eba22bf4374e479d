#pragma once
// The physics area's engine services:
// - substances seeded with the dynamics start-up and freed at its shut-down;
// - the action replay reset at start-up, run in the frame update (outside playback it advances
//   the frame clock; its first frame registers the "xk_ShowAR" console command) and shut down;
// - the keyframe and recorded animations advanced in the frame pre-update (keyframe first);
// - the scene's lump hooks: collision geometry read from scene files (a chunk whose checksum no
//   longer matches is rebuilt) and freed with its lump, and a destroyed lump's animation
//   instances going with it.

// Installs the scene's lump hooks of the physics area. Main thread, before any scene is loaded.
void xk_Physics_InstallLumpHooks();
// Installs the physics area's engine hooks, the lump hooks included. Main thread, before engine
// start-up.
void xk_Physics_InstallEngineHooks();
