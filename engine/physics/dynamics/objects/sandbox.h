#pragma once
// A sandbox for the simulation: starts the dynamics layer, builds bodies on lumps from the
// collision shapes (of a sandbox substance: friction 0.6, no bounce), provides the physics temporary memory and steps ticks directly, in one
// thread and a fixed order. Used by the tests, the benchmarks and tools/physics_sandbox.
//
// One sandbox at a time (the dynamics layer is process-wide). Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/maths/types.h"

namespace XK {

class Lump;
struct xkDynObject;
struct xkDynWorld;
struct xkShape;

// A pose at (x, y, z) turned about the Z axis by degreesAboutZ: where the sandbox's scenes
// place their bodies.
xkM34 xk_Sandbox_Pose(float x, float y, float z, float degreesAboutZ = 0.0f);

class PhysSandbox {
public:
  // Starts the dynamics layer; `ok()` tells whether start-up succeeded.
  PhysSandbox();
  // Deletes every body and shuts the dynamics layer down.
  ~PhysSandbox();
  PhysSandbox(const PhysSandbox&) = delete;
  PhysSandbox& operator=(const PhysSandbox&) = delete;

  bool ok() const { return startCode_ == 0; }
  int startCode() const { return startCode_; }

  // Each of these returns null, adding nothing, when its mass or size is not finite and above 0.
  // A static ground: the half-space below y = height, immovable.
  xkDynObject* AddGround(float height);
  // A box of the half extents with uniform density of the mass, at the pose.
  xkDynObject* AddBox(const xkV3& half, float mass, const xkM34& pose);
  // A cube with rounded edges (a die): half extent `half`, edge radius `radius`.
  xkDynObject* AddRoundedCube(float half, float radius, float mass, const xkM34& pose);
  // Puts a body at the pose with the velocities (linear in world axes, angular in its own) and
  // wakes it.
  void Place(xkDynObject* body, const xkM34& pose, const xkV3& linear, const xkV3& angular);
  // Gravity (an acceleration action) on a body.
  void SetGravity(xkDynObject* body, const xkV3& gravity);

  // The world bodies are added to from now on (null: the default world). The caller keeps it.
  void SetWorld(xkDynWorld* world) { world_ = world; }

  // Runs n mechanics ticks of 40 ms.
  void Step(int ticks);
  int32_t clockMs() const { return clockMs_; }
  const std::vector<xkDynObject*>& bodies() const { return bodies_; }
  // FNV-1a over the bytes of every body's dynamics matrix, in creation order.
  uint32_t Hash() const;

protected:
  // A body of the shape (the sandbox takes it), null when the mass or size is not finite and
  // above 0; with the scene root set, a movable body collides with its faces.
  xkDynObject* AddBody(xkShape* shape, float mass, const xkV3& moments, const xkM34& pose, uint32_t flags);

  Lump* sceneRoot_ = nullptr;

private:
  int startCode_ = 0;
  int32_t substance_ = 0;  // the sandbox's substance (bounce 0), 0 when none could be had
  xkDynWorld* world_ = nullptr;
  int32_t clockMs_ = 0;
  std::vector<std::unique_ptr<Lump>> lumps_;
  std::vector<xkShape*> shapes_;
  std::vector<xkDynObject*> bodies_;
  std::vector<unsigned char> temporary_;
};

}  // namespace XK
