#pragma once
// Installs the particle areas into the running engine: the classic emitters' particle pool and
// the general emitters' pool at start-up, the procedural emitters at display start, the effect
// list and the procedural table every frame, the record readers ("EMIT", "EMT2"), emitter
// cloning and the lump hook that returns pool emitters; and their shut-down. Main thread, before
// xk_Engine_Start, after the renderer's hooks.

void xk_Particles_InstallEngineHooks();
