#pragma once
// Debug switches of the particle renderers: skip the capture or the drawing of every emitter.
// Main thread.

namespace XK {

struct ParticleSwitches {
  bool captureDisabled = false;
  bool drawDisabled = false;
};
ParticleSwitches& xk_Particles_Switches();

}  // namespace XK
