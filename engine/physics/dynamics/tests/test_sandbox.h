#pragma once
// The sandbox with what only the tests and benchmarks build: spheres, and bodies that collide
// with static scene geometry through their face caches.

#include "engine/physics/dynamics/objects/sandbox.h"

namespace XK {

class TestSandbox : public PhysSandbox {
public:
  // Null, adding nothing, when the mass or radius is not finite and above 0.
  xkDynObject* AddSphere(float radius, float mass, const xkM34& pose);
  // Static scene geometry: every movable body, now and later, collides with the faces of the
  // lump tree (the root's frame is the world) through its face cache. The caller keeps the tree.
  void UseSceneGeometry(Lump* root);
};

}  // namespace XK
