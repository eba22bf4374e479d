#pragma once
// Articulation blocks taken from the physics temporary memory; they live until the step puts
// the memory's cursor back. Main thread only.

#include "engine/physics/dynamics/phys_solver.h"

namespace XK {

// A block header followed by room for the packed factor of `rowCount` rows
// (rowCount x (rowCount + 1) / 2 floats). The header's row count and factor pointer are set;
// its state and cached targets are left as the memory held them. When the memory cannot hold
// the request, physics error 6 is reported and null comes back.
xkJointBlock* xk_PhysMemory_AllocMatrix(int rowCount);

}  // namespace XK
