#pragma once
// Shared by the lump tree's own units.

namespace XK {

class Lump;

// The world matrix of one lump from its parent's by the three rules (world space, absolute
// rotation, product), without the stamp and update-option checks.
void xk_Lump_ComputeWorld(Lump* lump);

} // namespace XK
