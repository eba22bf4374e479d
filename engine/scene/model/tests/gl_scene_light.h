#pragma once
// The light of the GL scene tests, apart from the material code (the two colour records of the
// scene and the materials share one name).
#include "engine/maths/types.h"

namespace XK {
class Lump;
class World;
}

namespace XK::Test {

// A new world with the camera whose light is a white directional light shining along `direction` and casting
// shadows, added to the scene as its last child (returned in *light).
World* CreateSunlitWorld(const char* name, Lump* scene, Lump* camera, xkV3 direction, Lump** light);

} // namespace XK::Test
