#pragma once
// The light of the GL scene tests, apart from the material code (the two colour records of the
// scene and the materials share one name).
#include <vector>

#include "engine/maths/types.h"

namespace XK {
class Lump;
class World;
}

namespace XK::Test {

// A new world with the camera whose light is a white directional light shining along `direction` and casting
// shadows, added to the scene as its last child (returned in *light).
World* CreateSunlitWorld(const char* name, Lump* scene, Lump* camera, xkV3 direction, Lump** light);
// Splits the sun's shadow over the camera's view into that many maps.
void SplitSunShadows(Lump* sun, Lump* camera, int splits);
// The far distance of each split, as the last frame computed them.
std::vector<float> SunSplitDistances(Lump* sun);

} // namespace XK::Test
