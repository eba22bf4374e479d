#pragma once
// The engine's registry of skeleton bone sets: a skeleton's bone names give its layout index
// (skeletons with the same names in the same order share one), and the remap between two layouts
// tells, for each bone of one, the bone of the other that drives it. 100 slots. Main thread.
#include <cstdint>
#include <vector>

#include "engine/scene/model/skeleton.h"

namespace XK {

inline constexpr int XK_SKELETON_LAYOUT_SLOTS = 100;

// The index (0-99) of the bone set, registering it on first use; 0 when every slot is taken.
uint16_t xk_VertexLayout_Register(const std::vector<SkeletonBone>& bones);
// Per bone of `to`: the bone of `from` with the same name, else the nearest ancestor's match,
// else 0xFF (no track). Empty for an unknown layout.
const std::vector<uint8_t>& xk_VertexLayout_GetRemap(uint16_t to, uint16_t from);
void xk_VertexLayout_Reset();

} // namespace XK
