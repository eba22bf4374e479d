#pragma once
// Skinned geometry data: the skeleton record built from the edit data's skin, and the bone index
// and weight streams the vertex shader reads (weights summing to 255, index byte = 2 x bone).
#include "engine/scene/model/model.h"

namespace XK {

// Without skin data the skeleton becomes null; otherwise it is rebuilt. A skin of more than 100
// bones, or whose parents do not form a tree, gives no skeleton.
void xk_Model_BuildSkinData(Model* model);
void xk_Model_WriteBlendStreams(Model* model);
void xk_Model_RefreshSkinStreams(Model* model);

} // namespace XK
