#pragma once
// The physics area's engine services: substances seeded with the dynamics start-up and freed at
// its shut-down, and the recorded animations advanced in the frame pre-update.

// Installs the physics area's engine hooks. Main thread, before engine start-up.
void xk_Physics_InstallEngineHooks();
